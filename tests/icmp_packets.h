#pragma once

// Hand-made IPv4 and ICMP packets for the ICMP tests: what a remote host or a router would send.

#include "core/transport/icmp_echo.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnwick::testing {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

inline std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

inline void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value));
}

inline std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Get16(bytes, at)) << 16 | Get16(bytes, at + 2);
}

// An ICMP message with a correct checksum; `rest` follows the 8-byte header.
inline Bytes IcmpMessage(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq,
                         const Bytes& rest = {}) {
    // Sized once and copied into: GCC 12 at -O3 misreads a growing insert as out of bounds.
    Bytes message(8 + rest.size(), 0);
    message[0] = type;
    message[1] = code;
    Put16(message, 4, id);
    Put16(message, 6, seq);
    std::copy(rest.begin(), rest.end(), message.begin() + 8);
    Put16(message, 2, InternetChecksum(message));
    return message;
}

struct IpHeader {
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint8_t protocol = 1; // ICMP
    std::size_t optionWords = 0;
    std::uint16_t fragment = 0; // flags and offset
};

// An IPv4 packet with a correct header checksum.
inline Bytes IpPacket(const IpHeader& ip, const Bytes& payload) {
    const std::size_t headerSize = 20 + 4 * ip.optionWords;
    Bytes packet(headerSize, 0);
    packet[0] = static_cast<std::uint8_t>(0x40 | headerSize / 4);
    Put16(packet, 2, static_cast<std::uint16_t>(headerSize + payload.size()));
    Put16(packet, 6, ip.fragment);
    packet[8] = 64;
    packet[9] = ip.protocol;
    Put32(packet, 12, ip.source);
    Put32(packet, 16, ip.destination);
    Put16(packet, 10, InternetChecksum(packet));
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

} // namespace tarnwick::testing
