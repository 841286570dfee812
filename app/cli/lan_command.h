#pragma once

#include <string>
#include <vector>

namespace tarnwick::cli {

struct CliServices;

// tarnwick-cli lan --game GAME [--address ADDRESS]... [--json] [--data-dir DIR]
// Searches the local network for the game's servers (the addresses given, else the setting
// "LanAddresses", else every interface's broadcast address), adds those that answer to the
// stored list in the favourite group "lan", queries them, saves the list and prints them as
// list does. Exit status 1 when none answered.
int RunLanCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
