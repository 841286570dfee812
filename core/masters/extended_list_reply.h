#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One server address a master listed: an IPv4 address in dotted form or an IPv6 address in its
// usual text form, and the port.
struct ListedAddress {
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const ListedAddress&) const = default;
};

// How a list datagram of the Quake 3 family ended.
enum class ListEnd {
    More,              // it ended without a marker (a long answer split across datagrams)
    EndOfTransmission, // "EOT": the master may have no more to send
    EndOfFile,         // "EOF": the answer is complete
};

// One "getserversExtResponse" datagram: FF FF FF FF, the keyword, then entries of a separator
// and an address: "\" and 4 address and 2 port bytes, or "/" and 16 address and 2 port bytes,
// all big-endian. An entry counts only when all its bytes are inside the datagram; an EOT or
// EOF entry, or a separator of another kind, ends the reading.
struct ExtendedListReply {
    std::vector<ListedAddress> addresses;
    ListEnd end = ListEnd::More;
};

// Whether the datagram is an extended list reply (its marker and keyword).
bool IsExtendedListReply(std::string_view datagram);
// Its entries, in order; nothing for a datagram that is not one.
ExtendedListReply ReadExtendedListReply(std::string_view datagram);

} // namespace tarnwick
