#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class GameDefinition;
class GameServer;
} // namespace tarnwick

namespace tarnwick::cli {

struct CliServices;

// The servers as list prints them: a table of the game's shown columns, or a JSON array of
// the objects query --json writes.
void PrintServerTable(const GameDefinition& game, const std::vector<GameServer*>& servers,
                      std::ostream& out);
void PrintServerJson(const std::vector<GameServer*>& servers, std::ostream& out);

// tarnwick-cli list --game GAME [--json] [--data-dir DIR] [--hide
// passworded|pb|nopb|empty|full|botsonly]...
//                   [--tv] [--where KEY=VALUE]... [--version TEXT] [--group NAME]
// The servers of the stored list that pass the filter, in list order: the stored show options
// with each --hide switching one off and --tv on (nothing is stored), and the tree conditions,
// version and favourite group given here. Readable lines with the game's shown columns, or the
// same JSON objects as query --json.
int RunListCommand(const std::vector<std::string>& args, CliServices& services);

} // namespace tarnwick::cli
