/*
 * Reads the ticker messages from their own file in listed order; the list must exist but may be
 * empty, and a missing number or message becomes 0 or empty text.
 */
#include "server/game/RulesData.h"
#include "server/game/rules/RulesJson.h"

namespace heroserver {

using namespace rulesjson;

bool RulesData::ReadTickers(const std::string& dir, std::string* error) {
    ojson tickers;
    if (!ReadJson(std::filesystem::path(dir) / "tickers.json", &tickers, error)) return false;
    if (!tickers.is_object() || !tickers.contains("listTickerList") || !tickers["listTickerList"].is_array()) {
        *error = "tickers.json needs an array \"listTickerList\"";
        return false;
    }
    for (const ojson& t : tickers["listTickerList"]) tickers_.push_back({I(t, "idx"), S(t, "message")});
    return true;
}

} // namespace heroserver
