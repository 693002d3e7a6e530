// The built `hero` binary driven by scripts, checked through its JSON lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace hero::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// One finished run of the binary. `status` is the exit code, or -1 when the child did not end by
// exiting; `lines` holds one entry per stdout line in print order, with a discarded value where a
// line was not JSON.
struct Result {
    int status = -1;
    std::vector<Json> lines;
    std::string stderrText;
};

// Each test works in a temp folder of its own, and Run points the binary's data folder, its output
// and its error text into it. The usual path is Write for the input files, Run for the process,
// then FindEvent on the Result.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* override = std::getenv("HERO_BINARY");
        binary = override && *override ? override : HERO_BINARY_DIR "/hero";
        // The skip returns from SetUp before `dir` is set, which is why TearDown checks for an
        // empty path.
        if (!fs::exists(binary))
            GTEST_SKIP() << "hero binary not built at " << binary;
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's files.
        dir = fs::temp_directory_path() / ("hero_runner_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so what an earlier killed run left under the same
        // name is cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // The temporary stream closes at the end of its statement, so the text is in the file before
    // the path is handed back.
    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Runs the binary with arguments (quoted by us; the paths are our own temp paths).
    Result Run(const std::string& args, const std::string& env = "") {
        // Both files are reused by each Run in a test; the shell's > empties them first, so a
        // Result holds the output of its own run only.
        std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
        // The shell reads `env` as assignments ahead of the command, so "HERO_LOG_LEVEL=loud"
        // gives HERO_LOG_LEVEL=loud HERO_DATA_DIR='.../data' '.../hero' --headless. Both `env` and
        // `args` go in as they are, so callers put their own quotes around paths.
        std::string cmd = env + " HERO_DATA_DIR='" + (dir / "data").string() + "' '" + binary + "' " + args + " >'" + out +
                          "' 2>'" + err + "'";
        Result r;
        int raw = std::system(cmd.c_str());
        // std::system gives a wait status with the exit code packed inside, hence the macros. Real
        // exit codes run from 0 to 255, so -1 cannot be taken for one.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(out);
        std::string line;
        // Parsing with exceptions off turns a bad line into a discarded value instead of throwing,
        // so a test can still fail on it with a message.
        while (std::getline(in, line))
            r.lines.push_back(Json::parse(line, nullptr, false));
        std::ifstream e(err);
        r.stderrText.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }
    // Finds the nth event of a type, counting from 0, or null. The count goes down only on a
    // matching line, since && stops before it otherwise: with nth 1 the first match compares 1 and
    // leaves 0, the second compares 0 and is returned. The pointer reaches into r.lines, so the
    // Result must outlive it.
    static const Json* FindEvent(const Result& r, const std::string& type, size_t nth = 0) {
        for (const Json& j : r.lines)
            if (j.is_object() && j.value("event", "") == type && nth-- == 0)
                return &j;
        return nullptr;
    }

    std::string binary;
    fs::path dir;
};

