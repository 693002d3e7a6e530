/*
 * Carries bytes between client sockets and the battle rooms. An accepted socket becomes a Client
 * that is greeted and then read; OnRead cuts its bytes into packets, and HandlePacket binds the
 * connection to a member at LOGIN and afterwards accepts only packets naming that member. Attacks
 * change the room the client sits in, while replies and broadcasts leave through one send queue
 * per client. The handlers run on the single thread made in Start and share the client, member and
 * room lists without locks, so the public methods reach them through Run. Close undoes what Accept
 * and OnLogin registered.
 */
#include "server/battle/BattleServerImpl.h"

#include "platform/log/Log.h"

namespace heroserver {

using namespace battle;

// ---- connections ----

void BattleServer::Impl::Accept() {
    // One accept is outstanding at a time, so each path through this handler must arm the next
    // one, directly or through the pause timer. The exception is a closed acceptor or an aborted
    // wait, which ends the chain.
    acceptor->async_accept([this](const asio::error_code& ec, tcp::socket sock) {
        if (!acceptor || !acceptor->is_open() || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors, most likely: accepting again at once would spin a core.
            ++stats.acceptFailures;
            log.Write(hero::LogLevel::Warn, "accept failed", "battle server: accepting failed (" + ec.message() + ")");
            // The pause doubles with each failure in a row: 10, 20, 40 and so on up to 640, then
            // 1000 ms. A successful accept sets it back to 0.
            acceptPauseMs = std::min(std::max(acceptPauseMs * 2, 10), 1000);
            acceptPause.expires_after(std::chrono::milliseconds(acceptPauseMs));
            acceptPause.async_wait([this](const asio::error_code& waitEc) {
                if (!waitEc)
                    Accept();
            });
            return;
        }
        acceptPauseMs = 0;
        asio::error_code peerEc;
        const tcp::endpoint remote = sock.remote_endpoint(peerEc);
        // The peer may be gone before its address can be read. Without an address it cannot be
        // counted per peer, so the socket is dropped as the handler ends.
        if (peerEc) {
            Accept();
            return;
        }
        std::string peer = remote.address().to_string();
        if (!MakeRoom(peer)) {
            ++stats.refusedConnections;
            asio::error_code ignored;
            sock.close(ignored);
            Accept();
            return;
        }
        auto c = std::make_shared<Client>(std::move(sock), nextClientId++, peer);
        asio::error_code ignored;
        c->sock.set_option(tcp::no_delay(true), ignored);
        // The client map and the per-peer count grow together here and shrink together in Close;
        // MakeRoom relies on both being in step.
        clients[c->id] = c;
        ++connectionsOf[peer];
        Send(c, Packet(PACKET_S2C_PROTOCOL_LOGIN).Done());
        StartRead(c);
        Accept();
    });
}

// Tells whether one more connection from this peer may be registered, closing an older one if that
// is what it takes. Logged-in clients are not displaced. A peer at its own limit can only push out
// its own connections: with a limit of 3 and three open, one of them not logged in, that one goes,
// and if all three are logged in the newcomer is refused.
bool BattleServer::Impl::MakeRoom(const std::string& peer) {
    const auto mine = connectionsOf.find(peer);
    const bool peerFull = mine != connectionsOf.end() && mine->second >= opt.maxConnectionsPerPeer;
    if (!peerFull && static_cast<int>(clients.size()) < opt.maxConnections)
        return true;
    std::shared_ptr<Client> oldest;
    for (const auto& [id, c] : clients)
        if (!c->loggedIn && (!peerFull || c->peer == peer) && (!oldest || c->connectedAt < oldest->connectedAt))
            oldest = c;
    if (!oldest)
        return false;
    ++stats.displacedConnections;
    Close(oldest, "made room");
    return true;
}

// The handler holds the shared pointer, so the client and its read buffer outlive the pending read
// even if Close has taken it off the map. An exception from a packet handler costs this connection
// only and does not reach the thread's run loop.
void BattleServer::Impl::StartRead(const std::shared_ptr<Client>& c) {
    c->sock.async_read_some(asio::buffer(c->readBuf), [this, c](const asio::error_code& ec, size_t n) {
        try {
            OnRead(c, ec, n);
        } catch (const std::exception& e) {
            log.Write(hero::LogLevel::Error, "handler failed", std::string("battle server: ") + e.what());
            Close(c, "handler failed");
        }
    });
}

// TCP keeps no packet borders, so new bytes join those left from the last read. Whole packets are
// handled in order and an unfinished tail waits for more.
void BattleServer::Impl::OnRead(const std::shared_ptr<Client>& c, const asio::error_code& ec, size_t n) {
    if (c->closed)
        return;
    if (ec || n == 0) {
        Close(c, "connection ended");
        return;
    }
    c->pending.insert(c->pending.end(), c->readBuf.begin(), c->readBuf.begin() + static_cast<long>(n));
    size_t offset = 0;
    // This pointer stays valid only while pending is not resized, which is why handled bytes are
    // erased after the loop and not inside it.
    const std::uint8_t* d = c->pending.data();
    while (c->pending.size() - offset >= 4) {
        // Both header fields are little-endian, so bytes 2C 01 read as 300. The length counts the
        // 4 header bytes too, and a value of 0x8000 or more turns negative and fails the check
        // below.
        std::int16_t protocol = static_cast<std::int16_t>(d[offset] | (d[offset + 1] << 8));
        std::int16_t length = static_cast<std::int16_t>(d[offset + 2] | (d[offset + 3] << 8));
        // A length of 0 would leave the offset where it is and loop forever. Once a length is
        // wrong there is no telling where the next packet starts, so the connection is ended.
        if (length < 4 || length > MAX_CLIENT_PACKET) {
            ++stats.malformedPackets;
            log.Write(hero::LogLevel::Warn, "unframable header", "battle server: unframable header " + std::to_string(protocol) + " / " +
                            std::to_string(length) + " from client " + std::to_string(c->id));
            Close(c, "unframable header");
            return;
        }
        if (c->pending.size() - offset < static_cast<size_t>(length))
            break;
        if (!HandlePacket(c, d + offset, static_cast<size_t>(length)))
            return; // the connection was closed
        offset += static_cast<size_t>(length);
    }
    // The buffer holds at most one small unfinished packet, so erasing its front stays cheap.
    c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<long>(offset));
    // A client that is only waiting for its refusal to go out is not read again.
    if (!c->closed && !c->closing)
        StartRead(c);
}

