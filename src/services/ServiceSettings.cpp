#include "services/ServiceSettings.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/settings/AppSettings.h"

namespace hero {

void ServiceSettings::Register(AppSettings& s) {
    const char* outcome = "success, cancel, fail or none";
    s.Register({AD_OUTCOME, std::string("stand-in videos: ") + outcome});
    s.Register({AD1_OUTCOME, "first video provider (adds showfail)"});
    s.Register({AD2_OUTCOME, "second video provider"});
    s.Register({AD_SECONDS, "length of a stand-in video in seconds"});
    s.Register({AD1_APP_ID, "first video provider app id"});
    s.Register({AD1_UNIT_ID, "first video provider rewarded unit id"});
    s.Register({AD1_TEST_UNIT_ID, "first video provider test unit id"});
    s.Register({AD1_TEST_MODE, "first video provider test mode (true/false)"});
    s.Register({AD2_GAME_ID, "second video provider game id"});
    s.Register({AD2_PLACEMENT_ID, "second video provider rewarded placement id"});
    s.Register({AD2_TEST_MODE, "second video provider test mode (true/false)"});
    s.Register({BILLING_OUTCOME, std::string("stand-in store payment: ") + outcome});
    s.Register({BILLING_INIT, "stand-in store start: ok, unavailable, noproducts, appunknown or none"});
    s.Register({STORE_CURRENCY, "currency of the stand-in store's prices (KRW or USD)"});
    s.Register({STORE_KEY, "key the stand-in store signs receipts with (HERO_STORE_KEY)", false, true});
    s.Register({SIGNIN_OUTCOME, std::string("stand-in platform sign-in: ") + outcome});
    s.Register({SIGNIN_ACCOUNT, "platform account id the stand-in sign-in yields (default: this desktop's own, kept in the data folder)"});
    s.Register({PUSH_STATUS, "stand-in push service: available or missing"});
    s.Register({PUSH_MESSAGE, "a push message the stand-in delivers at start"});
    s.Register({RATE_STORE_URL, "the app's store listing a high rating opens"});
    s.Register({RATE_COUPON, "the coupon a high rating redeems (agreed with the game server)"});
}

// Matches whole words in lower case, so "Success" is refused. `out` is written only on a match;
// Outcome depends on this to keep its fallback.
bool ServiceSettings::ParseOutcome(const std::string& text, StandInOutcome& out) {
    if (text == "success" || text == "ok") {
        out = StandInOutcome::Success;
    } else if (text == "cancel") {
        out = StandInOutcome::Cancel;
    } else if (text == "fail" || text == "failure") {
        out = StandInOutcome::Failure;
    } else if (text == "none") {
        out = StandInOutcome::NoAnswer;
    } else {
        return false;
    }
    return true;
}

StandInOutcome ServiceSettings::Outcome(const char* key, StandInOutcome fallback) {
    StandInOutcome out = fallback;
    // An unset key reads as empty text, which matches no word, so `out` still holds the fallback
    // and the result needs no check.
    ParseOutcome(Get(key), out);
    return out;
}

std::string ServiceSettings::Get(const char* key, const std::string& fallback) {
    return AppSettings::Instance().Get(key, fallback);
}

float ServiceSettings::GetSeconds(const char* key, float fallback) {
    std::string text = Get(key);
    // strtof reads empty text as 0 with `end` at the terminator, which would pass the test below
    // as a length of zero.
    if (text.empty())
        return fallback;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // The number must use up the whole text: "2.5" gives 2.5, while "3s" stops at the s and gives
    // the fallback. Negative numbers and NaN fail the comparison and fall back too.
    return end && *end == '\0' && v >= 0.f ? v : fallback;
}

bool ServiceSettings::Validate(const AppSettings& settings, std::string& error) {
    // Passes an unset key at once and otherwise compares exactly, case included. The list for the
    // message grows during the search, so it is complete only when nothing matched: push-status
    // set to "off" gives "push-status 'off' is not one of available, missing".
    auto oneOf = [&](const char* key, std::initializer_list<const char*> accepted) {
        std::optional<std::string> v = settings.Find(key);
        if (!v)
            return true;
        std::string list;
        for (const char* a : accepted) {
            if (*v == a)
                return true;
            list += list.empty() ? a : std::string(", ") + a;
        }
        error = std::string(key) + " '" + *v + "' is not one of " + list;
        return false;
    };
    const std::initializer_list<const char*> outcomes = {"success", "ok", "cancel", "fail", "failure", "none"};
    const std::initializer_list<const char*> booleans = {"true", "false", "1", "0", "yes", "no", "on", "off"};
    // The checks stop at the first failure, so `error` describes one key even when several are
    // bad. "showfail" passes for the first provider's own key alone, because ParseOutcome does not
    // know the word.
    if (!oneOf(AD_OUTCOME, outcomes) || !oneOf(AD2_OUTCOME, outcomes) || !oneOf(BILLING_OUTCOME, outcomes) ||
        !oneOf(SIGNIN_OUTCOME, outcomes) ||
        !oneOf(AD1_OUTCOME, {"success", "ok", "cancel", "fail", "failure", "none", "showfail"}) ||
        !oneOf(BILLING_INIT, {"ok", "unavailable", "noproducts", "appunknown", "none"}) ||
        !oneOf(STORE_CURRENCY, {"KRW", "USD"}) || !oneOf(PUSH_STATUS, {"available", "missing"}) ||
        !oneOf(AD1_TEST_MODE, booleans) || !oneOf(AD2_TEST_MODE, booleans))
        return false;
    if (std::optional<std::string> v = settings.Find(AD_SECONDS)) {
        char* end = nullptr;
        float seconds = std::strtof(v->c_str(), &end);
        // strtof also accepts "inf" and "nan", and NaN would slip through both range comparisons,
        // hence the isfinite test. The limits 0 and 3600 themselves pass. Text that is set but
        // empty is an error here, though GetSeconds treats it as unset.
        if (v->empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0.f || seconds > 3600.f) {
            error = std::string(AD_SECONDS) + " '" + *v + "' is not a number of seconds from 0 to 3600";
            return false;
        }
    }
    return true;
}

// An empty value counts as unset and gives the built-in default. Whatever checks the receipts must
// use the same key, or the signatures will not match.
std::string ServiceSettings::StoreKey() {
    std::string key = Get(STORE_KEY);
    return key.empty() ? std::string(DEFAULT_STORE_KEY) : key;
}

} // namespace hero
