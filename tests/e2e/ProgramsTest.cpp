// hero and hero-server run as a user runs them: from a folder that is not the source tree,
// with the flags the README documents, against each other.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Runs the two built programs through the shell in a temporary folder made for each test, and
// judges them by exit status, output and the files they leave. Run waits for a program to end and
// returns what it printed; Spawn leaves one running and notes its pid, so that TearDown can end
// it. StartServer joins Spawn with WaitFor: the system picks the ports, and the tests paste the
// numbers the server prints into later commands. In these checks status 2 means that the arguments
// were refused, and 1 that the program could not do its work.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Keeps the two streams apart, because the tests check which of them a message is on. A status of
// -1 means that the shell did not exit normally.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that does not exist reads as an empty string, so the polling loops can call this before a
// program has created its output. Binary mode keeps the bytes as they are for the cache file
// checks.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        server = std::string(HERO_BINARY_DIR) + "/hero-server";
        // A skip here leaves dir empty, which TearDown tests before it removes anything.
        if (!fs::exists(hero) || !fs::exists(server))
            GTEST_SKIP() << "the programs are not built in " << HERO_BINARY_DIR;
        // Never the source tree: the programs must find their data beside themselves.
        dir = fs::temp_directory_path() / ("hero_programs_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The pid and the test's name keep test processes running side by side apart; a folder
        // left by an earlier process with the same pid is cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Each program is waited for before the folder goes, so none still writes into it during
        // the removal.
        for (pid_t pid : spawned) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Runs a shell command line in the test's folder; the paths in it are our own.
    Result Run(const std::string& command, const std::string& env = "") {
        Result r;
        // The env text stands before the command, so it can be an env call with its own arguments.
        // Paths are put in single quotes and must not contain one themselves.
        std::string cmd = "cd '" + dir.string() + "' && " + env + " " + command + " >'" + (dir / "out.txt").string() +
                          "' 2>'" + (dir / "err.txt").string() + "'";
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // The next Run overwrites both files, so their text is copied into the result and earlier
        // results stay valid.
        r.out = ReadFile(dir / "out.txt");
        r.err = ReadFile(dir / "err.txt");
        return r;
    }
    // Starts a program in the background (stopped at the end of the test); its output goes to
    // <name>.out and <name>.err.
    void Spawn(const std::string& name, const std::string& command) {
        // With exec the program takes the shell's place and keeps its pid; otherwise SIGTERM would
        // reach only the shell and the program could live on.
        std::string line = "cd '" + dir.string() + "' && exec " + command + " >'" + (dir / (name + ".out")).string() +
                           "' 2>'" + (dir / (name + ".err")).string() + "'";
        // posix_spawn asks for pointers to non-const characters but does not change them, hence
        // the cast below.
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Only a pid that was really started gets here, since the assertion above returns first on
        // failure.
        spawned.push_back(pid);
    }
    // Waits for a line of a background program's stdout matching `pattern`; its first group.
    std::string WaitFor(const std::string& name, const std::string& pattern, int seconds = 60) {
        std::regex re(pattern);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::smatch m;
            // The match holds iterators into this string, so the text must live until the group
            // has been copied out.
            std::string text = ReadFile(dir / (name + ".out"));
            // A pattern without a group gives the whole match, as for the plain "game server on"
            // wait.
            if (std::regex_search(text, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Records a failure without stopping the test, since this method has to return a value;
        // callers that need the text assert that it is not empty.
        ADD_FAILURE() << name << " never printed " << pattern << "; stderr: " << ReadFile(dir / (name + ".err"));
        return "";
    }
    // Starts hero-server on free ports; returns the game and battle ports.
    std::pair<std::string, std::string> StartServer(const std::string& name, const std::string& data) {
        // Port 0 for both listeners, so tests running at the same time cannot collide. The chosen
        // numbers are known only from the two lines waited for below.
        Spawn(name, "'" + server + "' --port 0 --battle-port 0 --data '" + data + "'");
        std::string game = WaitFor(name, R"(game server on http://127\.0\.0\.1:(\d+))");
        std::string battle = WaitFor(name, R"(battle server on 127\.0\.0\.1:(\d+))");
        return {game, battle};
    }
    // Only builds the command text. Calls in one test share the same data folder, which the cache
    // test and the folder-in-use test rely on.
    std::string Hero(const std::string& args) { return "'" + hero + "' --data-dir '" + (dir / "data").string() + "' " + args; }

    std::string hero, server;
    fs::path dir;
    std::vector<pid_t> spawned;
};

TEST_F(ProgramsTest, BothProgramsStartOutsideTheSourceTree) {
    Result shot = Run(Hero("--screenshot shot.png --frames 3"));
    EXPECT_EQ(shot.status, 0) << shot.err;
    // The relative name lands in the test's folder because Run changes into it first.
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    EXPECT_EQ(shot.err.find("cannot load the rules tables"), std::string::npos) << shot.err;

    auto [game, battle] = StartServer("server", (dir / "store").string());
    EXPECT_FALSE(game.empty());
    EXPECT_FALSE(battle.empty());

    // A wrong assets folder is said at start, not shown as a blank screen.
    Result wrong = Run(Hero("--assets /nonexistent --screenshot bad.png"));
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("assets folder '/nonexistent'"), std::string::npos) << wrong.err;
    // The refusal comes before any picture is written, so a script cannot mistake an old or blank
    // one for a result.
    EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

// The title's table answer is saved off the main thread; the program's exit still leaves every
// cache file whole, and the next start reads them as they were written.
TEST_F(ProgramsTest, AHeadlessRunLeavesEveryTableCacheFileWholeAtExit) {
    // Starts with an empty data folder, so the cache files checked below were all written by this
    // run.
    Result first = Run(Hero("--headless --frames 300"));
    ASSERT_EQ(first.status, 0) << first.err;
    const char* names[] = {"ConfigDB", "EquipDB", "ShopDB", "AttendanceRewardDB", "QuestDB",
                           "MonsterDB", "BoxDB", "ItemDB", "UpgradeDB", "RankRewardDB"};
    for (const char* name : names) {
        std::string file = ReadFile(dir / "data" / (std::string(name) + ".dat"));
        // Fatal, because the reads at fixed offsets below would go past the end of a shorter file.
        ASSERT_GE(file.size(), 36u) << name;
        uint32_t length = 0;
        // Copied with memcpy because the offset is not aligned for a 32-bit read.
        std::memcpy(&length, file.data() + 22, 4);
        EXPECT_EQ(file[0], 0) << name;
        // Twenty-seven bytes stand before the payload and one after it: a payload of 100 bytes
        // fills 27 to 126, the end record is byte 127, and the file has 128. A file cut short
        // breaks this sum.
        EXPECT_EQ(length + 28u, file.size()) << name << ": the payload length and the file disagree";
        EXPECT_EQ(file.back(), 11) << name << ": no end record";
        int32_t version = 0;
        // The first four bytes of the payload, right after the 27 in front, hold the table's
        // version.
        std::memcpy(&version, file.data() + 27, 4);
        EXPECT_GE(version, 0) << name;
    }
    // Looks at every entry of the folder, not only at the ten names above, so a leftover from any
    // other save is found too.
    for (const auto& entry : fs::directory_iterator(dir / "data"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // The same data folder again, so this start meets the files the first run left.
    Result second = Run(Hero("--headless --frames 300"));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err.find("damaged"), std::string::npos) << second.err;
}

TEST_F(ProgramsTest, SettingsWithFixedValuesRefuseOthers) {
    // One set of arguments and the part of stderr that must name the setting and, where there is
    // one, the value refused.
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--billing-outcome bogus", "billing-outcome 'bogus'"},
        {"--ad-outcome maybe", "ad-outcome 'maybe'"},
        {"--ad1-outcome later", "ad1-outcome 'later'"},
        {"--store-currency EUR", "store-currency 'EUR'"},
        {"--ad-seconds soon", "ad-seconds 'soon'"},
        {"--ad-seconds -3", "ad-seconds '-3'"},
        {"--billing-init sometimes", "billing-init 'sometimes'"},
        {"--push-status up", "push-status 'up'"},
        {"--headless --fast --realtime", "--fast and --realtime"},
        {"--headless --fast=bogus", "--fast takes no value"},
        {"--scene BattleScene", "scene 'BattleScene' cannot be opened on its own"},
    };
    for (const Case& c : cases) {
        // One frame, so a headless run that wrongly accepts its arguments still ends soon and
        // fails on its status.
        Result r = Run(Hero(std::string(c.args) + " --frames 1"));
        // Not fatal, so one wrong case does not hide the ones after it.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // The counterpart: allowed values of some of the same flags together, which shows that the
    // refusals above come from the values and not from the flags.
    Result fine = Run(Hero("--store-currency USD --billing-outcome cancel --ad-seconds 0.5 --headless --fast --frames 2"));
    EXPECT_EQ(fine.status, 0) << fine.err;
}

// The showcase as a trailer, keys and all: killed and revived at once, the monster stays, and the
// heroes are dressed from the costume table the scene fetched for itself.
TEST_F(ProgramsTest, TheShowcaseOpensAsATrailerAndItsKeysWork) {
    std::ofstream(dir / "trailer.json") << R"([
        {"wait_frames": 30}, {"key": "3"}, {"wait_frames": 30}, {"key": "3"},
        {"wait_frames": 600}, {"wait_node": "Monster"}, {"key": "2"}, {"key": "1"},
        {"screenshot": "trailer.png"}
    ])";
    Result r = Run(Hero("--headless --fast --scene ADScene --script trailer.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"ADScene\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TitleScene"), std::string::npos) << "the title was shown first: " << r.out;
    // A wait that runs out is printed as an event, so the text of stdout shows whether the Monster
    // node was still there after 600 frames.
    EXPECT_EQ(r.out.find("wait_timeout"), std::string::npos) << "the revived monster vanished: " << r.out;
    EXPECT_TRUE(fs::exists(dir / "trailer.png"));
    // Nothing else has run in this folder, so the file can only come from this run.
    EXPECT_TRUE(fs::exists(dir / "data" / "EquipDB.dat")) << "the costume table was never fetched";
    // A key the scripts do not know is refused before anything runs.
    std::ofstream(dir / "badkey.json") << R"([{"key": "9"}])";
    Result bad = Run(Hero("--headless --scene ADScene --script badkey.json"));
    // Status 2 as for a bad flag: the script is checked like the arguments.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("key needs"), std::string::npos) << bad.err;
}

TEST_F(ProgramsTest, BattleProbeTakesItsDocumentedFlagsAndSaysWhyItFailed) {
    // Exactly as the README writes it.
    Result none = Run(Hero("tool battle-probe --addr 127.0.0.1:1 --uid 7 --seconds 1"));
    EXPECT_EQ(none.status, 1);
    // Failing to connect shows that the flags were accepted; a parsing error would have stopped
    // the tool earlier with another message.
    EXPECT_EQ(none.err.find("unknown flag"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("could not connect to 127.0.0.1:1"), std::string::npos) << none.err;

    auto [game, battle] = StartServer("server", (dir / "store").string());
    // The port is pasted into the address below, so an empty one must stop the test here.
    ASSERT_FALSE(battle.empty());
    // The store is new and has no member 424242. The server's refusal is still an answer, so the
    // probe prints ERROR and exits with 0.
    Result probe = Run(Hero("tool battle-probe --addr 127.0.0.1:" + battle + " --uid 424242 --seconds 2"));
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_NE(probe.out.find("\"LOGIN\""), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("\"ERROR\""), std::string::npos) << "an unknown member is refused: " << probe.out;

    Result bad = Run(Hero("tool battle-probe --addr 127.0.0.1:" + battle + " --uid 7 --bogus"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown argument --bogus"), std::string::npos) << bad.err;
}

TEST_F(ProgramsTest, WindowModeWithoutADisplayNamesTheHeadlessMode) {
    // Both display variables are removed, and the offscreen driver would let SDL open a window
    // that nobody sees. The time-out ends such a run with status 124, so it cannot pass as the
    // expected 1.
    Result r = Run("timeout 30 " + Hero("--mute"), "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(r.status, 1) << "not run invisibly until the time-out: " << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(ProgramsTest, ASecondClientOnADataFolderInUseSaysSoAndExits) {
    // Realtime pacing keeps this client alive while the others start; at full speed it could be
    // gone before the second one looks at the folder.
    Spawn("first", Hero("--headless --realtime --frames 1200"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A loaded scene shows that the first client is past its start and holds the folder; starting
    // the second one earlier would be a race.
    while (ReadFile(dir / "first.out").find("scene_loaded") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(ReadFile(dir / "first.out").find("scene_loaded"), std::string::npos)
        << "the first client loaded no scene within 60 s; stderr: " << ReadFile(dir / "first.err");
    Result second = Run(Hero("--headless --fast --frames 10"));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("is in use by another running hero"), std::string::npos) << second.err;
    // No popup event either: the second client stops before the game shows anything to a player.
    EXPECT_EQ(second.out.find("\"popup\""), std::string::npos) << second.out;

    // Another folder is fine meanwhile.
    Result other = Run("'" + hero + "' --data-dir '" + (dir / "other").string() + "' --headless --fast --frames 10");
    // The data folder is what differs from the refused run, so the refusal belongs to the folder
    // and not to the number of clients.
    EXPECT_EQ(other.status, 0) << other.err;
}

TEST_F(ProgramsTest, ASecondServerOnTakenPortsIsRefusedWithTheReason) {
    auto [game, battle] = StartServer("first", (dir / "one").string());
    ASSERT_FALSE(game.empty());
    // A data folder of its own, so the taken port is the only thing the two servers can clash
    // over.
    Result sameGame = Run("'" + server + "' --port " + game + " --no-battle --data two");
    EXPECT_EQ(sameGame.status, 1);
    EXPECT_NE(sameGame.err.find("address already in use"), std::string::npos) << sameGame.err;
    // The game port is free this time, which leaves the battle port as the only cause of a
    // refusal.
    Result sameBattle = Run("'" + server + "' --port 0 --battle-port " + battle + " --data three");
    EXPECT_EQ(sameBattle.status, 1);
    EXPECT_NE(sameBattle.err.find("battle server cannot listen"), std::string::npos) << sameBattle.err;
    EXPECT_NE(sameBattle.err.find("already in use"), std::string::npos) << sameBattle.err;
}

TEST_F(ProgramsTest, AnAccountStoreThatCannotBeWrittenIsRefusedAtStart) {
    fs::path store = dir / "store";
    // The first server creates the database file; it has to be stopped again before the file is
    // locked.
    Spawn("first", "'" + server + "' --port 0 --no-battle --data '" + store.string() + "'");
    WaitFor("first", R"(game server on)");
    ::kill(spawned.back(), SIGTERM);
    ::waitpid(spawned.back(), nullptr, 0);
    // This pid has already been waited for. Left in the list, TearDown would signal a number that
    // the system may have given to another process.
    spawned.pop_back();
    fs::path db = store / "hero-server.db";
    ASSERT_TRUE(fs::exists(db));
    // Root writes through file modes; the immutable flag holds even for root.
    bool locked = ::geteuid() == 0 ? std::system(("chattr +i '" + db.string() + "' 2>/dev/null").c_str()) == 0
                                   : (fs::permissions(db, fs::perms::owner_read), true);
    // For root this depends on chattr and on the file system knowing the flag, so a failure there
    // skips the test.
    if (!locked) GTEST_SKIP() << "cannot make the store read-only here";
    Result r = Run("'" + server + "' --port 0 --no-battle --data '" + store.string() + "'");
    // Undone before the checks: with the flag still set, TearDown could not delete the file. The
    // read-only mode of the other branch needs no undoing, since deleting a file depends on the
    // rights of its folder.
    if (::geteuid() == 0) std::system(("chattr -i '" + db.string() + "'").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    // The address line must not appear, or a caller waiting for it would take the server as
    // started.
    EXPECT_EQ(r.out.find("game server on"), std::string::npos) << r.out;
}

TEST_F(ProgramsTest, TheTestEndpointSettingSendsPlainJsonThere) {
    auto [game, battle] = StartServer("server", (dir / "store").string());
    ASSERT_FALSE(game.empty());
    // The port read from the server's output goes into the full endpoint address, and the battle
    // address is given as well, so both connections lead to the spawned server.
    Result r = Run(Hero("--headless --frames 120 --game-test-url http://127.0.0.1:" + game +
                        "/protocolTest.api --battle-addr 127.0.0.1:" + battle));
    EXPECT_EQ(r.status, 0) << r.err;
    // Both matches are plain text, so they depend on the order in which the event's keys are
    // printed.
    EXPECT_NE(r.out.find(R"("event":"answer","frame")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("protocol":"protocolDBR","result":1)"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("local game server"), std::string::npos) << "no embedded server: " << r.err;
}

} // namespace
