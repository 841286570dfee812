/*
 * Looks through the search path for a game's usual executables and gives back the first match as
 * an installation. The names come from TraitsOf, and each candidate file is judged by
 * IsExecutableFile. The path is a parameter, so a caller may pass SystemSearchPath() or a list of
 * its own.
 */
#include "core/games/install_detection.h"

#include "core/games/game_tables.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    // A directory can carry execute permission too, so the file type is checked as well.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string SystemSearchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "";
}

DetectedInstallation DetectInstallation(GameId id, std::string_view searchPath) {
    const GameTraits& traits = TraitsOf(id);
#ifdef _WIN32
    (void)searchPath;
    return {{std::string(traits.windowsExecutable), std::string(traits.windowsDirectory), {}},
            false};
#else
    // Preference outranks path order: the second executable is tried only after the first was
    // found in no directory.
    for (const LinuxInstall& usual : traits.linuxInstalls) {
        std::size_t start = 0;
        // After the last entry start becomes size + 1, which ends the loop.
        while (start <= searchPath.size()) {
            std::size_t end = searchPath.find(':', start);
            if (end == std::string_view::npos) {
                end = searchPath.size();
            }
            std::string directory(searchPath.substr(start, end - start));
            start = end + 1;
            // An empty or relative entry names wherever the browser was started: no sign of
            // an installation.
            if (directory.empty() || directory.front() != '/') {
                continue;
            }
            // "/opt/games//" becomes "/opt/games", while "/" keeps its slash.
            while (directory.size() > 1 && directory.back() == '/') {
                directory.pop_back();
            }
            std::string path = directory;
            if (path.back() != '/') {
                path += '/';
            }
            if (IsExecutableFile(path + std::string(usual.executable))) {
                return {{std::string(usual.executable), directory, {}}, true};
            }
        }
    }
    // front() needs at least one entry in linuxInstalls.
    const LinuxInstall& first = traits.linuxInstalls.front();
    return {{std::string(first.executable), std::string(first.directory), {}}, false};
#endif
}

} // namespace tarnwick
