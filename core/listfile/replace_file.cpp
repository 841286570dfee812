#include "core/listfile/replace_file.h"

#include <cerrno>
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

// A new, empty file beside the target whose name no one else uses; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
    // Built by appending: GCC 12 at -O3 misreads a prepend to a temporary string as an
    // overlapping copy (-Wrestrict).
    std::string stem = ".";
    stem += path.filename().string();
    stem += ".tmp-";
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

} // namespace

bool ReplaceFile(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path folder = path.parent_path();
    std::error_code error;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return false;
        }
    }

    std::filesystem::path temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) {
        return false;
    }
    bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new file is in place; a failed flush of the folder only means the rename might not
    // outlive a power cut, and either name then holds a whole file.
    SyncFolder(folder);
    return true;
}

} // namespace tarnwick
