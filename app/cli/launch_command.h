#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
class MessageSink;
class PasswordStore;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli launch --game GAME [--wait-for-slot] [--dry-run] [--data-dir DIR] ADDRESS: starts
// the game joined
// to the server from the game's stored list (queried first when it is not listed) and records it
// as recently played, or with --dry-run prints the program, working directory and arguments,
// one a line, and records nothing.
// With --wait-for-slot it first waits until the server has a free slot (WaitForSlot: the status
// line on err, rewritten in place when terminal): 130 after Ctrl-C, 1 when the server fell
// silent.
int RunLaunch(const std::vector<std::string>& args, const SettingsStore& settings,
              PasswordStore& passwords, const CountryLookup& countries, MessageSink& messages,
              std::ostream& out, std::ostream& err, bool terminal);

} // namespace tarnwick::cli