TEST_F(RunnerTest, ScriptedSessionPrintsEventsAndAFinalSnapshot) {
    // The real title against the embedded local server: its labels show after the intro, and a
    // touch with no platform account offers the guest login in a popup.
    std::string shot = (dir / "shot.png").string();
    // The raw string is closed and reopened to splice in the picture's path. The three steps after
    // the second wait are meant to miss, and their order is what the missed events are later
    // matched against.
    std::string script = Write("s.json", R"([
        {"wait_frames": 300},
        {"wait_seconds": 4},
        {"snapshot": true},
        {"tap_text": "화면을 터치하여 출동!"},
        {"wait_frames": 300},
        {"tap_node": "NoSuchNode"},
        {"tap": [-5, 10]},
        {"type": "abc"},
        {"wait_frames": 2},
        {"screenshot": ")" + shot + R"("}
    ])");
    // The platform sign-in fails, so the touch opens the guest offer: a popup to print.
    Result r = Run("--headless --signin-outcome fail --script '" + script + "'");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    for (const Json& j : r.lines)
        ASSERT_TRUE(j.is_object() && j.contains("event")) << "every stdout line is one JSON event";

    const Json* loaded = FindEvent(r, "scene_loaded");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ((*loaded)["scene"], "TitleScene");

    const Json* request = FindEvent(r, "request");
    const Json* answer = FindEvent(r, "answer");
    ASSERT_NE(request, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ((*request)["protocol"], "protocolDBR");
    EXPECT_EQ((*answer)["protocol"], "protocolDBR");
    EXPECT_EQ((*answer)["result"], 1);

    const Json* first = FindEvent(r, "snapshot");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> labels = (*first)["labels"];
    EXPECT_NE(std::find(labels.begin(), labels.end(), "히어로 키우기"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "화면을 터치하여 출동!"), labels.end());

    const Json* tap = FindEvent(r, "tap");
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ((*tap)["target"], "화면을 터치하여 출동!");

    const Json* popup = FindEvent(r, "popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE((*popup)["text"].get<std::string>().find("게스트 로그인"), std::string::npos);

    // The index follows script order: 0 is the node that does not exist, 1 the point with a
    // negative x, 2 the typed text.
    const Json* missedNode = FindEvent(r, "missed", 0);
    const Json* missedTap = FindEvent(r, "missed", 1);
    const Json* missedType = FindEvent(r, "missed", 2);
    ASSERT_NE(missedNode, nullptr);
    ASSERT_NE(missedTap, nullptr);
    ASSERT_NE(missedType, nullptr);
    EXPECT_EQ((*missedNode)["step"], "tap_node");
    EXPECT_EQ((*missedTap)["step"], "tap");
    EXPECT_EQ((*missedType)["step"], "type");

    const Json* shotEvent = FindEvent(r, "screenshot");
    ASSERT_NE(shotEvent, nullptr);
    EXPECT_TRUE((*shotEvent)["ok"].get<bool>()) << shotEvent->dump();
    EXPECT_GT(fs::file_size(shot), 1000u);

    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(r.lines.empty());
    const Json& last = r.lines.back();
    EXPECT_EQ(last["event"], "final");
    EXPECT_EQ(last["scene"], "TitleScene");
    ASSERT_TRUE(last["popups"].is_array());
    // Nothing in the script closes the guest offer, so the final snapshot must still hold that one
    // popup, with the text its event printed.
    ASSERT_EQ(last["popups"].size(), 1u);
    EXPECT_EQ(last["popups"][0]["text"], (*popup)["text"]);
    // Game time passed: 4 s at 60 frames a second is at least 240 frames.
    EXPECT_GE(last["frame"].get<int>(), 240);
}

// A node's readable texts in draw order, so a script can read one row of a table; a node that
// is not there is a miss, not an empty read.
TEST_F(RunnerTest, ReadNodePrintsTheTextsUnderANode) {
    std::string script = Write("s.json", R"([
        {"wait_frames": 300},
        {"wait_seconds": 4},
        {"read_node": "TitleBase"},
        {"read_node": "NoSuchNode"}
    ])");
    Result r = Run("--headless --script '" + script + "'");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Json* read = FindEvent(r, "node_text");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)["node"], "TitleBase");
    std::vector<std::string> texts = (*read)["texts"];
    EXPECT_NE(std::find(texts.begin(), texts.end(), "화면을 터치하여 출동!"), texts.end()) << read->dump();
    // No second node_text: the missing node printed no empty read alongside its miss.
    EXPECT_EQ(FindEvent(r, "node_text", 1), nullptr);
    const Json* missed = FindEvent(r, "missed");
    ASSERT_NE(missed, nullptr);
    EXPECT_EQ((*missed)["step"], "read_node");
    EXPECT_EQ((*missed)["reason"], "not found");
}

// The layout event comes even when there is nothing to report, so a clean screen is an empty
// `problems` array and not a missing event.
TEST_F(RunnerTest, CheckLayoutPrintsTheProblemsOfTheScreenNamingEachNode) {
    // The title at rest is laid out cleanly; a problem names its node and what is wrong.
    std::string script = Write("s.json", R"([
        {"wait_text": "화면을 터치하여 출동!"},
        {"wait_seconds": 1.5},
        {"check_layout": true},
        {"check_layout": false}
    ])");
    Result r = Run("--headless --script '" + script + "'");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Json* layout = FindEvent(r, "layout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ((*layout)["scene"], "TitleScene");
    ASSERT_TRUE((*layout)["problems"].is_array());
    EXPECT_TRUE((*layout)["problems"].empty()) << layout->dump();
    EXPECT_EQ(FindEvent(r, "layout", 1), nullptr); // false checks nothing
}

