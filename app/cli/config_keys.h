#pragma once

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {
class SettingsStore;
}

namespace tarnwick::cli {

// One value of the settings layout, named by its path with "/" between the groups, for
// example "Settings/CurrentGame" or "Settings/Games/Quake 3/Columns/Widths/sv_hostname".
struct ConfigValue {
    std::string key;  // the store's key path (backslashes between groups)
    std::string name; // the value's name
    bool integer = false;
    int min = INT_MIN; // integers only
    int max = INT_MAX;
    // The value the program uses now: the stored one where it is valid, else the default; nothing
    // when there is none (a pane height the window works out, a version without installation).
    std::function<std::optional<std::string>(const SettingsStore&)> current;
};

// The value at the path (names matched without regard to case); throws UsageError for a path
// the layout does not have.
ConfigValue FindConfigValue(std::string_view path);

} // namespace tarnwick::cli
