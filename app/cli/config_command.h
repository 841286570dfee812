#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class SettingsStore;
}

namespace tarnwick::cli {

// tarnwick-cli config get KEY | config set KEY VALUE, over the settings the window uses. KEY is
// the setting's path with "/" between groups ("Settings/CurrentGame",
// "Settings/Games/Quake 3/IsInstalled"). get prints the value in use (the stored one, or the
// default); set refuses an unknown key and a value of the wrong type or out of range.
int RunConfigCommand(const std::vector<std::string>& args, SettingsStore& settings,
                     std::ostream& out);

} // namespace tarnwick::cli
