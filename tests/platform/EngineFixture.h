/*
 * Resets the process-wide engine state around each test, then points the engine at a headless
 * backend and a private data folder. Tests queue input on the backend and advance time themselves
 * through Frames.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/process/ProcessState.h"

namespace hero::test {

// A fresh engine on the headless backend for every test, with a private data folder.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::Reset();
        dataDir = std::filesystem::temp_directory_path() /
                  ("hero_engine_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Application::SetPersistentDataPath(dataDir.string());
        // The engine is handed a pointer to a fixture member, so no frame may be stepped once the
        // fixture is gone.
        Engine::Get().SetBackend(&backend);
    }
    void TearDown() override {
        ProcessState::Reset();
        std::filesystem::remove_all(dataDir);
    }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Step(dt);
    }

    HeadlessBackend backend;
    std::filesystem::path dataDir;
};

} // namespace hero::test
