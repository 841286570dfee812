/*
 * Edits or prints the shared buddy list in one pass: the arguments are sorted into options and
 * words, the list is read whole from the settings, and add or remove changes that copy in memory.
 * Save then writes the whole list back, so a usage error or a missing buddy leaves the settings as
 * they were.
 */
#include "app/cli/buddies_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/json_text.h"
#include "app/cli/usage_error.h"
#include "core/players/buddy_list.h"
#include "core/players/folded_name.h"
#include "core/settings/settings_store.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

namespace tarnwick::cli {

namespace {

constexpr const char* kUsage = "buddies takes add|remove PATTERN [--match "
                               "exact|contains|wildcard], or list [--json]";

// Throws when Sync fails, so the command cannot end with success while the change is unsaved.
void Save(SettingsStore& settings, const std::vector<Buddy>& buddies) {
    WriteBuddies(settings, buddies);
    if (!settings.Sync()) {
        throw CommandFailure("the settings could not be saved");
    }
}

} // namespace

int RunBuddiesCommand(const std::vector<std::string>& args, SettingsStore& settings,
                      std::ostream& out) {
    std::vector<std::string> words;
    std::optional<BuddyMatch> match;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--match") {
            if (i + 1 == args.size()) {
                throw UsageError("--match needs exact, contains or wildcard");
            }
            // The increment steps onto the value, so that the loop does not read it again as a
            // word; the check above guarantees that it exists.
            match = BuddyMatchFromName(args[++i]);
            if (!match) {
                throw UsageError("--match takes exact, contains or wildcard, not \"" +
                                 ToTerminalText(args[i]) + "\"");
            }
        } else if (args[i] == "--json") {
            json = true;
        } else if (args[i].starts_with("--") && args[i].size() > 2) {
            throw UsageError("buddies does not know " + ToTerminalText(args[i]));
        } else {
            // A bare "--" lands here too, because the test above wants more than two characters,
            // and so it can be a pattern.
            words.push_back(args[i]);
        }
    }
    if (words.empty()) {
        throw UsageError(kUsage);
    }
    std::vector<Buddy> buddies = ReadBuddies(settings);
    const std::string& action = words[0];
    if (action == "list") {
        if (words.size() != 1 || match) {
            throw UsageError(kUsage);
        }
        if (json) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const Buddy& buddy : buddies) {
                list.push_back({{"pattern", ToUtf8(buddy.pattern)},
                                {"match", std::string(BuddyMatchName(buddy.match))}});
            }
            out << JsonText(list) << '\n';
        } else {
            for (const Buddy& buddy : buddies) {
                out << ToTerminalText(buddy.pattern) << '\t' << BuddyMatchName(buddy.match) << '\n';
            }
        }
        return 0;
    }
    // The words must be the action and exactly one pattern, so a pattern with blanks has to arrive
    // as a single argument.
    if ((action != "add" && action != "remove") || words.size() != 2 || json) {
        throw UsageError(kUsage);
    }
    const std::string& pattern = words[1];
    if (FoldTypedName(pattern).empty()) {
        throw UsageError("a buddy's pattern needs more than colour codes");
    }
    // Patterns are compared byte for byte, unlike the folded check above: "Bob" and "bob" are two
    // buddies.
    const auto listed = std::find_if(buddies.begin(), buddies.end(),
                                     [&](const Buddy& buddy) { return buddy.pattern == pattern; });
    if (action == "remove") {
        if (listed == buddies.end()) {
            throw CommandFailure("\"" + ToTerminalText(pattern) + "\" is not a buddy");
        }
        buddies.erase(listed);
    } else if (listed != buddies.end()) {
        // Without --match a listed buddy keeps its match, so adding it again changes nothing.
        listed->match = match.value_or(listed->match);
    } else {
        buddies.push_back({pattern, match.value_or(DefaultBuddyMatch(pattern))});
    }
    Save(settings, buddies);
    return 0;
}

} // namespace tarnwick::cli
