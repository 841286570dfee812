#pragma once

#include "core/masters/master_fetch.h"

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

// tarnwick-cli master --game GAME [--master HOST:PORT | --url URL] [--data-dir DIR] [--json]:
// loads the game's list file, asks the master (the one given, else the one stored in the
// settings, else the game's default) within the fetch's bounds, prints the addresses
// it added and saves the list when it changed. 0 when the master answered; 1, with one line
// through messages, when it could not be asked, did not answer or answered with an error, or
// when the list could not be written.
int RunMaster(const std::vector<std::string>& args, std::ostream& out, MessageSink& messages,
              PasswordStore& passwords, const CountryLookup& countries,
              const SettingsStore& settings, const MasterFetchLimits& limits = {});

} // namespace tarnwick::cli
