/*
 * Copies a file into the caller's string with POSIX calls, through a fixed 64 KiB buffer until end
 * of file, and turns a failed call's errno into text.
 */
#include "core/listfile/read_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Room for the whole file at once: growing by doubling would hold up to twice its size.
    struct stat status {};
    // The size is only a hint: the loop below reads to end of file whatever it says.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.reserve(bytes.size() + static_cast<std::size_t>(status.st_size));
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            // Taken before close, which may change errno. Pieces already appended stay in bytes.
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace tarnwick
