#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class CountryLookup;
class MessageSink;
class PasswordStore;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli master --game GAME [--master HOST:PORT | --url URL] [--data-dir DIR] [--json]:
// loads the game's list file, asks the master, prints the addresses it added and saves the list.
int RunMaster(const std::vector<std::string>& args, std::ostream& out, MessageSink& messages,
              PasswordStore& passwords, const CountryLookup& countries);

} // namespace tarnwick::cli
