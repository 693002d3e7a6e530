/*
 * Declares one shared object holding the news lines as a plain vector, in which each line is an
 * index and a text.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// The hub's news lines ("listTickerList").
class TickerList {
public:
    class memberTicker {
    public:
        int32_t idx = 0;
        std::string message;

        memberTicker() = default;
        // Also serves as the conversion from one element of the server's array.
        explicit memberTicker(const JsonValue& json) : idx(json.GetInt("idx")), message(json.GetText("message")) {}
    };

    static constexpr const char* ANSWER_KEY = "listTickerList";

    static TickerList& Instance();
    static void ResetInstance();
    TickerList() = default;
    TickerList(const TickerList&) = delete;
    TickerList& operator=(const TickerList&) = delete;

    // Pointers to elements do not outlast a rebuild by InitList.
    std::vector<memberTicker> Tickers;

    std::optional<std::string> InitList(const JsonValue& array);

private:
    static std::unique_ptr<TickerList> _instance;
};

} // namespace hero
