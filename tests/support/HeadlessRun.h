#pragma once
// Runs the built `hero --headless --script` as a child process and collects the JSON event lines
// it prints on stdout, for the end-to-end tests.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace hero::test {

using EventJson = nlohmann::json;

// The events of one run of the program and what became of the process.
struct Session {
    std::vector<EventJson> events;
    int status = -1;       // exit status; -1 when the process died of a signal
    bool killed = false;   // killed on request (`HeadlessRun::killWhen`)
    bool timedOut = false; // killed at the deadline

    std::vector<EventJson> Of(const std::string& type) const;
    std::vector<EventJson> Snapshots() const { return Of("snapshot"); }
    // The last event of the type, or an empty object.
    EventJson Last(const std::string& type) const;
    // Events of `type` whose text field `key` equals `value`.
    int Count(const std::string& type, const std::string& key, const std::string& value) const;
    int Requests(const std::string& protocol) const { return Count("request", "protocol", protocol); }
    int Answers(const std::string& protocol, int result) const;
    int Missed() const { return static_cast<int>(Of("missed").size()); }
    bool SawPopup(const std::string& text) const { return Count("popup", "text", text) > 0; }
    std::vector<std::string> ScenesLoaded() const;

    static bool HasLabel(const EventJson& snapshot, const std::string& text);
    static bool HasLabelStarting(const EventJson& snapshot, const std::string& prefix);
    // The text of the first open popup of a snapshot, or "".
    static std::string OpenPopup(const EventJson& snapshot);
};

struct HeadlessRun {
    std::string program;             // the built `hero`
    std::vector<std::string> args;   // after the program's name
    // Added to (or replacing in) the test's own environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::string workDir;             // the child's working directory; empty: the test's
    std::string stderrPath;          // the child's stderr goes to this file; empty: the test's
    std::chrono::seconds deadline{240};
    // Called on every event as it comes, in order: the test acts on its peers at a point of the
    // game (never at a guessed wall-clock moment, which a slow machine reaches at another point).
    std::function<void(const EventJson&)> onEvent;
    // Called on every event; true kills the program (SIGKILL) there, once.
    std::function<bool(const EventJson&)> killWhen;
    // Event lines printed on a failure (or with HERO_E2E_VERBOSE) are cut to this length; 0 keeps them whole.
    size_t printWidth = 0;
};

// Starts the program, reads its events to the end of its output, waits for it and returns what
// it printed. A run past its deadline is killed and reported as a test failure.
Session RunHeadless(const HeadlessRun& run);

// An empty scratch folder for the running test, <temp>/<prefix>_<pid>_<test name>: emptied
// first, so a folder a killed run left behind does not leak into this one.
std::filesystem::path FreshTestFolder(const std::string& prefix);

} // namespace hero::test
