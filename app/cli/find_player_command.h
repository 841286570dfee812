#pragma once

#include <string>
#include <vector>

namespace tarnwick::cli {

struct CliServices;

// tarnwick-cli find-player --game GAME [--all-games] [--data-dir DIR] [--json] TEXT
// The players of the stored servers whose names contain TEXT (colour codes stripped, case
// ignored): one line each, "PLAYER<tab>ADDRESS<tab>SERVER NAME" (and the game with
// --all-games), or a JSON array of objects. Exit status 1 when no one matches.
int RunFindPlayerCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
