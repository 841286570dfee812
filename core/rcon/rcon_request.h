#pragma once

#include "core/rcon/rcon_family.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Why a command cannot be sent as it stands. Nothing goes out on a guess: a server would cut a
// text it cannot read whole, or read part of it as something else.
enum class RconRequestError {
    None,
    EmptyCommand,
    CommandHasControls, // a line break or another control character
    EmptyPassword,
    PasswordHasControls, // a control character
    PasswordHasBlanks,   // Quake 3 family: a blank or a quote ends or changes the password word
    TooLong,             // more than the server reads
};

// The most text a server reads of one request (its command buffer less the end mark).
inline constexpr std::size_t kMaxRconText = 1023;

struct RconRequest {
    RconRequestError error = RconRequestError::None;
    std::string bytes; // the datagram; empty unless error is None
};

// The request datagram that runs command with password, blanks around the command dropped:
//   Quake 3 family: FF FF FF FF "rcon " PASSWORD " " COMMAND
//   Doom 3 family:  FF FF "rcon" 00 PASSWORD 00 COMMAND 00
RconRequest BuildRconRequest(RconFamily family, std::string_view password,
                             std::string_view command);

// One sentence for the user.
std::string_view RconRequestErrorText(RconRequestError error);

} // namespace tarnwick