// Each bad file, flag or variable must stop the binary with exit code 2 and a message on stderr
// that leads to the mistake. The inputs are written first, then listed in `cases` with the words
// the message must contain.
TEST_F(RunnerTest, BadInputExitsWithStatusTwoAndAMessage) {
    std::string notJson = Write("bad1.json", "[{\"wait_frames\": 1},");
    std::string notArray = Write("bad2.json", "{\"tap\": [1, 2]}");
    std::string badStep = Write("bad3.json", "[{\"jump\": true}]");
    std::string badValue = Write("bad4.json", "[{\"tap\": [1]}]");
    // Beyond float's range: refused, not turned into an infinite point.
    std::string hugeTap = Write("bad5.json", "[{\"tap\": [1e300, 0]}]");
    std::string badWait = Write("bad6.json", R"([{"wait_node": ""}])");
    std::string noSteps = Write("bad7.json", R"([{"repeat": {"times": 2}}])");
    std::string twoUntils = Write("bad8.json",
        R"([{"repeat": {"times": 2, "until_scene": "A", "while_node": "B", "steps": [{"wait_frames": 1}]}}])");
    std::string zeroTimes = Write("bad9.json", R"([{"repeat": {"times": 0, "steps": [{"wait_frames": 1}]}}])");
    // The bad step sits inside the repeat, so the message has to give both positions: "step 1,
    // step 2".
    std::string badInner = Write("bad10.json", R"([{"repeat": {"times": 2, "steps": [{"wait_frames": 1}, {"tap": 3}]}}])");
    std::string badLayout = Write("bad12.json", R"([{"check_layout": "yes"}])");
    std::string deep = R"({"wait_frames": 1})";
    // Five rounds wrap the step in five repeats, one more than the four levels allowed.
    for (int i = 0; i < 5; ++i)
        deep = R"({"repeat": {"times": 1, "steps": [)" + deep + "]}}";
    std::string tooDeep = Write("bad11.json", "[" + deep + "]");
    std::string badConf = Write("bad.conf", "no equals here\n");
    std::string typoConf = Write("typo.conf", "# ok\ndata-dir=/tmp\ngame_urll=http://x\n");
    // A plain file where a folder is needed: nothing can be created below it, whatever the rights
    // of the user running the test.
    fs::path fileNotDir = dir / "plainfile";
    std::ofstream(fileNotDir) << "x";
    struct Case {
        std::string args;
        std::string env;
        const char* mentions;
    };
    // The address cases differ in what is wrong: a port that is not a number, a host name in place
    // of a numeric address, and port 70000, beyond the largest port 65535.
    const Case cases[] = {
        {"--headless --script '" + notJson + "'", "", "not valid JSON"},
        {"--headless --script '" + notArray + "'", "", "array"},
        {"--headless --script '" + badStep + "'", "", "step 1"},
        {"--headless --script '" + badValue + "'", "", "tap needs"},
        {"--headless --script '" + hugeTap + "'", "", "step 1: tap needs"},
        {"--headless --script '" + badWait + "'", "", "step 1: wait_node needs a text"},
        {"--headless --script '" + noSteps + "'", "", "step 1: repeat needs"},
        {"--headless --script '" + twoUntils + "'", "", "one until_ or while_ key at most"},
        {"--headless --script '" + zeroTimes + "'", "", "times needs a whole number"},
        {"--headless --script '" + badInner + "'", "", "step 1, step 2: tap needs"},
        {"--headless --script '" + tooDeep + "'", "", "nest 4 deep at most"},
        {"--headless --script '" + badLayout + "'", "", "step 1: check_layout needs true or false"},
        {"--headless --script '" + (dir / "none.json").string() + "'", "", "cannot be read"},
        {"--no-such-flag", "", "--no-such-flag"},
        {"--config '" + badConf + "'", "", "line 1"},
        {"--config '" + typoConf + "'", "", "line 3: unknown setting 'game_urll'"},
        {"--headless --battle-addr 1.2.3.4:http", "", "battle server address"},
        {"--headless", "HERO_BATTLE_ADDR=battle.example:8749", "battle server address"},
        {"--headless --battle-addr 1.2.3.4:70000", "", "battle server address"},
        {"--headless --data-dir '" + (fileNotDir / "sub").string() + "'", "", "data folder"},
        {"--headless --frames zero", "", "--frames"},
        {"--headless", "HERO_LOG_LEVEL=loud", "log level"},
        {"tool no-such-verb", "", "unknown tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << r.stderrText;
    }
}

TEST_F(RunnerTest, WaitsAndRepeatsEndOnWhatTheyWaitForAndSayWhenTheyGiveUp) {
    // The title's prompt shows only once the tables are in and its intro has run: a tap right
    // after the wait lands on it, with no fixed number of frames guessed.
    std::string script = Write("w.json", R"([
        {"wait_text": "화면을 터치하여 출동!"},
        {"snapshot": true},
        {"wait_node": "TitleBase"},
        {"wait_scene": "TitleScene"},
        {"repeat": {"times": 5, "until_scene": "TitleScene", "steps": [{"tap_node": "NoSuchNode"}]}},
        {"repeat": {"times": 3, "steps": [{"repeat": {"times": 2, "steps": [{"tap_node": "NoSuchNode"}]}}]}},
        {"wait_node": "NoSuchNode"},
        {"repeat": {"times": 4, "until_text": "없는 글", "steps": [{"wait_frames": 2}]}},
        {"wait_node": "NoSuchNode|TitleBase"},
        {"repeat": {"times": 3, "while_scene": "NoSuchScene", "steps": [{"tap_node": "NoSuchNode"}]}},
        {"repeat": {"times": 2, "while_node": "TitleBase", "steps": [{"tap_node": "NoSuchNode"}]}},
        {"tap_text": "화면을 터치하여 출동!"},
        {"wait_frames": 300}
    ])");
    // The platform sign-in fails, so the touch opens the guest offer: a popup to print.
    Result r = Run("--headless --signin-outcome fail --script '" + script + "'");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Json* snap = FindEvent(r, "snapshot");
    ASSERT_NE(snap, nullptr);
    std::vector<std::string> labels = (*snap)["labels"];
    EXPECT_NE(std::find(labels.begin(), labels.end(), "화면을 터치하여 출동!"), labels.end());
    // Satisfied waits say nothing (either of "A|B" will do); an until repeat whose condition holds
    // runs no round, a while repeat whose condition fails none either, and one that runs out of
    // rounds while its condition holds says nothing; nested rounds multiply.
    size_t missed = 0;
    for (const Json& j : r.lines)
        missed += j.value("event", "") == "missed" ? 1 : 0;
    // 3 outer times 2 inner rounds give 6 misses, and the while repeat on TitleBase runs its 2
    // rounds for 2 more; the until repeat on TitleScene and the while repeat on NoSuchScene add 0.
    EXPECT_EQ(missed, 8u);
    const Json* gaveUp = FindEvent(r, "wait_timeout", 0);
    const Json* repeatGaveUp = FindEvent(r, "wait_timeout", 1);
    ASSERT_NE(gaveUp, nullptr);
    ASSERT_NE(repeatGaveUp, nullptr);
    EXPECT_EQ(FindEvent(r, "wait_timeout", 2), nullptr);
    EXPECT_EQ((*gaveUp)["step"], "wait_node");
    EXPECT_EQ((*gaveUp)["target"], "NoSuchNode");
    // 3600 frames are 60 seconds at 60 frames a second.
    EXPECT_EQ((*gaveUp)["frames"], 3600);
    EXPECT_EQ((*repeatGaveUp)["step"], "repeat");
    EXPECT_EQ((*repeatGaveUp)["rounds"], 4);
    const Json* tap = FindEvent(r, "tap");
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ((*tap)["target"], "화면을 터치하여 출동!");
    // The script went on after giving up: the last tap still reached the title.
    const Json* popup = FindEvent(r, "popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE((*popup)["text"].get<std::string>().find("게스트 로그인"), std::string::npos);
}

TEST_F(RunnerTest, ScreenshotModeWritesAPng) {
    std::string shot = (dir / "title.png").string();
    Result r = Run("--screenshot '" + shot + "' --frames 3");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::ifstream in(shot, std::ios::binary);
    // Zeroed, so a file shorter than 8 bytes leaves no stray match. The first byte of a PNG is
    // 0x89, and the letters follow at 1 to 3.
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    // Run sets HERO_DATA_DIR to dir/data, so the log turning up there shows that the variable is
    // followed.
    EXPECT_TRUE(fs::exists(dir / "data" / "hero.log"));
}

} // namespace
} // namespace hero::test
