/*
 * Runs a program as a child process and turns its standard output, one JSON object per line, into
 * a Session that tests can query. RunHeadless prepares arguments and environment, forks, and reads
 * a pipe until the output closes or the deadline passes; Parse stores the lines as events and
 * calls the spec's hooks. It then reaps the child, prints the events when the test has failed, and
 * keeps the logs if asked. The Session methods search the collected events afterwards, and the
 * label and popup helpers look into a single snapshot event.
 */
#include "tests/support/HeadlessRun.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace hero::test {

namespace {

// With HERO_TEST_LOG_DIR set, the run's client log (hero.log in its --data-dir) and its stderr
// file are kept for the log scan, before the test removes its scratch folder.
void KeepRunLogs(const HeadlessRun& spec) {
    namespace fs = std::filesystem;
    const char* keep = std::getenv("HERO_TEST_LOG_DIR");
    if (!keep || !*keep)
        return;
    // Counts across the whole process, so several runs within one test land in separate folders.
    static int runs = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside_a_test";
    // Names of parameterised tests contain slashes, which would otherwise split the name into
    // nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path to = fs::path(keep) / name / ("run" + std::to_string(++runs));
    std::error_code ec;
    // Copying is best effort: a missing file is skipped and errors end in ec, so keeping logs
    // cannot fail a test. The folder is created when there is a file to put in it.
    auto copy = [&](const fs::path& from, const char* as) {
        if (!fs::is_regular_file(from, ec))
            return;
        fs::create_directories(to, ec);
        fs::copy_file(from, to / as, fs::copy_options::overwrite_existing, ec);
    };
    // Writing the bound as i + 1 skips a trailing --data-dir without a value and avoids the wrap
    // that size() - 1 would give for an empty list.
    for (size_t i = 0; i + 1 < spec.args.size(); ++i)
        if (spec.args[i] == "--data-dir")
            copy(fs::path(spec.args[i + 1]) / "hero.log", "hero.log");
    if (!spec.stderrPath.empty())
        copy(spec.stderrPath, "stderr.txt");
}

} // namespace

std::vector<EventJson> Session::Of(const std::string& type) const {
    std::vector<EventJson> out;
    for (const EventJson& e : events)
        if (e.value("event", "") == type)
            out.push_back(e);
    return out;
}

// Searches from the newest event back. Without a match it returns an empty object, so callers can
// go on reading fields with defaults.
EventJson Session::Last(const std::string& type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->value("event", "") == type)
            return *it;
    return EventJson::object();
}

// Counts matches on string fields only; a number or a missing key does not count, and the type is
// checked before get, which would throw on a mismatch.
int Session::Count(const std::string& type, const std::string& key, const std::string& value) const {
    int n = 0;
    for (const EventJson& e : events)
        if (e.value("event", "") == type) {
            auto v = e.find(key);
            n += v != e.end() && v->is_string() && v->get<std::string>() == value;
        }
    return n;
}

// An answer without a result counts as -1, so asking for -1 also finds those.
int Session::Answers(const std::string& protocol, int result) const {
    int n = 0;
    for (const EventJson& e : Of("answer"))
        n += e.value("protocol", "") == protocol && e.value("result", -1) == result;
    return n;
}

std::vector<std::string> Session::ScenesLoaded() const {
    std::vector<std::string> out;
    for (const EventJson& e : Of("scene_loaded"))
        out.push_back(e.value("scene", ""));
    return out;
}

bool Session::HasLabel(const EventJson& snapshot, const std::string& text) {
    for (const EventJson& l : snapshot.value("labels", EventJson::array()))
        if (l.is_string() && l.get<std::string>() == text)
            return true;
    return false;
}

bool Session::HasLabelStarting(const EventJson& snapshot, const std::string& prefix) {
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test that does not scan the whole label.
    for (const EventJson& l : snapshot.value("labels", EventJson::array()))
        if (l.is_string() && l.get<std::string>().rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string Session::OpenPopup(const EventJson& snapshot) {
    // Returns on the first popup, so later ones are ignored. An empty string means either no popup
    // or one without a text.
    for (const EventJson& p : snapshot.value("popups", EventJson::array()))
        return p.is_object() ? p.value("text", "") : p.dump();
    return "";
}

namespace {

// The test's environment with the run's variables put in (replacing any of the same name).
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The equals sign is part of the comparison, so setting HOME does not remove HOME_DIR.
        for (const auto& [name, value] : extra)
            replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            out.push_back(entry);
    }
    for (const auto& [name, value] : extra)
        out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until execve.
// The closing null marks the end of the list for it.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void Parse(const std::string& line, Session& run, const HeadlessRun& spec, pid_t pid) {
    // Parses without exceptions; a line that is not JSON, such as plain log output, is dropped.
    EventJson e = EventJson::parse(line, nullptr, false);
    if (e.is_discarded())
        return;
    // Stored before the hooks run, because both are handed the stored copy.
    run.events.push_back(std::move(e));
    if (spec.onEvent)
        spec.onEvent(run.events.back());
    // The kill is sent once. Lines already in the pipe are still read and added after it, so the
    // killing event need not be the last.
    if (spec.killWhen && !run.killed && spec.killWhen(run.events.back())) {
        ::kill(pid, SIGKILL);
        run.killed = true;
    }
}

} // namespace

