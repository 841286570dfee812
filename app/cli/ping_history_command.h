#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class MessageSink;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli ping-history --game GAME [--json] [--data-dir DIR] ADDRESS: the server's ping and
// player history, oldest first. 1 when the history file could not be read or holds nothing of
// the server.
int RunPingHistory(const std::vector<std::string>& args, MessageSink& messages, std::ostream& out,
                   std::ostream& err);

} // namespace tarnwick::cli
