#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick {

// The folder of the list files: the --data-dir option, else $TARNWICK_DATA_DIR, else the user's
// data location ($XDG_DATA_HOME or ~/.local/share, then Corvane/Tarnwick, where the window keeps
// them too).
std::filesystem::path DataFolder(const std::optional<std::string>& option);

} // namespace tarnwick