// The process id keeps tests running in parallel apart. A second call with the same prefix in the
// same test empties and returns the same folder, so two folders need two prefixes.
std::filesystem::path FreshTestFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "outside_a_test");
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

Session RunHeadless(const HeadlessRun& spec) {
    Session run;
    // Everything the child needs is made before the fork: a test process has threads (the
    // in-process server), and allocating in the child can hang on a lock one of them held.
    std::vector<std::string> args;
    args.push_back(spec.program);
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> env = ChildEnvironment(spec.env);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const char* program = spec.program.c_str();
    const char* workDir = spec.workDir.empty() ? nullptr : spec.workDir.c_str();
    const char* errPath = spec.stderrPath.empty() ? nullptr : spec.stderrPath.c_str();

    int out[2];
    // Close-on-exec drops both pipe ends in the child at execve, while the copy made by dup2 stays
    // open as its standard output. The parent must close its own write end too, or the read would
    // not see the end of the output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test killed at its time-out
        ::dup2(out[1], 1);
        if (errPath) {
            // If the file cannot be opened, the child keeps the stderr it inherited.
            const int err = ::open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0)
                ::dup2(err, 2);
        }
        // Status 126 means that the working folder could not be entered and 127 that the program
        // could not be started. _exit leaves out the exit handlers and buffered output copied from
        // the test process.
        if (workDir && ::chdir(workDir) != 0)
            ::_exit(126);
        ::execve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);

    // One deadline covers both reading and waiting for the exit; the steady clock is not moved by
    // changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + spec.deadline;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    std::string pending;
    char buf[65536];
    for (;;) {
        const long long ms = left();
        if (ms <= 0) {
            run.timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Waits for at most a second at a time and then looks at the deadline again. Taking the
        // minimum before the cast keeps a long deadline within int.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes means that the child's output has been closed, which is the normal way out of
        // this loop.
        if (n <= 0)
            break;
        // A read can end in the middle of a line. Complete lines are parsed and the rest stays in
        // pending until its newline arrives in a later read.
        pending.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            Parse(pending.substr(start, nl - start), run, spec, pid);
        pending.erase(0, start);
    }
    // The last line may lack a newline. After a time-out the remainder is probably cut off, so it
    // is not parsed.
    if (!pending.empty() && !run.timedOut)
        Parse(pending, run, spec, pid);
    ::close(out[0]);

    // Its output closed; the process itself gets until the same deadline to end.
    if (run.timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    for (;;) {
        // Asks without blocking, every 10 ms, so that a child which closed its output but hangs
        // can still be killed at the deadline.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        // The flag keeps the kill from being repeated; after it the loop goes on until the child
        // has been reaped.
        if (!run.timedOut && left() <= 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        ::usleep(10000);
    }
    // A child ended by a signal, including one stopped through killWhen, has no exit code and
    // reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.timedOut)
        ADD_FAILURE() << spec.program << " was still running after " << spec.deadline.count()
                      << " s and was killed; its events follow";
    // A failure recorded earlier in the same test also triggers the printout. A printWidth of 0
    // leaves the lines uncut.
    if (::testing::Test::HasFailure() || std::getenv("HERO_E2E_VERBOSE")) {
        for (const EventJson& e : run.events) {
            std::string line = e.dump();
            if (spec.printWidth && line.size() > spec.printWidth)
                line.resize(spec.printWidth);
            std::printf("  %s\n", line.c_str());
        }
        if (errPath)
            std::printf("  (the program's stderr is in %s)\n", errPath);
    }
    // Done after the child has been reaped, so it is no longer writing to the logs being copied.
    KeepRunLogs(spec);
    return run;
}

} // namespace hero::test