// Packets leave in the order they are queued. A write is started only when none is running,
// because two async_write operations on one socket could mix their bytes. The buffer is shared, so
// a broadcast queues the same bytes for many clients.
void BattleServer::Impl::Send(const std::shared_ptr<Client>& c, std::shared_ptr<const Bytes> data) {
    if (c->closed || c->closing)
        return;
    c->sendQueue.push_back(std::move(data));
    if (!c->writing)
        WriteNext(c);
}

void BattleServer::Impl::WriteNext(const std::shared_ptr<Client>& c) {
    c->writing = true;
    auto data = c->sendQueue.front();
    // Capturing data keeps the bytes alive until the write has ended, whatever happens to the
    // queue meanwhile.
    asio::async_write(c->sock, asio::buffer(*data), [this, c, data](const asio::error_code& ec, size_t) {
        c->writing = false;
        if (c->closed)
            return;
        if (ec) {
            Close(c, "send failed");
            return;
        }
        // The packet in flight stays at the front until it is fully written, so an empty queue
        // really means that everything has gone out.
        c->sendQueue.pop_front();
        if (!c->sendQueue.empty())
            WriteNext(c);
        else if (c->closing)
            Close(c, "refused");
    });
}

// Ends the connection once the queue is written. The farewell packet must be queued before this
// call, since Send drops whatever comes after closing is set. If a write is running, WriteNext
// does the closing when the queue runs empty.
void BattleServer::Impl::CloseAfterFlush(const std::shared_ptr<Client>& c) {
    if (c->closed)
        return;
    c->closing = true;
    if (!c->writing && c->sendQueue.empty())
        Close(c, "refused");
}

// Repeated calls do nothing, because closed is set before any other step. Queued packets are not
// flushed; use CloseAfterFlush for that.
void BattleServer::Impl::Close(const std::shared_ptr<Client>& ref, const char* why) {
    // A copy: `ref` may be the very map entry erased below.
    std::shared_ptr<Client> c = ref;
    if (c->closed)
        return;
    c->closed = true;
    asio::error_code ignored;
    c->sock.shutdown(tcp::socket::shutdown_both, ignored);
    c->sock.close(ignored);
    clients.erase(c->id);
    // Dropping the entry at zero keeps the map from growing with each address that ever connected.
    if (auto it = connectionsOf.find(c->peer); it != connectionsOf.end() && --it->second <= 0)
        connectionsOf.erase(it);
    if (c->loggedIn) {
        // The entry goes only if it points to this very client, so another connection of the same
        // member would keep its own.
        auto it = members.find(c->memberUID);
        if (it != members.end() && it->second == c)
            members.erase(it);
        log.Write(hero::LogLevel::Info, "member left", "battle server: member " + std::to_string(c->memberUID) + " left (" + why + ")");
    }
    Leave(c);
}

