#pragma once
// Reads a launched program's output line by line with a deadline, for the line it prints once it
// is ready (hero-server prints its ports after it listens). A program that hangs or dies says so
// with what it printed, instead of blocking the test until ctest kills it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace hero::test {

class LineReader {
public:
    explicit LineReader(int fd = -1) : fd_(fd) {}

    // The next line holding `needle` (lines before it are skipped), or nothing at the deadline or
    // the end of the output; then `why` says what was waited for and what came instead.
    std::optional<std::string> WaitFor(const std::string& needle, std::chrono::seconds within, std::string* why) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                seen_ += line + "\n";
                if (line.find(needle) != std::string::npos)
                    return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || fd_ < 0) {
                Explain(why, needle, "not within " + std::to_string(within.count()) + " s");
                return std::nullopt;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno != EINTR) {
                Explain(why, needle, "its output could not be read");
                return std::nullopt;
            }
            if (ready <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Explain(why, needle, "its output ended (the program exited)");
                return std::nullopt;
            }
            pending_.append(buf, static_cast<size_t>(n));
        }
    }

private:
    void Explain(std::string* why, const std::string& needle, const std::string& what) const {
        if (why)
            *why = "waited for a line with '" + needle + "', " + what + "; it printed:\n" + seen_ + pending_;
    }

    int fd_;
    std::string pending_;
    std::string seen_;
};

} // namespace hero::test
