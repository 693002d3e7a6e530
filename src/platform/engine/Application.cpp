/*
 * Holds process-wide state in one static object behind S(), which the accessors read and write.
 * Quit and focus changes are only recorded here and wait to be polled, while keep-awake is also
 * forwarded to the backend at once. OpenURL records each address, then may start the desktop
 * opener as a separate process.
 */
#include "platform/engine/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

extern char** environ;

namespace hero {
namespace {

struct State {
    std::string dataPath;
    std::string settingsPath;
    std::vector<std::string> urls;
    bool openerEnabled = false;
    bool quit = false;
    bool focused = true;
    bool focusPending = false;
    bool keepAwake = false;
};

// Built on first use, so it doesn't depend on the initialisation order of other globals.
State& S() {
    static State s;
    return s;
}

bool IsWebAddress(const std::string& url) {
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    // It is case-sensitive.
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!starts("http://") && !starts("https://"))
        return false;
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f)
            return false; // no spaces or control characters
    return true;
}

} // namespace

const std::string& Application::persistentDataPath() { return S().dataPath; }
void Application::SetPersistentDataPath(const std::string& path) { S().dataPath = path; }
const std::string& Application::settingsPath() {
    // The fallback is chosen on each call, so a later change of the data path shows through while
    // no settings path is set.
    return S().settingsPath.empty() ? S().dataPath : S().settingsPath;
}
void Application::SetSettingsPath(const std::string& path) { S().settingsPath = path; }

void Application::OpenURL(const std::string& url) {
    S().urls.push_back(url);
    if (!IsWebAddress(url)) {
        Log::Warn("OpenURL: not an http(s) address; not opened");
        return;
    }
    Log::Info("OpenURL: " + url);
    if (!S().openerEnabled)
        return;
    // Straight to the opener with the address as one argument: no shell sees it.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number directly, and pid is meaningful only when that is 0.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Log::Warn("OpenURL: xdg-open could not be started");
        return;
    }
    // Reaped off the main thread so the frame never waits for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

const std::vector<std::string>& Application::OpenedUrls() { return S().urls; }
void Application::SetUrlOpenerEnabled(bool enabled) { S().openerEnabled = enabled; }
void Application::Quit() { S().quit = true; }
bool Application::QuitRequested() { return S().quit; }
bool Application::isFocused() { return S().focused; }

void Application::FeedFocus(bool focused) {
    // Repeated reports of the same state raise no new change. If focus is lost and regained before
    // TakeFocusChange runs, one change is delivered, carrying the latest value.
    if (S().focused == focused && !S().focusPending)
        return;
    S().focused = focused;
    S().focusPending = true;
}

bool Application::TakeFocusChange(bool& focused) {
    if (!S().focusPending)
        return false;
    S().focusPending = false;
    focused = S().focused;
    return true;
}

void Application::SetKeepAwake(bool keepAwake) {
    S().keepAwake = keepAwake;
    // Without a backend the wish is just stored, and keepAwake() still reports it.
    if (Backend* b = Engine::Get().backend())
        b->SetKeepAwake(keepAwake);
}

bool Application::keepAwake() { return S().keepAwake; }

void Application::Reset() {
    // Paths and the opener switch survive the reset; recorded addresses, the quit request, focus
    // and keep-awake return to their defaults.
    std::string keep = S().dataPath;
    std::string keepSettings = S().settingsPath;
    bool opener = S().openerEnabled;
    S() = State{};
    S().dataPath = keep;
    S().settingsPath = keepSettings;
    S().openerEnabled = opener;
}

} // namespace hero
