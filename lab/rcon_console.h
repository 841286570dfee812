#pragma once

#include "lab/lab_game.h"
#include "lab/sim_server.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// The remote console of a simulated server, written from the wire formats and apart from the
// browser's code, so that the browser's requests and reply handling are checked against it:
//   Quake 3, ET, Warsow: FF FF FF FF "rcon " PASSWORD " " COMMAND; each reply datagram is
//                        FF FF FF FF "print" 0A TEXT; a wrong password gets "Bad rconpassword.".
//   Doom 3 family:       FF FF "rcon" 00 PASSWORD 00 COMMAND 00; each reply datagram is
//                        FF FF "print" 00, a 32-bit little-endian kind (2: command output,
//                        0: a refusal such as a wrong password) and TEXT 00.
struct LabRconRequest {
    std::string password;
    std::string command;
};
std::optional<LabRconRequest> ParseRconRequest(LabGame game, std::string_view datagram);

// What the console prints for a command (colour codes as the game writes them):
//   status      the map and a table of the players
//   serverinfo  the server's settings, one a line
//   cvarlist    every setting and some two hundred more: several datagrams' worth
//   say TEXT    the chat line it broadcasts
//   echo TEXT   the text
//   banner      a greeting made to hurt: markup, terminal escapes and control characters
// and "Unknown command" for anything else.
std::string RconOutput(const SimServer& server, std::string_view command);

// The most text one print datagram carries; longer output goes out in several, in order.
inline constexpr std::size_t kRconChunkBytes = 1000;

// The datagrams that answer the request, in sending order: the output cut into prints, or the
// wrong-password print.
std::vector<std::string> RconReplies(const SimServer& server, const LabRconRequest& request);

// The password a server of a seeded fleet draws: 10 letters and digits, no blanks or quotes,
// the same for the same game, seed and index everywhere.
std::string DrawRconPassword(LabGame game, std::uint64_t seed, int index);

} // namespace tarnwick::lab
