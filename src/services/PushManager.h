#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace hero {

// Push messages and platform sign-in. Push messages and the registration token are only noted in
// the log (the token itself never). Desktop stand-ins: the push service is available unless the
// setting "push-status" says otherwise; the platform sign-in follows "signin-outcome" (success by
// default) and yields this desktop's own account, an id made once and kept in the data folder
// (file "platform_account"), or the id the setting "signin-account" names.
class PushManager {
public:
    struct Notification {
        std::string title;
        std::string body;
    };
    struct PushMessage {
        std::string from;
        bool hasNotification = false;
        Notification notification;
        std::map<std::string, std::string> data;
    };

    static PushManager& getInstance();
    static void ResetInstance();

    // The game-services platform logs in debug detail.
    static constexpr bool GAME_SERVICES_DEBUG_LOG = true;
    static constexpr const char* LOGIN_FAILED = "Login Failed";

    bool isSignedIn = false;
    bool isCanSignIn = false;
    bool pushAvailable = false; // the push application object is set

    void init();
    void OnTokenReceived(const std::string& sender, const std::string& token);
    void OnMessageReceived(const std::string& sender, const PushMessage& message);
    void loginGameServices(std::function<void()> onSuccess, std::function<void(const std::string&)> onFailed);
    std::string GetGameServicesUserID() const;
    void logOutGameServices();

    static constexpr const char* ACCOUNT_FILE = "platform_account";
    // This desktop's platform account id, made and kept on first use; empty when it cannot be kept.
    static std::string DesktopAccountId();
    // Whether the data folder holds the desktop's account yet (it is made on the first sign-in).
    static bool HasDesktopAccount();

    // The platform's local user is authenticated (a sign-in then calls no handler).
    bool IsLocalUserAuthenticated() const { return authenticated_; }

private:
    PushManager() = default;
    static std::string AccountFilePath();
    std::function<void()> onSuccess_;
    std::function<void(const std::string&)> onFailed_;
    bool authenticated_ = false;
    bool authenticating_ = false;
    std::string userId_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace hero
