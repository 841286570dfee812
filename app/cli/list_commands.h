#pragma once

#include <string>
#include <vector>

namespace tarnwick::cli {

struct CliServices;

// The list commands on one game's stored list; each saves the list when it changed it.
//   import --game GAME [--data-dir DIR] FILE       adds and queries the file's host:port lines
//   add --game GAME [--data-dir DIR] [--group NAME] [--yes] HOST[:PORT]
//                                                  adds one server (asks when it is silent)
//   delete-old --game GAME [--data-dir DIR]        removes the silent servers in no group
//   favourite --game GAME [--data-dir DIR] add|remove GROUP ADDRESS...
//   password --game GAME [--data-dir DIR] ADDRESS  the join password, read from standard input
int RunImportCommand(const std::vector<std::string>& args, CliServices& services);
int RunAddCommand(const std::vector<std::string>& args, CliServices& services);
int RunDeleteOldCommand(const std::vector<std::string>& args, CliServices& services);
int RunFavouriteCommand(const std::vector<std::string>& args, CliServices& services);
int RunPasswordCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
