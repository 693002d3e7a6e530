#pragma once
#include <string>

namespace hero {

class AppSettings;

// What a desktop stand-in of an outside service does, chosen by a setting so every branch of
// every flow can be played: the service succeeds, the player cancels, the service fails, or it
// never answers.
enum class StandInOutcome { Success, Cancel, Failure, NoAnswer };

// Setting keys of the platform services (environment HERO_<KEY>, flags --<key>).
class ServiceSettings {
public:
    static constexpr const char* AD_OUTCOME = "ad-outcome";       // both video providers
    static constexpr const char* AD1_OUTCOME = "ad1-outcome";     // first provider only
    static constexpr const char* AD2_OUTCOME = "ad2-outcome";     // second provider only
    static constexpr const char* AD_SECONDS = "ad-seconds";       // length of a stand-in video
    static constexpr const char* AD1_APP_ID = "ad1-app-id";
    static constexpr const char* AD1_UNIT_ID = "ad1-unit-id";
    static constexpr const char* AD1_TEST_UNIT_ID = "ad1-test-unit-id";
    static constexpr const char* AD1_TEST_MODE = "ad1-test-mode";
    static constexpr const char* AD2_GAME_ID = "ad2-game-id";
    static constexpr const char* AD2_PLACEMENT_ID = "ad2-placement-id";
    static constexpr const char* AD2_TEST_MODE = "ad2-test-mode";
    static constexpr const char* BILLING_OUTCOME = "billing-outcome"; // the store's payment step
    // The store's start: "ok", "unavailable", "noproducts", "appunknown" or "none".
    static constexpr const char* BILLING_INIT = "billing-init";
    static constexpr const char* STORE_CURRENCY = "store-currency";
    static constexpr const char* STORE_KEY = "store-key";
    static constexpr const char* DEFAULT_STORE_KEY = "hero-stand-in-store-key";
    static constexpr const char* SIGNIN_OUTCOME = "signin-outcome";
    static constexpr const char* SIGNIN_ACCOUNT = "signin-account";
    // The push service's dependency check: "available" or anything else for missing.
    static constexpr const char* PUSH_STATUS = "push-status";
    static constexpr const char* PUSH_MESSAGE = "push-message"; // one message delivered at start, for trying

    // Makes the keys known so they can be given as flags (the store key only by file or environment).
    static void Register(AppSettings& settings);

    // "success", "cancel", "fail"/"failure", "none"; anything else (or unset) gives `fallback`.
    static StandInOutcome Outcome(const char* key, StandInOutcome fallback);
    static bool ParseOutcome(const std::string& text, StandInOutcome& out);
    static std::string Get(const char* key, const std::string& fallback = "");
    static float GetSeconds(const char* key, float fallback);
    static std::string StoreKey();
    // Checks every service setting that takes one of a fixed set of values (or a number); false
    // with a message naming the key, the value and what it accepts. Unset keys are fine.
    static bool Validate(const AppSettings& settings, std::string& error);
};

} // namespace hero
