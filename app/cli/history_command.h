#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class MessageSink;
} // namespace tarnwick

namespace tarnwick::cli {

// tarnwick-cli history --game GAME [--json] [--data-dir DIR]: the game's recently played
// servers, newest first, with when each was last played. 1 when the record could not be read.
int RunHistory(const std::vector<std::string>& args, MessageSink& messages, std::ostream& out);

} // namespace tarnwick::cli