void BattleServer::Impl::Heartbeat() {
    log.Flush();
    auto now = Clock::now();
    // Close erases from the client map, so the loop below walks a copy.
    std::vector<std::shared_ptr<Client>> all;
    for (auto& [id, c] : clients)
        all.push_back(c);
    for (auto& c : all) {
        // Unknown protocols, short packets and packets for another member do not move lastHeard,
        // so they do not keep a connection alive.
        if (Ms(now - c->lastHeard) >= opt.silenceLimitMs) {
            Close(c, "silent");
            continue;
        }
        if (!c->loggedIn && Ms(now - c->connectedAt) >= opt.loginTimeoutMs) {
            Close(c, "no login");
            continue;
        }
        if (!c->silent)
            Send(c, Packet(PACKET_BOTH_PROTOCOL_HEARTBEAT).Done());
    }
    // Counting from the last expiry and not from now keeps the beat from drifting by the time this
    // handler takes.
    heartbeat.expires_at(heartbeat.expiry() + std::chrono::milliseconds(opt.heartbeatMs));
    heartbeat.async_wait([this](const asio::error_code& ec) {
        if (!ec)
            Heartbeat();
    });
}

// ---- packets from a client ----

bool BattleServer::Impl::HandlePacket(const std::shared_ptr<Client>& c, const std::uint8_t* p, size_t n) {
    // Returns false only when the connection was closed, which tells OnRead to stop. Skipped,
    // short and refused packets return true, and the stream goes on with the next one.
    hero::ByteReader r(p, n);
    std::int16_t protocol = r.Short();
    r.Short();
    auto minLength = [&](size_t need) {
        if (n >= need)
            return true;
        ++stats.malformedPackets;
        return false;
    };
    switch (protocol) {
    case PACKET_BOTH_PROTOCOL_HEARTBEAT:
    case PACKET_C2S_PROTOCOL_LOGIN:
    case PACKET_C2S_PROTOCOL_USER_ATTACK_READY:
    case PACKET_C2S_PROTOCOL_USER_ATTACK:
    case PACKET_C2S_PROTOCOL_USER_SUPERPOWER:
        break;
    default:
        return true; // not for us: skipped
    }
    // 4 header bytes and the 8-byte member id, which the accepted packets have in common.
    if (!minLength(12))
        return true;
    std::int64_t uid = r.Long();
    if (protocol == PACKET_C2S_PROTOCOL_LOGIN) {
        // A second LOGIN does not rebind the connection: the same id is ignored, another one is
        // counted as refused.
        if (c->loggedIn) {
            if (uid != c->memberUID)
                ++stats.refusedPackets;
            return true;
        }
        c->lastHeard = Clock::now();
        OnLogin(c, uid);
        return !c->closed;
    }
    // Every other packet speaks for the member bound to this connection, and only for them.
    if (!c->loggedIn || uid != c->memberUID) {
        ++stats.refusedPackets;
        log.Write(hero::LogLevel::Warn, "refused packet", "battle server: refused packet " + std::to_string(protocol) + " for member " +
                        std::to_string(uid) + " on client " + std::to_string(c->id));
        return true;
    }
    c->lastHeard = Clock::now();
    if (protocol == PACKET_BOTH_PROTOCOL_HEARTBEAT)
        return true;

    Room* room = c->room.get();
    // The room is null once GameOver has released the client, so attacks that arrive late are
    // counted as ignored.
    bool inBattle = room && room->phase == Room::Phase::Game;
    switch (protocol) {
    case PACKET_C2S_PROTOCOL_USER_ATTACK_READY: {
        if (!minLength(24))
            return true;
        // These 8 bytes are read only to get past them; the others are sent the server's own time
        // instead.
        r.Long();
        std::int32_t count = r.Int();
        if (!inBattle) {
            ++stats.ignoredAttacks;
            return true;
        }
        Broadcast(*room,
                  Packet(PACKET_S2C_PROTOCOL_USER_ATTACK_READY).Long(uid).Long(NowMs()).Int(std::clamp(count, 0, 5)).Done(),
                  uid);
        return true;
    }
    case PACKET_C2S_PROTOCOL_USER_ATTACK: {
        if (!minLength(28))
            return true;
        r.Long();
        std::int64_t point = r.Long();
        auto now = Clock::now();
        // Leaves the attacks of the last second. Only accepted ones are recorded, so refused
        // attempts do not prolong the limit: at 10 per second the eleventh is ignored until the
        // oldest is a second old.
        while (!c->attackTimes.empty() && now - c->attackTimes.front() >= std::chrono::seconds(1))
            c->attackTimes.pop_front();
        if (!inBattle || point <= 0 || static_cast<int>(c->attackTimes.size()) >= opt.maxAttacksPerSecond) {
            ++stats.ignoredAttacks;
            return true;
        }
        c->attackTimes.push_back(now);
        std::int64_t cap = MaxDamage(c->member);
        // Too high a claim is lowered, not refused: 900 against a cap of 600 counts as 600, and
        // the room is shown that same 600.
        if (point > cap) {
            ++stats.cappedAttacks;
            point = cap;
        }
        // Tracks count from 1 and seats from 0. While the client has a room in battle its track is
        // valid, since Place sets both and Leave clears both.
        Seat& seat = room->seats[static_cast<size_t>(c->track - 1)];
        Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_ATTACK).Long(uid).Long(NowMs()).Long(point).Done(), uid);
        Damage(*room, seat, point);
        return true;
    }
    case PACKET_C2S_PROTOCOL_USER_SUPERPOWER: {
        if (!minLength(20))
            return true;
        std::int64_t time = std::clamp<std::int64_t>(r.Long(), 0, MAX_SUPERPOWER_MS);
        if (!inBattle) {
            ++stats.ignoredAttacks;
            return true;
        }
        Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_SUPERPOWER).Long(uid).Long(time).Done(), uid);
        return true;
    }
    default:
        return true;
    }
}

