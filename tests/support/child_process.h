#pragma once

// Running a check in a forked child, which may change what only a child should (enter a
// private network namespace, give up root) without touching the test process.

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnwick::test {

// Closes the descriptor it holds.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Thrown inside a child when this machine does not allow what the check needs.
struct Unsupported {
    std::string reason;
};

inline std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

struct ChildReport {
    std::string error; // the child failed
    std::string skip;  // the machine does not allow the check
    std::vector<int> values;
};

// Runs body in a forked child, which may enter a private network namespace and give up root
// without touching this test process. The child hands back integers, or why it skipped.
inline ChildReport RunInChild(const std::function<std::vector<int>()>& body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return {ErrnoText("pipe2"), {}, {}};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return {ErrnoText("fork"), {}, {}};
    }
    if (pid == 0) {
        ::close(ends[0]);
        std::string text;
        try {
            text = "ok";
            for (const int value : body()) {
                text.append(" ").append(std::to_string(value));
            }
        } catch (const Unsupported& unsupported) {
            // Appended: GCC 12 warns (-Wrestrict) wrongly on "text" + string here.
            text = std::string("skip ").append(unsupported.reason);
        } catch (const std::exception& failure) {
            text = std::string("error ") + failure.what();
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = ::write(ends[1], text.data() + at, text.size() - at);
            if (written <= 0) {
                break;
            }
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    std::array<char, 4096> chunk;
    for (;;) {
        const ssize_t got = ::read(ends[0], chunk.data(), chunk.size());
        if (got > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {"the child died with status " + std::to_string(status), {}, {}};
    }

    ChildReport report;
    std::istringstream words(text);
    std::string verdict;
    words >> verdict;
    if (verdict == "ok") {
        for (int value; words >> value;) {
            report.values.push_back(value);
        }
    } else if (verdict == "skip") {
        std::getline(words >> std::ws, report.skip);
    } else {
        report.error = "the child reported: " + text;
    }
    return report;
}

// Whether a child forked now may start threads. ThreadSanitizer lets the child of a process
// that runs other threads (a D-Bus connection's, say) start none.
inline bool ChildMayStartThreads() {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    int threads = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++threads;
    }
    return threads == 1;
#endif
#endif
    return true;
}

// Runs body in a child; skips the test if the child says the machine does not allow it.
#define CHILD_VALUES_OR_SKIP(values, ...)                                                          \
    const ::tarnwick::test::ChildReport report_ = ::tarnwick::test::RunInChild(__VA_ARGS__);       \
    ASSERT_EQ(report_.error, "");                                                                  \
    if (!report_.skip.empty()) {                                                                   \
        GTEST_SKIP() << report_.skip;                                                              \
    }                                                                                              \
    const std::vector<int>& values = report_.values

} // namespace tarnwick::test
