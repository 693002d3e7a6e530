#pragma once
#include <memory>
#include <string>

namespace heroserver {
class GameServer;
}

namespace hero {

// The local stand-in game and battle servers, started in-process when no game endpoint is
// configured, so the game plays on a fresh machine. Their data lives under the client's data
// folder ("server/"), so accounts survive restarts like a real server's would.
class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();

    // Starts the servers when the settings name no game endpoint, then points the settings at
    // them (and at the battle server when no battle address is set). True when nothing was
    // needed or both came up; false with a message otherwise.
    bool StartIfNeeded(const std::string& dataDir, std::string& error);
    bool IsRunning() const;
    void Stop();

private:
    std::unique_ptr<heroserver::GameServer> server;
};

} // namespace hero
