/*
 * Plays one end of a battle connection with blocking sockets and builds server packets byte by
 * byte. Connect or Listen followed by Accept sets the one connection, which Send and the read
 * methods then share. Reads go through poll first, so a missing packet ends in a time-out and not
 * a hang. The builders put every body through Header, whose length field is the one ReadPacket
 * frames by.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/bytes/ByteStream.h"

namespace herotest {

namespace {

// A hang-up or error also makes poll return above 0, so a closed connection counts as readable and
// the recv that follows reports it. A negative descriptor is ignored by poll and simply times out.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// Port and address go in network byte order.
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

LoopbackPeer::~LoopbackPeer() {
    CloseConnection();
    CloseListener();
}

// Returns false if the port cannot be bound. Call CloseListener before listening again, because
// the descriptor is overwritten.
bool LoopbackPeer::Listen(int wanted) {
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(wanted);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd, 8) != 0)
        return false;
    // With port 0 the system chooses, so the real number is read back from the socket for Port().
    socklen_t len = sizeof a;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return true;
}

// Only looks: the connection stays queued for a later Accept.
bool LoopbackPeer::HasPendingConnection(int timeoutMs) { return WaitReadable(listenFd, timeoutMs); }

bool LoopbackPeer::Accept(int timeoutMs) {
    if (!WaitReadable(listenFd, timeoutMs))
        return false;
    // The old connection is closed only once a new one is waiting, so an Accept that times out
    // leaves it usable.
    CloseConnection();
    fd = ::accept(listenFd, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd >= 0;
}

// Use it on a fresh peer or after CloseConnection. TCP_NODELAY sends small packets at once instead
// of holding them back to be merged.
bool LoopbackPeer::Connect(int p) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(p);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool LoopbackPeer::Send(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, so the loop continues from what was accepted.
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // would end the test process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The time-out applies to each wait for data, not to the whole read. After a failure the bytes
// already read are gone, so the stream is no longer aligned to packets.
bool LoopbackPeer::ReadExact(std::uint8_t* out, size_t n, int timeoutMs) {
    size_t done = 0;
    while (done < n) {
        if (!WaitReadable(fd, timeoutMs))
            return false;
        ssize_t r = ::recv(fd, out + done, n - done, 0);
        if (r <= 0)
            return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

std::optional<Bytes> LoopbackPeer::ReadPacket(int timeoutMs) {
    Bytes header(4);
    if (fd < 0 || !ReadExact(header.data(), 4, timeoutMs))
        return std::nullopt;
    // The length includes the header: 4 means an empty body, for which the second read succeeds at
    // once. Values from 0x8000 up turn negative and are rejected with the short ones.
    int16_t length = static_cast<int16_t>(header[2] | (header[3] << 8));
    if (length < 4)
        return std::nullopt;
    Bytes packet = header;
    packet.resize(static_cast<size_t>(length));
    if (!ReadExact(packet.data() + 4, packet.size() - 4, timeoutMs))
        return std::nullopt;
    return packet;
}

// Skipped packets are lost, so ask for protocols in the order they are sent. The time-out restarts
// with each packet, and steady heartbeats can stretch the wait beyond it.
std::optional<Bytes> LoopbackPeer::ReadUntil(int16_t protocol, int timeoutMs) {
    for (;;) {
        auto p = ReadPacket(timeoutMs);
        if (!p)
            return std::nullopt;
        if (static_cast<int16_t>((*p)[0] | ((*p)[1] << 8)) == protocol)
            return p;
    }
}

// Throws away whatever is still arriving until the end of the stream. A reset connection, where
// recv returns -1, counts as closed too.
bool LoopbackPeer::WaitClosed(int timeoutMs) {
    std::uint8_t buf[512];
    for (;;) {
        if (!WaitReadable(fd, timeoutMs))
            return false;
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            return true;
    }
}

void LoopbackPeer::CloseConnection() {
    if (fd >= 0)
        ::close(fd);
    // The -1 makes a second close harmless and lets ReadPacket fail at once.
    fd = -1;
}

void LoopbackPeer::CloseListener() {
    if (listenFd >= 0)
        ::close(listenFd);
    listenFd = -1;
}

// An 8-byte body gives length 12. The length is a signed 16-bit number, so a body can have at most
// 32763 bytes.
Bytes S2C::Header(int16_t protocol, const Bytes& body) {
    hero::ByteWriter w;
    w.Short(protocol).Short(static_cast<int16_t>(4 + body.size())).Raw(body.data(), body.size());
    return w.Take();
}

Bytes S2C::Login() { return Header(2001, {}); }
Bytes S2C::Heartbeat() { return Header(1, {}); }

Bytes S2C::Text(int16_t protocol, const std::string& text) {
    hero::ByteWriter w;
    w.String(text);
    return Header(protocol, w.Data());
}

Bytes S2C::Ready(int64_t time) {
    hero::ByteWriter w;
    w.Long(time);
    return Header(2002, w.Data());
}

Bytes S2C::Start(int64_t endTime, int64_t hp) {
    hero::ByteWriter w;
    w.Long(endTime).Long(hp);
    return Header(2004, w.Data());
}

// The seven numbers from 11 to 17 all differ, so a decoder that swaps two fields is found out. The
// result has no header; it goes into RoomIn or UserIn.
Bytes S2C::PlayerRecord(int64_t uid, const std::string& nick, int track, int fireType) {
    hero::ByteWriter w;
    w.Long(uid).String(nick).Int(11).Int(12).Int(13).Int(14).Int(15).Int(16).Int(17).Int(4).Int(fireType).Int(track);
    return w.Take();
}

Bytes S2C::RoomIn(int64_t readyEnd, int track, int64_t monster, int bg, const std::vector<Bytes>& records) {
    hero::ByteWriter w;
    // The record count comes before the records, which follow one another with nothing between
    // them.
    w.Long(77).Long(readyEnd).Int(track).Long(monster).Int(bg).Int(static_cast<int32_t>(records.size()));
    for (const auto& r : records)
        w.Raw(r.data(), r.size());
    return Header(2020, w.Data());
}

Bytes S2C::UserIn(const Bytes& record) { return Header(2021, record); }

// Fits any packet whose body is a single Long, which is why MonsterHp uses it for hit points.
Bytes S2C::Uid(int16_t protocol, int64_t uid) {
    hero::ByteWriter w;
    w.Long(uid);
    return Header(protocol, w.Data());
}

Bytes S2C::Attack(int64_t uid, int64_t damage) {
    hero::ByteWriter w;
    // The fixed 5 fills the Long between uid and damage, which puts the damage at offset 20.
    w.Long(uid).Long(5).Long(damage);
    return Header(2024, w.Data());
}

Bytes S2C::AttackReady(int64_t uid, int32_t count) {
    hero::ByteWriter w;
    w.Long(uid).Long(5).Int(count);
    return Header(2023, w.Data());
}

Bytes S2C::SuperPower(int64_t uid, int64_t time) {
    hero::ByteWriter w;
    w.Long(uid).Long(time);
    return Header(2025, w.Data());
}

Bytes S2C::MonsterHp(int64_t hp) { return Uid(2026, hp); }

Bytes S2C::GameOver(int quest, const std::vector<Result>& results) {
    hero::ByteWriter w;
    w.Int(quest).Int(static_cast<int32_t>(results.size()));
    // Each result takes 40 bytes, so a packet with one result is 4 + 8 + 40 = 52 bytes long.
    for (const auto& r : results)
        w.Long(r.uid).Int(r.rank).Long(r.point).Int(r.box).Int(r.taken).Long(r.gold).Int(r.rankPoint);
    return Header(2009, w.Data());
}

// Joins whole packets in order into one run of bytes, with nothing added between them.
Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace herotest