// Each refusal queues its text first and then closes after the flush. The address check comes
// before the lookup, so an unconfirmed login does not reach the member record.
void BattleServer::Impl::OnLogin(const std::shared_ptr<Client>& c, std::int64_t uid) {
    if (opt.accounts && !opt.accounts->MayLogin(uid, c->peer)) {
        ++stats.refusedLogins;
        log.Write(hero::LogLevel::Warn, "login not confirmed",
                  "battle server: login as member " + std::to_string(uid) + " from " + c->peer +
                      " refused: no recent game request of that member from there");
        Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(TEXT_LOGIN_NOT_CONFIRMED).Done());
        CloseAfterFlush(c);
        return;
    }
    std::optional<BattleMember> m = opt.accounts ? opt.accounts->LookupMember(uid) : std::nullopt;
    if (!m) {
        log.Write(hero::LogLevel::Warn, "unknown member", "battle server: login of unknown member " + std::to_string(uid));
        Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(TEXT_UNKNOWN_MEMBER).Done());
        CloseAfterFlush(c);
        return;
    }
    // The connection already seated wins. The member can log in again once that one is closed, at
    // the latest when Heartbeat finds it silent.
    if (members.count(uid)) {
        log.Write(hero::LogLevel::Warn, "already connected", "battle server: member " + std::to_string(uid) + " is already connected");
        Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(TEXT_ALREADY_IN_BATTLE).Done());
        CloseAfterFlush(c);
        return;
    }
    c->loggedIn = true;
    c->memberUID = uid;
    c->member = *m;
    // The id from the packet is the key of the member map and of the seat comparisons, so the
    // stored copy must carry the same one.
    c->member.memberUID = uid;
    members[uid] = c;
    Place(c);
}

// ---- BattleServer ----

BattleServer::BattleServer() : impl_(std::make_unique<Impl>()) {}

// The thread's handlers hold plain pointers into Impl, so it must be joined before Impl is
// destroyed.
BattleServer::~BattleServer() { Stop(); }

bool BattleServer::Start(int port, const BattleServerOptions& options, std::string* error) {
    if (impl_->running) {
        if (error)
            *error = "already running";
        return false;
    }
    if (!options.accounts) {
        if (error)
            *error = "no account store";
        return false;
    }
    if (!options.payouts.loaded) {
        if (error)
            *error = "no battle payouts (\"battlePayouts\" of the rules file)";
        return false;
    }
    // Each start gets a new Impl with an unstopped io context, empty lists and fresh counters.
    // Until then the figures of the last run can still be read.
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.opt = options;
    // A seed other than 0 makes the draws repeatable; 0 takes one from the system.
    m.rng.seed(options.randomSeed ? options.randomSeed : std::random_device{}());
    try {
        tcp::endpoint ep(asio::ip::make_address(options.host), static_cast<unsigned short>(port));
        m.acceptor.emplace(m.io);
        m.acceptor->open(ep.protocol());
        m.acceptor->set_option(tcp::acceptor::reuse_address(true));
        m.acceptor->bind(ep);
        m.acceptor->listen();
        // With port 0 the system picks a free one, so the real number is read back.
        m.port = m.acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("battle server cannot listen on ") + options.host + ":" + std::to_string(port) + ": " +
                     e.what();
        m.acceptor.reset();
        return false;
    }
    // The guard keeps run() from returning when nothing is pending. The first accept and heartbeat
    // are armed before the thread starts, so nothing else touches Impl yet.
    m.work.emplace(asio::make_work_guard(m.io));
    m.Accept();
    m.heartbeat.expires_after(std::chrono::milliseconds(m.opt.heartbeatMs));
    m.heartbeat.async_wait([&m](const asio::error_code& ec) {
        if (!ec)
            m.Heartbeat();
    });
    m.running = true;
    // An exception that leaves run() is logged and the loop enters it again; a normal return,
    // after Stop, ends the thread.
    m.thread = std::thread([&m] {
        for (;;) {
            try {
                m.io.run();
                return;
            } catch (const std::exception& e) {
                hero::Log::Error(std::string("battle server: ") + e.what());
            }
        }
    });
    hero::Log::Info("battle server listening on " + options.host + ":" + std::to_string(m.port));
    return true;
}

