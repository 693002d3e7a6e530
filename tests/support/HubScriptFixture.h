#pragma once
// The hub as a player runs it, for the end-to-end tests: a real hero-server on loopback that made
// the test's device an account past the tutorial (its developer set-up), and the built
// `hero --headless --script` logging in as a guest and playing the test's steps. The client's data
// folder is kept between runs; the scratch folder is kept when the test failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server/game/GameServer.h"
#include "tests/support/HeadlessRun.h"

namespace hero::test {

class HubScriptFixture : public ::testing::Test {
protected:
    // Frames a step waits for an answer over loopback.
    static constexpr int NET = 20000;

    // `folder` names the scratch folder; `device` is the account's device.
    HubScriptFixture(std::string folder, std::string device) : folder_(std::move(folder)), device(std::move(device)) {}

    void SetUp() override {
        hero = std::string(HERO_BINARY_DIR) + "/hero";
        if (!std::filesystem::exists(hero))
            GTEST_SKIP() << "the hero program is not built";
        root = FreshTestFolder(folder_);
        options.dataDir = (root / "server").string();
        options.tablesDir = std::string(HERO_SOURCE_DIR) + "/server/data";
        options.randomSeed = 3;
        options.devRequests = true;
        options.devAccounts = {{device, "용사"}};
        Configure(options);
        std::string error;
        ASSERT_TRUE(server.Start(options, &error)) << error;
    }
    void TearDown() override {
        server.Stop();
        if (!HasFailure())
            std::filesystem::remove_all(root);
    }
    // A test's own server options, on top of the ones above.
    virtual void Configure(heroserver::GameServerOptions&) {}

    // One session from a fresh process: the login, then `steps` (a JSON list's items).
    Session Play(const std::string& steps) {
        const std::string scriptFile = (root / ("script" + std::to_string(++runs) + ".json")).string();
        std::ofstream(scriptFile) << "[" << LoginSteps() << "," << steps << "]";
        HeadlessRun run;
        run.program = hero;
        run.args = {"--headless", "--script", scriptFile, "--data-dir", (root / "client").string(), "--game-url",
                    "http://127.0.0.1:" + std::to_string(server.Port()), "--signin-outcome", "fail", "--device-id",
                    device, "--seed", "5", "--mute", "--log-level", "warn"};
        run.printWidth = printWidth;
        return RunHeadless(run);
    }
    static std::string Net() { return R"({"wait_frames": )" + std::to_string(NET) + "}"; }
    // Title, touch, the guest offer accepted (the platform sign-in is told to fail, so the
    // developer account of the device is the one): the account lands in the hub (and a snapshot of it
    // is taken when `snapshotAfterLogin`).
    std::string LoginSteps() const {
        return Net() + R"(, {"wait_seconds": 4}, {"tap_node": "TitleBase"}, )" + Net() +
               R"(, {"tap_node": "PopupOkButton"}, )" + Net() + R"(, {"wait_seconds": 3})" +
               (snapshotAfterLogin ? R"(, {"snapshot": true})" : "");
    }

    std::string folder_;
    std::string device;
    std::string hero;
    std::filesystem::path root;
    heroserver::GameServerOptions options;
    heroserver::GameServer server;
    bool snapshotAfterLogin = false;
    size_t printWidth = 0;
    int runs = 0;
};

} // namespace hero::test
