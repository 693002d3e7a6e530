/*
 * Starts a game server inside this process when the settings name none, then writes its address
 * into the same settings, where code that reads them finds it like a remote one. The server lives
 * until Stop or destruction.
 */
#include "app/EmbeddedServer.h"

#include "platform/log/Log.h"
#include "platform/settings/AppSettings.h"
#include "server/game/GameServer.h"

namespace hero {

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() { Stop(); }

// True also covers the case where nothing was started because an endpoint was configured;
// IsRunning tells the two apart.
bool EmbeddedServer::StartIfNeeded(const std::string& dataDir, std::string& error) {
    AppSettings& settings = AppSettings::Instance();
    // Either endpoint given names a game server elsewhere.
    if (!settings.Get(AppSettings::GAME_URL).empty() || !settings.Get(AppSettings::GAME_TEST_URL).empty())
        return true;
    bool wantBattle = settings.Get(AppSettings::BATTLE_ADDR).empty();

    heroserver::GameServerOptions options;
    options.dataDir = dataDir + "/server";
    options.port = 0;
    options.cryptoKey = settings.Get(AppSettings::CRYPTO_KEY, AppSettings::DEFAULT_CRYPTO_KEY);
    // A configured battle address is kept: the server then gets -1 here, and the setting is not
    // overwritten below.
    options.battlePort = wantBattle ? 0 : -1;
    server = std::make_unique<heroserver::GameServer>();
    std::string why;
    if (!server->Start(options, &why)) {
        // Dropping the failed server keeps IsRunning false and leaves Stop nothing to do.
        server.reset();
        error = "the local game server did not start: " + why;
        return false;
    }
    // Written only after a successful start, because the URL and ports are read back from the
    // running server.
    settings.Set(AppSettings::GAME_URL, server->ProtocolUrl());
    if (wantBattle && server->BattlePort() > 0)
        settings.Set(AppSettings::BATTLE_ADDR, "127.0.0.1:" + std::to_string(server->BattlePort()));
    Log::Info("local game server on port " + std::to_string(server->Port()) +
              (server->BattlePort() > 0 ? ", battle server on port " + std::to_string(server->BattlePort()) : ""));
    return true;
}

bool EmbeddedServer::IsRunning() const { return server && server->IsRunning(); }

void EmbeddedServer::Stop() {
    if (server) {
        server->Stop();
        server.reset();
    }
}

} // namespace hero
