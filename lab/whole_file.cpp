/*
 * Replaces a file in one step: the content goes to a uniquely named sibling, which is renamed over
 * the target only after the writes and the close have succeeded. A failure on the way removes the
 * sibling and throws, so the old target stays as it was.
 */
#include "lab/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::lab {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(error));
}

} // namespace

void WriteFileWhole(const std::string& path, std::string_view content) {
    // The same folder also means the same file system, which rename needs.
    std::string pattern = path + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Fail("create a temporary file next to", path, errno);
    }
    const std::string temporary(name.data());
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // close and unlink may overwrite errno, so the reason is saved first.
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            Fail("write", temporary, error);
        }
        // write may take fewer bytes than asked; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; the list is meant to be read by others.
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("rename a temporary file to", path, error);
    }
}

} // namespace tarnwick::lab
