/*
 * Collects the candidate folders in order of preference and returns the first regular file found
 * under one of them.
 */
#include "platform/paths/resource_files.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace tarnwick {

std::optional<std::filesystem::path> FindResourceFile(std::string_view name) {
    std::vector<std::filesystem::path> folders;
    if (const char* configured = std::getenv("TARNWICK_RESOURCE_DIR"); configured && *configured) {
        folders.emplace_back(configured);
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Two steps up drop the file name and its folder: /opt/t/bin/app gives
        // /opt/t/share/tarnwick.
        folders.push_back(executable.parent_path().parent_path() / "share" / "tarnwick");
    }
    folders.emplace_back(TARNWICK_SOURCE_RESOURCES);
    for (const auto& folder : folders) {
        const std::filesystem::path candidate = folder / name;
        // With an error code, a folder that cannot be read is no match instead of an exception.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
