// The launcher of the end-to-end tests, on small shell programs: what it hands the child (its
// environment, working directory and stderr file), how it reads the event lines, and that a run
// past its deadline or asked to stop is killed rather than left to hang the suite.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using hero::test::HeadlessRun;
using hero::test::RunHeadless;
using hero::test::Session;

// Builds a run of /bin/sh -c with the script, so a test can choose the output, exit status and
// running time of its child. The 20 seconds are only a ceiling against a hang; tests about the
// deadline lower it.
HeadlessRun Shell(const std::string& script) {
    HeadlessRun run;
    run.program = "/bin/sh";
    run.args = {"-c", script};
    run.deadline = std::chrono::seconds(20);
    return run;
}

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from removing each other's
        // folder.
        root = fs::temp_directory_path() / ("hero_headless_run_" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(HeadlessRunTest, EventLinesAreReadAndWhatIsNotJsonIsSkipped) {
    // A last line without its line break still counts; a broken line does not.
    Session run = RunHeadless(Shell(R"(echo '{"event":"snapshot","labels":["a"]}'; echo 'not json {';
        echo '{"event":"request","protocol":"p"}'; printf '{"event":"final"}'; exit 3)"));
    // The shell's own exit code comes through, and of the four printed pieces only the broken one
    // is missing below.
    EXPECT_EQ(run.status, 3);
    EXPECT_FALSE(run.killed);
    EXPECT_FALSE(run.timedOut);
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_TRUE(Session::HasLabel(run.Snapshots().at(0), "a"));
    EXPECT_EQ(run.Requests("p"), 1);
    EXPECT_EQ(run.Last("final").value("event", ""), "final");
}

TEST_F(HeadlessRunTest, TheChildGetsItsEnvironmentWorkingFolderAndStderrFile) {
    ::setenv("HERO_HEADLESS_RUN_KEPT", "kept", 1);
    ::setenv("HERO_HEADLESS_RUN_SET", "old", 1);
    // The sh delimiter is needed because the script contains a parenthesis followed by a quote,
    // after pwd, which would end a plain raw string. The two literals join into one script.
    HeadlessRun spec = Shell(R"sh(printf '{"event":"env","set":"%s","kept":"%s","dir":"%s"}\n' )sh"
                             R"sh("$HERO_HEADLESS_RUN_SET" "$HERO_HEADLESS_RUN_KEPT" "$(pwd)"; echo oops >&2)sh");
    // Only one of the two variables is listed here, so the other can reach the child only by
    // inheritance.
    spec.env = {{"HERO_HEADLESS_RUN_SET", "new"}};
    spec.workDir = root.string();
    spec.stderrPath = (root / "err.txt").string();
    Session run = RunHeadless(spec);
    ::unsetenv("HERO_HEADLESS_RUN_KEPT");
    ::unsetenv("HERO_HEADLESS_RUN_SET");
    EXPECT_EQ(run.status, 0);
    const auto env = run.Last("env");
    EXPECT_EQ(env.value("set", ""), "new") << "the run's value replaces the test's";
    EXPECT_EQ(env.value("kept", ""), "kept");
    // The temporary folder may lie behind a symbolic link, so the expected path is resolved before
    // comparing.
    EXPECT_EQ(fs::path(env.value("dir", "")), fs::canonical(root));
    std::ifstream err(root / "err.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "oops\n");
}

TEST_F(HeadlessRunTest, AMissingWorkingFolderOrProgramEndsTheChildWithAStatus) {
    HeadlessRun noDir = Shell("echo '{}'");
    noDir.workDir = (root / "nowhere").string();
    // The script alone would end with 0, so 126 shows it never ran; a program that cannot be
    // started gives 127 instead.
    EXPECT_EQ(RunHeadless(noDir).status, 126);
    HeadlessRun noProgram;
    noProgram.program = (root / "no-such-program").string();
    EXPECT_EQ(RunHeadless(noProgram).status, 127);
}

TEST_F(HeadlessRunTest, AnEventCanStopTheRunWithoutWaitingForItsEnd) {
    // With exec, sleep takes over the shell's process, so the kill hits it directly. As a separate
    // child it could outlive the shell and hold the output open.
    HeadlessRun spec = Shell(R"(echo '{"event":"receipt"}'; exec sleep 30)");
    spec.killWhen = [](const hero::test::EventJson& e) { return e.value("event", "") == "receipt"; };
    const auto start = std::chrono::steady_clock::now();
    Session run = RunHeadless(spec);
    // Ten seconds is below both the 30-second sleep and the 20-second deadline, so only the event
    // can have ended the run this early.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(run.killed);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, -1) << "died of the kill";
    EXPECT_EQ(run.Of("receipt").size(), 1u);
}

TEST_F(HeadlessRunTest, ARunPastItsDeadlineIsKilledAndReportedWithWhatItPrinted) {
    HeadlessRun spec = Shell(R"(echo '{"event":"snapshot"}'; exec sleep 60)");
    spec.deadline = std::chrono::seconds(1);
    Session run;
    const auto start = std::chrono::steady_clock::now();
    // The launcher reports a timeout as a test failure of its own; the macro catches it and
    // demands this text, otherwise this test would fail.
    EXPECT_NONFATAL_FAILURE(run = RunHeadless(spec), "was still running after 1 s");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.Snapshots().size(), 1u);

    // Output closed but the process lingers: the same deadline holds.
    HeadlessRun quiet = Shell(R"(exec >&- ; exec sleep 60)");
    // The script closes its stdout at once, so the end of output comes long before the end of the
    // process. A launcher applying its deadline only while reading would wait out the full 60
    // seconds.
    quiet.deadline = std::chrono::seconds(1);
    Session lingering;
    EXPECT_NONFATAL_FAILURE(lingering = RunHeadless(quiet), "was still running");
    EXPECT_TRUE(lingering.timedOut);
}

} // namespace
