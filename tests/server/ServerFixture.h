#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/json/Json.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/AnswerSections.h"
#include "protocol/NetworkManager.h"
#include "server/game/GameServer.h"
#include "protocol/GameData.h"
#include "tests/support/RequestOutcome.h"

namespace heroserver::test {

using hero::JsonValue;
using hero::NetworkManager;
using hero::test::Outcome;

inline const std::string DEVICE = "server-test-device";
inline const std::string TABLES = std::string(HERO_SOURCE_DIR) + "/server/data";

#define HANDLERS o.Success(), o.Error(), o.Fail()

// A real hero-server game server on loopback, and the client's own protocol layer, tables and
// collections talking to it through a headless engine.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hero::ProcessState::Reset();
        root = std::filesystem::temp_directory_path() /
               ("hero_server_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "client");
        hero::Application::SetPersistentDataPath((root / "client").string());
        hero::Engine::Get().SetBackend(&backend);
        hero::Device::SetDeviceIdOverride(DEVICE);
        hero::AppSettings::Instance().Set(hero::AppSettings::DATA_DIR, (root / "client").string());
        hero::InstallGameData();
        options.dataDir = (root / "server").string();
        options.tablesDir = TABLES;
        options.randomSeed = 7;
        StartServer();
    }
    void TearDown() override {
        if (server) server->Stop();
        server.reset();
        hero::ProcessState::Reset();
        std::filesystem::remove_all(root);
    }

    void StartServer() {
        server = std::make_unique<GameServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, &error)) << error;
        net().SetServerBase("http://127.0.0.1:" + std::to_string(server->Port()));
    }
    // A stop and a new start on the same data folder (a new port).
    void RestartServer() {
        server->Stop();
        server.reset();
        StartServer();
    }

    NetworkManager& net() { return NetworkManager::Instance(); }

    bool StepUntil(const std::function<bool()>& done, float dt = 1.f / 60.f, int seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            hero::Engine::Get().Step(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Sends one request through the client and steps frames until a handler ran.
    Outcome Call(const std::function<void(NetworkManager&, Outcome&)>& send) {
        Outcome o;
        send(net(), o);
        EXPECT_TRUE(StepUntil([&] { return o.calls() > 0; })) << "no handler ran";
        return o;
    }
    // The call must succeed; its answer is returned.
    JsonValue Ok(const std::function<void(NetworkManager&, Outcome&)>& send) {
        Outcome o = Call(send);
        EXPECT_EQ(o.successes, 1) << "error " << o.code << " " << o.message;
        return o.answer ? *o.answer : JsonValue();
    }

    // Guest login (a fresh account the first time), then the nickname, so the account is past
    // the nickname window.
    void LoginAndName(const std::string& nickname = "테스트히어로") {
        Ok([](NetworkManager& n, Outcome& o) { n.Login(NetworkManager::ACCOUNT_TYPE_DEVICE, DEVICE, HANDLERS); });
        Ok([&](NetworkManager& n, Outcome& o) { n.RequestSetGender(nickname, 0, -1, -1, HANDLERS); });
    }

    hero::HeadlessBackend backend;
    std::filesystem::path root;
    GameServerOptions options;
    std::unique_ptr<GameServer> server;
};

} // namespace heroserver::test
