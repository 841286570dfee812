/*
 * Reads or writes one setting by its path. FindConfigValue turns the path into a ConfigValue,
 * which carries the store key, the type, the range and a reader; get prints what the reader
 * returns, while set checks an integer against its range before it reaches the store.
 */
#include "app/cli/config_command.h"

#include "app/cli/config_keys.h"
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/usage_error.h"
#include "core/settings/settings_store.h"

#include <ostream>

namespace tarnwick::cli {

namespace {

// Words the limits for the error message: 1 to 65535 gives "from 1 to 65535", 0 to INT_MAX gives
// "0 or more".
std::string RangeText(const ConfigValue& value) {
    if (value.min == 0 && value.max == 1) {
        return "0 or 1";
    }
    if (value.max == INT_MAX) {
        return std::to_string(value.min) + " or more";
    }
    return "from " + std::to_string(value.min) + " to " + std::to_string(value.max);
}

} // namespace

int RunConfigCommand(const std::vector<std::string>& args, SettingsStore& settings,
                     std::ostream& out) {
    const bool get = !args.empty() && args[0] == "get" && args.size() == 2;
    const bool set = !args.empty() && args[0] == "set" && args.size() == 3;
    if (!get && !set) {
        throw UsageError("config needs \"get KEY\" or \"set KEY VALUE\"");
    }
    const ConfigValue value = FindConfigValue(args[1]);
    const std::string path = ToTerminalText(args[1]);
    if (get) {
        const std::optional<std::string> current = value.current(settings);
        if (!current) {
            throw CommandFailure(path + " is not set");
        }
        out << ToTerminalText(*current) << '\n';
        return 0;
    }
    const std::string& text = args[2];
    if (value.integer) {
        const std::optional<int> number = ParseSettingsInt(text);
        if (!number || *number < value.min || *number > value.max) {
            throw UsageError(path + " takes a whole number " + RangeText(value) + ", not \"" +
                             ToTerminalText(text) + "\"");
        }
        settings.WriteInt(value.key, value.name, *number);
    } else {
        // A text value is stored as typed; only integers have a range to check.
        settings.WriteString(value.key, value.name, text);
    }
    // The write counts as done only when Sync succeeds; otherwise the command fails.
    if (!settings.Sync()) {
        throw CommandFailure("the settings could not be saved");
    }
    return 0;
}

} // namespace tarnwick::cli
