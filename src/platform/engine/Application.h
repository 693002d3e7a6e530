#pragma once
#include <string>
#include <vector>

namespace hero {

// Process-level facilities: the persistent data folder, opening addresses, quitting, focus, keep-awake.
class Application {
public:
    // The folder for the game's files (settings store, caches, saves). Set by the app at start-up.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(const std::string& path);
    // The folder of the player's settings; the persistent data folder until set.
    static const std::string& settingsPath();
    static void SetSettingsPath(const std::string& path);

    // Opens an external address. Every call is recorded (see OpenedUrls); only http(s) addresses
    // are handed to the desktop opener, and only when enabled (SetUrlOpenerEnabled), never via a shell.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedUrls();
    static void SetUrlOpenerEnabled(bool enabled);

    // Asks the run loop to end after the current frame.
    static void Quit();
    static bool QuitRequested();

    static bool isFocused();
    // A focus change reported by the backend; behaviours hear of it in the next frame's step.
    static void FeedFocus(bool focused);
    // The focus change fed since the last call, if any (the engine delivers it).
    static bool TakeFocusChange(bool& focused);
    // Keeps the screen from sleeping while true.
    static void SetKeepAwake(bool keepAwake);
    static bool keepAwake();

    static void Reset();
};

} // namespace hero
