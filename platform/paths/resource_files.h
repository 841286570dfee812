#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick {

// Where a file shipped with the program (such as "IPData.dat") is: $TARNWICK_RESOURCE_DIR, then
// ../share/tarnwick beside the executable (an installed build), then the source tree's
// resources/ folder (a build run from its build folder).
std::optional<std::filesystem::path> FindResourceFile(std::string_view name);

} // namespace tarnwick
