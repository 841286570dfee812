#include "core/listfile/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tarnwick {

namespace {

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// A new, empty file beside the target whose name no one else uses; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
    // Built by appending: GCC 12 at -O3 misreads a prepend to a temporary string as an
    // overlapping copy (-Wrestrict).
    std::string stem = ".";
    stem += path.filename().string();
    stem += kTemporaryMark;
    stem += std::to_string(::getpid());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = path.parent_path() / (stem + "-" + std::to_string(attempt));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process whose id a temporary file's name holds ("...tmp-PID-N"); 0 when the name is not
// one of ours.
pid_t WriterOf(std::string_view name, std::string_view stemStart) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (!name.starts_with(stemStart) || mark == std::string_view::npos) {
        return 0;
    }
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1))) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && pid > 0 ? pid : 0;
}

bool IsRunning(pid_t pid) {
    // Another user's process answers EPERM, and it runs too.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The system's reason for a failure with that error number.
bool Fail(std::string* reason, int code) {
    if (reason != nullptr) {
        *reason = std::strerror(code);
    }
    return false;
}

} // namespace

void RemoveAbandonedTemporaries(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::string stemStart = ".";
    stemStart += path.filename().string();
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const pid_t writer = WriterOf(entry->path().filename().string(), stemStart);
        std::error_code ignored;
        if (writer != 0 && entry->is_regular_file(ignored) && !IsRunning(writer)) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

bool ReplaceFile(const std::filesystem::path& path, std::string_view contents,
                 std::string* reason) {
    return ReplaceFileWith(
        path, [contents](const WritePiece& write) { return write(contents); }, reason);
}

bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<bool(const WritePiece& write)>& produce,
                     std::string* reason) {
    const std::filesystem::path folder = path.parent_path();
    std::error_code error;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return Fail(reason, error.value());
        }
    }

    std::filesystem::path temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) {
        return Fail(reason, errno);
    }
    int failure = 0;
    const WritePiece write = [fd](std::string_view piece) { return WriteAll(fd, piece); };
    if (!produce(write) || ::fsync(fd) != 0) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return Fail(reason, failure);
    }
    // The new file is in place; a failed flush of the folder only means the rename might not
    // outlive a power cut, and either name then holds a whole file.
    SyncFolder(folder);
    return true;
}

} // namespace tarnwick
