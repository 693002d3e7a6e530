#pragma once
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/crypto/Cipher.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RunnerEvents.h"
#include "platform/engine/Time.h"
#include "platform/json/Json.h"
#include "platform/process/ProcessState.h"
#include "platform/settings/AppSettings.h"
#include "protocol/AnswerSections.h"
#include "protocol/NetworkHandler.h"
#include "protocol/NetworkManager.h"
#include "tests/support/RequestOutcome.h"

namespace hero::test {

inline const std::string KEY = AppSettings::DEFAULT_CRYPTO_KEY;

inline std::string Encrypt(const std::string& plain) { return *Cipher::EncryptToBase64(KEY, plain); }

// A real HTTP server on loopback that plays the game server: it records every request body and
// answers with whatever the test's responder returns.
class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        // Hold the request until Release() (or the server stops).
        bool hold = false;
        // Sent as the Location header (a redirect when the status is 3xx).
        std::string location;
    };
    struct Seen {
        std::string path;
        std::string body;
        std::string contentType;
    };
    using Responder = std::function<Reply(const Seen&)>;

    LoopbackServer() {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Seen seen{req.path, req.body, req.get_header_value("Content-Type")};
            Responder responder;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
                responder = responder_;
            }
            Reply reply = responder ? responder(seen) : Reply{};
            if (reply.hold) {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [this] { return released_ || stopping_; });
            }
            res.status = reply.status;
            if (!reply.location.empty())
                res.set_header("Location", reply.location);
            res.set_content(reply.body, "text/plain");
        };
        server_.Post("/protocol.api", handle);
        server_.Post("/protocolTest.api", handle);
        server_.Post("/other", handle);
        // One request per connection, so stopping never waits on an idle kept-alive socket.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // A new responder also re-arms holding.
    void SetResponder(Responder r) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(r);
        released_ = false;
    }
    // Every request answers with this body (status 200).
    void AnswerWith(std::string body, int status = 200) {
        SetResponder([body, status](const Seen&) { return Reply{status, body, false, {}}; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    Responder responder_;
    std::vector<Seen> seen_;
    bool released_ = false;
    bool stopping_ = false;
};

// A fresh engine (headless), settings pointing at a loopback server, a fresh NetworkManager.
class ProtocolFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        dataDir = std::filesystem::temp_directory_path() /
                  ("hero_proto_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Application::SetPersistentDataPath(dataDir.string());
        Engine::Get().SetBackend(&backend);
        Device::SetDeviceIdOverride("test-device-1");
        AppSettings::Instance().Set(AppSettings::DATA_DIR, dataDir.string());
        AppSettings::Instance().Set(NetworkManager::SETTING_GAME_URL, server.Base() + "/protocol.api");
        RunnerEvents::SetSink([this](const RunnerEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        RunnerEvents::SetSink(nullptr);
        ProcessState::Reset();
        std::filesystem::remove_all(dataDir);
    }

    NetworkManager& net() { return NetworkManager::Instance(); }

    // Steps frames (with a little real time between them so the server thread can answer) until
    // `done` holds; false when it never did within a few seconds of real time.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.f / 60.f) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Engine::Get().Step(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) {
            Engine::Get().Step(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Why the last failed request failed, as reported to the runner (the fail handler itself
    // gets the body that came back, often empty).
    std::string LastFailure() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->type != "request_failed")
                continue;
            for (const auto& [key, value] : it->fields)
                if (key == "error")
                    return std::get<std::string>(value);
        }
        return {};
    }

    LoopbackServer server;
    HeadlessBackend backend;
    std::filesystem::path dataDir;
    std::vector<RunnerEvent> events;
};

} // namespace hero::test
