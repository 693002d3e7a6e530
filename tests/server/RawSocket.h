#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace heroserver::test {

// A blocking loopback socket from a chosen source address (127.0.0.x are all this machine, so
// each stands for another peer).
class RawSocket {
public:
    RawSocket() = default;
    RawSocket(const RawSocket&) = delete;
    RawSocket(RawSocket&& o) noexcept : fd_(o.fd_), held_(std::move(o.held_)) { o.fd_ = -1; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        if (this != &o) {
            Close();
            fd_ = o.fd_;
            held_ = std::move(o.held_);
            o.fd_ = -1;
        }
        return *this;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Open, with nothing from the peer waiting (an answer or a close both end a held connection).
    bool Alive() const {
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    bool Connect(int port, const char* from = "127.0.0.1", int timeoutMs = 5000) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &src.sin_addr);
        // The port is left to connect(), where it need only be unique towards this peer: bound
        // here, each socket would hold a port no other connect() on the machine may use until its
        // TIME_WAIT ends, and the floods below would leave every other test without one.
        const int noPort = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &noPort, sizeof noPort);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) return false;
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0;
    }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendBytes(const std::vector<std::uint8_t>& bytes) {
        return Send(std::string(bytes.begin(), bytes.end()));
    }
    // Everything until the peer closes or the receive time-out; nullopt on the time-out.
    std::optional<std::string> ReadToEnd() {
        std::string all = std::move(held_);
        held_.clear();
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) return all;
            if (n < 0) return (errno == ECONNRESET) ? std::optional<std::string>(all) : std::nullopt;
            all.append(buf, static_cast<std::size_t>(n));
        }
    }
    // One HTTP answer (head and a body of its Content-Length); nullopt on a close or time-out
    // before it is whole. Bytes past it stay for the next call.
    std::optional<std::string> ReadAnswer() {
        for (;;) {
            std::size_t headEnd = held_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t length = 0;
                std::size_t at = held_.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) length = std::strtoull(held_.c_str() + at + 16, nullptr, 10);
                const std::size_t whole = headEnd + 4 + length;
                if (held_.size() >= whole) {
                    std::string answer = held_.substr(0, whole);
                    held_.erase(0, whole);
                    return answer;
                }
            }
            char buf[16384];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            held_.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool ReadExact(std::uint8_t* out, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(fd_, out + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        // Marks the descriptor as gone, so the destructor or a second Close does not close the
        // same number again.
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string held_;
};

} // namespace heroserver::test
