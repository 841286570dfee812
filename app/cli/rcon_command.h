#pragma once

#include "core/rcon/rcon_session.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick {
class RconPasswordStore;
} // namespace tarnwick

namespace tarnwick::cli {

// rcon --game GAME [--password-stdin] ADDRESS COMMAND...
// Runs one command on the server's remote console and prints the server's reply (colour codes
// stripped, control characters replaced). The password is the one the store keeps for the
// game and address, or with --password-stdin one line of standard input; never an argument.
// Exit status 0 when the server ran the command; 1 on a wrong password, a refusal, no answer or
// no password; 2 on a usage error.
int RunRcon(const std::vector<std::string>& args, RconPasswordStore& passwords, std::istream& in,
            std::ostream& out, std::ostream& err, bool interactive,
            const RconSession::Timing& timing = {});

} // namespace tarnwick::cli
