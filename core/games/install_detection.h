#pragma once

#include "core/base/game_id.h"
#include "core/games/installations.h"

#include <string>
#include <string_view>

namespace tarnwick {

struct DetectedInstallation {
    Installation installation; // the "<default>" installation (parameters empty)
    bool installed = false;    // the default of the installed flag
};

// The game's default installation. On Linux: the first of the game's usual executables found
// in an absolute directory of the search path (a colon-separated list, like PATH), with that
// directory, counts as installed; when none is found, the first usual executable in its usual
// directory, not installed. Elsewhere the Windows names, not installed.
DetectedInstallation DetectInstallation(GameId id, std::string_view searchPath);
// The PATH of this process ("" when unset).
std::string SystemSearchPath();
// Whether path names a regular file this process may run.
bool IsExecutableFile(const std::string& path);

} // namespace tarnwick
