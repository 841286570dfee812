#pragma once

#include "core/rcon/rcon_family.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One "print" datagram of a server's remote console.
struct RconPrint {
    std::string_view text; // within the datagram
    // Doom 3 family: the print is not command output (the server refused the request).
    bool refusal = false;
};

// Print datagrams:
//   Quake 3 family: FF FF FF FF "print" 0A TEXT (to the end)
//   Doom 3 family:  FF FF "print" 00, a 32-bit little-endian kind, TEXT up to a 00 or the end;
//                   the kind 2 is command output, any other a refusal.
// Nothing for any other datagram.
std::optional<RconPrint> ParseRconPrint(RconFamily family, std::string_view datagram);

// The print kind of command output in the Doom 3 family.
inline constexpr std::uint32_t kDoom3RconOutput = 2;

// What became of a command.
struct RconReply {
    enum class Kind {
        Output,        // the server ran it; text is what it printed (maybe nothing)
        WrongPassword, // "Bad rconpassword." or a Doom 3 family refusal
        Refused,       // the server has no rcon password set
        NoAnswer,      // nothing came back in time
    };
    Kind kind = Kind::NoAnswer;
    std::string text; // the prints joined in arrival order, colour codes kept
    bool cut = false; // longer than a reply may be: the rest was dropped
};

// The reply's lines (cut at line feeds, which they do not keep), each as its colour runs.
// Colours start afresh on every line, so that one line's colour never runs into the next, and
// no escape can swallow a line feed.
std::vector<std::vector<ColouredText>> RconReplyLines(std::string_view text, RconFamily family);
// The reply without colour codes, read line by line as above.
std::string PlainRconReply(std::string_view text, RconFamily family);

// Judges the joined text of a command's prints; refused when a print was a refusal.
RconReply::Kind JudgeRconReply(RconFamily family, std::string_view text, bool refused);

} // namespace tarnwick
