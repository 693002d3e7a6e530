// The game as a player runs it, against a server that answers the way real servers sometimes
// do: the endpoint redirects, every answer starts with a byte-order mark, optional sections are
// null and the nickname comes back cut in the middle of a syllable. The player still gets in.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "server/game/GameServer.h"
#include "tests/support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A proxy between the client and an in-process game server redirects each request, then decrypts
// the real answer, damages it and encrypts it again. Requests pass through unchanged, so the
// strain falls on how the client follows redirects and reads answers. The server has to start
// first, because the proxy needs its port, and the client has exited before either is stopped. The
// verdict comes from the events the client reports: which answers arrived, in which order, and
// what its last snapshot shows.
constexpr int NET = 20000;
// The proxy both decrypts and encrypts with this, so it has to equal the key that server and
// client use.
const std::string KEY = "Basket-Printer:9";

// Sits in front of hero-server: "/protocol.api" moves to "/moved", whose answers are the real
// server's, made hostile.
class HostileProxy {
public:
    explicit HostileProxy(int upstream) : upstream_(upstream) {
        // The target is relative and "/moved" handles POST alone, so the client has to stay on the
        // same host and repeat the POST with its body; a switch to GET would find no handler.
        server_.Post("/protocol.api", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/moved");
        });
        server_.Post("/moved", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client real("127.0.0.1", upstream_);
            auto answer = real.Post("/protocol.api", req.body, "application/x-www-form-urlencoded");
            if (!answer) {
                res.status = 502;
                return;
            }
            res.set_content(Mangle(answer->body), "text/plain");
        });
        server_.set_keep_alive_max_count(1);
        // Binding before the thread starts means port_ is known once the constructor returns;
        // listen_after_bind() blocks, hence the thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits at most about one second (500 times 2 ms) for the server loop to come up.
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~HostileProxy() {
        // stop() makes listen_after_bind() return so that join() can finish; destroying a thread
        // that is still joinable would end the process.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    static std::string Mangle(const std::string& body) {
        Json answer = Json::parse(*hero::Cipher::DecryptFromBase64(KEY, body));
        // Assigning through [] creates a missing key, so these two nulls are in every answer,
        // while the mail list is nulled only where the server sent one.
        answer["downLoadURL"] = nullptr;
        answer["memberQuest"] = nullptr;
        if (answer.contains("listMemberMail"))
            answer["listMemberMail"] = nullptr;
        // The nickname is cut in the dumped text, not in the Json value, because dump() throws on
        // invalid UTF-8. dump() leaves Hangul unescaped, so the quoted nickname can be found byte
        // for byte.
        std::string text = answer.dump();
        if (answer.contains("memberData") && answer["memberData"].is_object()) {
            const std::string nick = answer["memberData"].value("nickname", "");
            const std::string quoted = "\"nickname\":\"" + nick + "\"";
            if (nick.size() >= 3)
                if (size_t at = text.find(quoted); at != std::string::npos)
                    text.replace(at, quoted.size(), "\"nickname\":\"" + nick.substr(0, nick.size() - 1) + "\"");
        }
        // The mark goes in before encryption, so the client meets it only after decrypting.
        return *hero::Cipher::EncryptToBase64(KEY, "\xEF\xBB\xBF" + text);
    }

    int upstream_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

std::vector<Json> Play(const std::string& hero, const fs::path& root, int port, const std::string& script) {
    const std::string scriptFile = (root / "script.json").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(scriptFile) << script;
    hero::test::HeadlessRun run;
    run.program = hero;
    run.args = {"--headless", "--script", scriptFile, "--data-dir", (root / "client").string(), "--game-url",
                "http://127.0.0.1:" + std::to_string(port) + "/protocol.api", "--seed", "5", "--log-level", "error"};
    hero::test::Session session = hero::test::RunHeadless(run);
    EXPECT_EQ(session.status, 0);
    return session.events;
}

TEST(HostileServerEndToEnd, RedirectedMarkedAnswersWithNullsAndACutNicknameStillLetThePlayerIn) {
    const std::string hero = std::string(HERO_BINARY_DIR) + "/hero";
    if (!fs::exists(hero))
        GTEST_SKIP() << "the hero program is not built";
    const fs::path root = hero::test::FreshTestFolder("hero_e2e_hostile");

    heroserver::GameServerOptions options;
    options.dataDir = (root / "server").string();
    options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
    options.randomSeed = 3;
    heroserver::GameServer server;
    std::string error;
    ASSERT_TRUE(server.Start(options, &error)) << error;
    HostileProxy proxy(server.Port());

    const std::string wait = R"({"wait_frames": )" + std::to_string(NET) + "}";
    std::vector<Json> events =
        Play(hero, root, proxy.port(),
             "[" + wait + R"(, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, )" + wait +
                 R"(, {"tap_node": "PopupOkButton"}, )" + wait +
                 R"(, {"tap_node": "InputNickname"}, {"type": "용사킴"}, {"tap_node": "BtnInputNickname"}, )" + wait +
                 R"(, {"snapshot": true}])");

    std::vector<std::string> answered;
    for (const Json& e : events) {
        EXPECT_NE(e.value("event", ""), "request_failed") << e.dump();
        if (e.value("event", "") == "answer") {
            answered.push_back(e.value("protocol", ""));
            EXPECT_EQ(e.value("result", -1), 1) << e.dump();
        }
    }
    // Comparing the whole list also rules out repeated or extra answers.
    EXPECT_EQ(answered, (std::vector<std::string>{"protocolDBR", "protocolLogin", "protocolMemberDataNicknameGenderU"}));
    Json snapshot;
    for (const Json& e : events)
        if (e.value("event", "") == "snapshot")
            snapshot = e;
    EXPECT_EQ(snapshot.value("scene", ""), "TutorialScene");
    const Json labels = snapshot.value("labels", Json::array());
    // The typed name is three syllables of three bytes, 9 in all; the proxy drops the last byte,
    // and each of the two bytes left of the third syllable shows as one U+FFFD.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "용사\uFFFD\uFFFD"), labels.end()) << labels.dump();
    if (::testing::Test::HasFailure())
        for (const Json& e : events)
            std::printf("  %s\n", e.dump().c_str());

    server.Stop();
    fs::remove_all(root);
}

} // namespace
