#pragma once

#include "lab/sim_server.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// The fields of a Doom 3 family "infoResponse", in wire order.
enum class Doom3Field {
    Marker,       // FF FF
    Word,         // "infoResponse"
    WordEnd,      // its NUL
    Challenge,    // the request's challenge, echoed
    Unread,       // bytes a reader skips (ETQW: before and after the version; the tails)
    Version,      // major in the high 16 bits, minor in the low
    Key,          // index: the info pair
    Value,        // index: the info pair
    PairsEnd,     // the empty key that ends the pairs
    PairsEndMore, // the string after it, normally empty
    ClientNumber, // index: the player record
    Ping,
    Rate,      // Doom 3, Prey, Quake 4
    Name,      // NUL-terminated
    ClanFlag,  // ETQW 1.2 on: the byte before the clan
    Clan,      // Quake 4, ETQW 1.2 on: NUL-terminated
    Bot,       // ETQW
    PlayerEnd, // the client number 32 that ends the records
    Ranked,    // ETQW tail
    TvFlag,
    Viewers,
    MaxViewers,
};

struct Doom3FieldSpan {
    Doom3Field field;
    int index = -1; // the pair or player it belongs to, else -1
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Doom3Reply {
    std::string bytes;
    std::vector<Doom3FieldSpan> fields; // every byte belongs to exactly one field, in order
};

// The challenge the readers send, and the one a reply echoes when the request is not given.
inline constexpr std::uint32_t kDoom3Challenge = 1;

// FF FF "getInfo" 00 and the challenge, little-endian: 14 bytes.
std::string Doom3Request(std::uint32_t challenge = kDoom3Challenge);
// The challenge of a Doom 3 family info request, or nothing for any other datagram.
std::optional<std::uint32_t> Doom3RequestChallenge(std::string_view datagram);

// The full reply of a Doom 3, Prey, Quake 4 or ETQW server, with the place of every field.
Doom3Reply EncodeDoom3Reply(const SimServer& server, std::uint32_t challenge = kDoom3Challenge);

// The positions where a Truncated reply may end: after every field but the last.
std::vector<std::size_t> Doom3CutPoints(const SimServer& server);

} // namespace tarnwick::lab