int BattleServer::Port() const { return impl_->running ? impl_->port : 0; }

bool BattleServer::IsRunning() const { return impl_->running; }

void BattleServer::Stop() {
    Impl& m = *impl_;
    if (!m.running)
        return;
    // Sockets, timers and rooms are closed on the thread that uses them. Only then is the io
    // context stopped and the thread joined, as Run needs it still running.
    m.Run([&m] {
        asio::error_code ignored;
        m.acceptor->close(ignored);
        m.acceptPause.cancel();
        m.heartbeat.cancel();
        std::vector<std::shared_ptr<Client>> all;
        for (auto& [id, c] : m.clients)
            all.push_back(c);
        for (auto& c : all)
            m.Close(c, "server stopped");
        // Closing the clients has already closed rooms that lost their last human; this takes the
        // rest, from a copy because CloseRoom erases from the list.
        for (auto& r : std::vector<std::shared_ptr<Room>>(m.rooms))
            m.CloseRoom(r);
        return 0;
    });
    m.work.reset();
    m.io.stop();
    if (m.thread.joinable())
        m.thread.join();
    m.running = false;
}

namespace {
// Runs fn on the battle thread with the member's live client. False means the server is stopped or
// the member is not connected; true means fn ran, not that anything was delivered.
template <class F>
bool WithMember(BattleServer::Impl& m, bool running, std::int64_t uid, F fn) {
    if (!running)
        return false;
    return m.Run([&m, uid, &fn] {
        auto it = m.members.find(uid);
        if (it == m.members.end() || it->second->closed)
            return false;
        // Drop closes the client, which erases the map entry, so fn gets a pointer of its own.
        std::shared_ptr<Client> c = it->second;
        fn(c);
        return true;
    });
}
} // namespace

bool BattleServer::SendError(std::int64_t memberUID, const std::string& text) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, Packet(PACKET_BOTH_PROTOCOL_ERROR).String(text).Done());
    });
}

bool BattleServer::SendMessage(std::int64_t memberUID, const std::string& text) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, Packet(PACKET_BOTH_PROTOCOL_MESSAGE).String(text).Done());
    });
}

// Stops only the heartbeats the server sends to this member; other packets still go out.
bool BattleServer::SetSilent(std::int64_t memberUID, bool silent) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) { c->silent = silent; });
}

// The bytes go out exactly as given, so the caller supplies the header as well.
bool BattleServer::SendRaw(std::int64_t memberUID, const std::vector<std::uint8_t>& bytes) {
    return WithMember(*impl_, impl_->running, memberUID, [&](const std::shared_ptr<Client>& c) {
        impl_->Send(c, std::make_shared<const Bytes>(bytes));
    });
}

bool BattleServer::Drop(std::int64_t memberUID) {
    return WithMember(*impl_, impl_->running, memberUID,
                      [&](const std::shared_ptr<Client>& c) { impl_->Close(c, "dropped on demand"); });
}

BattleServer::Stats BattleServer::GetStats() const {
    Impl& m = *impl_;
    // After Stop the thread is gone and the counters can be read directly, but the live figures
    // below are not filled in.
    if (!m.running)
        return m.stats;
    return m.Run([&m] {
        Stats s = m.stats;
        s.connections = static_cast<int>(m.clients.size());
        s.loggedIn = static_cast<int>(m.members.size());
        s.rooms = static_cast<int>(m.rooms.size());
        s.droppedLogLines = m.log.Dropped();
        return s;
    });
}

} // namespace heroserver
