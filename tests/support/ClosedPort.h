#pragma once
// A loopback port held for the test where nothing listens: connecting to it is refused at once.
// A port found free and let go can be taken by any other program on the machine before the test
// uses it (a parallel test's server, a client's outgoing connection); a bound socket that never
// listens keeps it ours and refusing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace hero::test {

class ClosedPort {
public:
    // `port` 0 takes any free one; another takes that one back (a server just stopped on it,
    // whose connections may linger).
    explicit ClosedPort(int port = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            Release();
            return;
        }
        port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() { Release(); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // The port, or 0 when it could not be held.
    int Port() const { return port_; }
    // Lets the port go, for a server to listen on it next.
    void Release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace hero::test
