/*
 * Declares the mailbox as one shared object around a plain vector of mail records.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// The account's mailbox ("listMemberMail").
class MailList {
public:
    // Holds its texts by value, so a copied mail stays usable after the list is rebuilt or reset.
    class MailMember {
    public:
        int64_t mailUID = 0;
        int64_t recvMemberUID = 0;
        int64_t sendMemberUID = 0;
        std::string sendNickname;
        std::string message;
        int32_t giftType = 0;
        int32_t amount = 0;
        int32_t reserveInt = 0;
        int64_t reserveLong = 0;
        std::string reserveString;
        int32_t expiredate = 0;

        MailMember() = default;
        explicit MailMember(const JsonValue& json);
    };

    static constexpr const char* ANSWER_KEY = "listMemberMail";

    static MailList& Instance();
    static void ResetInstance();
    // Public because std::make_unique in Instance() has to reach it.
    MailList() = default;
    MailList(const MailList&) = delete;
    MailList& operator=(const MailList&) = delete;

    // Rebuilt by InitList, so don't keep pointers to elements across that call.
    std::vector<MailMember> Mails;

    std::optional<std::string> InitList(const JsonValue& array);

private:
    static std::unique_ptr<MailList> _instance;
};

} // namespace hero
