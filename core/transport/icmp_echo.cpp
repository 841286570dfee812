/*
 * Builds echo requests for ICMP and ICMPv6 and decides whether received bytes concern one of them.
 * MatchIpPacket strips the IP header and passes the rest to MatchIcmpMessage, where messages that
 * come without that header start directly; the subjects of queued errors have functions of their
 * own. The IPv6 functions mirror these but leave checksums to the kernel. A match on any path
 * needs both the expected address and a pass from IsOurEcho. No state is kept between calls.
 */
#include "core/transport/icmp_echo.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kDestinationUnreachable = 3;
constexpr std::uint8_t kSourceQuench = 4;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::size_t kMinIpHeaderSize = 20;

// ICMPv6 numbers its types afresh, so the two sets must not be mixed: 3 is destination unreachable
// above and time exceeded here.
constexpr std::uint8_t kEcho6Request = 128;
constexpr std::uint8_t kEcho6Reply = 129;
constexpr std::uint8_t kDestination6Unreachable = 1;
constexpr std::uint8_t kPacketTooBig = 2;
constexpr std::uint8_t kTime6Exceeded = 3;
constexpr std::uint8_t kParameter6Problem = 4;
constexpr std::uint8_t kNextHeaderIcmp6 = 58;
constexpr std::size_t kIp6HeaderSize = 40;

// Neither reader checks its range: the caller must know that the 2 or 4 bytes from at on exist.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 3]);
}

struct IpPacket {
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    std::uint8_t protocol = 0;
    std::span<const std::uint8_t> payload;
};

// The header of an IPv4 packet. A received packet must be whole and unfragmented; the copy
// of our request inside an ICMP error is cut short by design, so there the payload is
// whatever follows the header.
std::optional<IpPacket> ParseIpPacket(std::span<const std::uint8_t> bytes, bool mustBeWhole) {
    if (bytes.size() < kMinIpHeaderSize || bytes[0] >> 4 != 4) {
        return std::nullopt;
    }
    // The low four bits count 4-byte words: 0x45 is version 4 with 5 words, a header of 20 bytes.
    // Options can raise that to 15 words, 60 bytes.
    const std::size_t headerSize = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    const std::size_t totalSize = Read16(bytes, 2);
    // The total size may exceed the bytes at hand in a quoted packet, so here it is only held
    // against the header.
    if (headerSize < kMinIpHeaderSize || headerSize > bytes.size() || totalSize < headerSize) {
        return std::nullopt;
    }
    std::size_t end = bytes.size();
    if (mustBeWhole) {
        // The mask leaves out the don't-fragment bit, 0x4000, so a whole packet that carries just
        // that flag still passes.
        const bool fragment = (Read16(bytes, 6) & 0x3FFF) != 0; // more-fragments flag or offset
        if (totalSize > bytes.size() || fragment) {
            return std::nullopt;
        }
        // Bytes behind the stated total size are dropped, or they would enter the ICMP checksum.
        end = totalSize;
    }
    IpPacket packet;
    packet.protocol = bytes[9];
    packet.source = Read32(bytes, 12);
    packet.destination = Read32(bytes, 16);
    packet.payload = bytes.subspan(headerSize, end - headerSize);
    return packet;
}

// Serves both expectation types, which share identifier and sequence; their addresses differ in
// type, so callers compare those. An unknown identifier matches any, which leaves the sequence and
// the address to decide. The size test must stay first, since the reads after it go up to byte 7.
template <typename Expectation>
bool IsOurEcho(std::span<const std::uint8_t> header, std::uint8_t type,
               const Expectation& expected) {
    return header.size() >= kIcmpHeaderSize && header[0] == type && header[1] == 0 &&
           (!expected.identifier || Read16(header, 4) == *expected.identifier) &&
           Read16(header, 6) == expected.sequence;
}

bool SameAddress(std::span<const std::uint8_t> bytes, const IPv6Bytes& address) {
    return bytes.size() >= address.size() &&
           std::equal(address.begin(), address.end(), bytes.begin());
}

} // namespace

std::array<std::uint8_t, kIcmpHeaderSize> MakeEchoRequest(std::uint16_t identifier,
                                                          std::uint16_t sequence) {
    std::array<std::uint8_t, kIcmpHeaderSize> request{
        kEchoRequest,
        0,
        0,
        0,
        static_cast<std::uint8_t>(identifier >> 8),
        static_cast<std::uint8_t>(identifier),
        static_cast<std::uint8_t>(sequence >> 8),
        static_cast<std::uint8_t>(sequence),
    };
    // Computed while the checksum field is still zero. Identifier 1 and sequence 1 give the words
    // 0x0800, 0, 1 and 1, a sum of 0x0802 and a checksum of 0xF7FD; with that stored, the words
    // add up to 0xFFFF and the check yields 0.
    const std::uint16_t checksum = InternetChecksum(request);
    request[2] = static_cast<std::uint8_t>(checksum >> 8);
    request[3] = static_cast<std::uint8_t>(checksum);
    return request;
}

std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        sum += Read16(bytes, at);
    }
    // An odd last byte is the high half of a word padded with zero: 0x12 counts as 0x1200.
    if (at < bytes.size()) {
        sum += static_cast<std::uint32_t>(bytes[at]) << 8;
    }
    // Carries are added back in at the low end, and that can carry again: 0x1FFFF becomes 0x10000
    // and then 1, hence a loop.
    while (sum > 0xFFFF) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

EchoMatch MatchIcmpMessage(std::span<const std::uint8_t> message, std::uint32_t source,
                           const EchoExpectation& expected) {
    // A raw socket also hands over messages whose checksum the kernel has not checked yet.
    if (message.size() < kIcmpHeaderSize || InternetChecksum(message) != 0) {
        return EchoMatch::Unrelated;
    }
    switch (message[0]) {
    case kEchoReply:
        return source == expected.target && IsOurEcho(message, kEchoReply, expected)
                   ? EchoMatch::Reply
                   : EchoMatch::Unrelated;
    case kDestinationUnreachable:
    case kSourceQuench:
    case kTimeExceeded:
    case kParameterProblem: {
        // An error comes from whichever router gave up; it quotes our request's IP header
        // and at least its ICMP header.
        const auto quoted = ParseIpPacket(message.subspan(kIcmpHeaderSize), false);
        // The quoted packet is the one we sent, so the target is its destination and the type is a
        // request, not a reply. The sender of the error is not compared.
        return quoted && quoted->protocol == kProtocolIcmp &&
                       quoted->destination == expected.target &&
                       IsOurEcho(quoted->payload, kEchoRequest, expected)
                   ? EchoMatch::Error
                   : EchoMatch::Unrelated;
    }
    default:
        return EchoMatch::Unrelated;
    }
}

EchoMatch MatchQueuedError(std::span<const std::uint8_t> request, std::uint32_t destination,
                           const EchoExpectation& expected) {
    return destination == expected.target && IsOurEcho(request, kEchoRequest, expected)
               ? EchoMatch::Error
               : EchoMatch::Unrelated;
}

EchoMatch MatchIpPacket(std::span<const std::uint8_t> packet, const EchoExpectation& expected) {
    const auto parsed = ParseIpPacket(packet, true);
    if (!parsed || parsed->protocol != kProtocolIcmp) {
        return EchoMatch::Unrelated;
    }
    return MatchIcmpMessage(parsed->payload, parsed->source, expected);
}

std::array<std::uint8_t, kIcmpHeaderSize> MakeEcho6Request(std::uint16_t identifier,
                                                           std::uint16_t sequence) {
    // The layout is the same as for IPv4, but the checksum computed there does not hold for the
    // new type, and ICMPv6 also covers the IP addresses, so the field goes back to zero.
    std::array<std::uint8_t, kIcmpHeaderSize> request = MakeEchoRequest(identifier, sequence);
    request[0] = kEcho6Request;
    request[2] = 0;
    request[3] = 0;
    return request;
}

EchoMatch MatchIcmp6Message(std::span<const std::uint8_t> message, const IPv6Bytes& source,
                            const Echo6Expectation& expected) {
    if (message.size() < kIcmpHeaderSize) {
        return EchoMatch::Unrelated;
    }
    switch (message[0]) {
    case kEcho6Reply:
        return source == expected.target && IsOurEcho(message, kEcho6Reply, expected)
                   ? EchoMatch::Reply
                   : EchoMatch::Unrelated;
    case kDestination6Unreachable:
    case kPacketTooBig:
    case kTime6Exceeded:
    case kParameter6Problem: {
        // The error quotes our request's IPv6 header (no extension headers: we add none)
        // and at least its ICMPv6 header.
        const std::span<const std::uint8_t> quoted = message.subspan(kIcmpHeaderSize);
        // The size test keeps the reads and both subspans below in range. Byte 6 is the
        // next-header field.
        if (quoted.size() < kIp6HeaderSize || quoted[0] >> 4 != 6 ||
            quoted[6] != kNextHeaderIcmp6) {
            return EchoMatch::Unrelated;
        }
        // The destination fills bytes 24 to 39, behind 8 bytes of fixed fields and the 16-byte
        // source; the quoted ICMPv6 header starts at 40.
        return SameAddress(quoted.subspan(24), expected.target) &&
                       IsOurEcho(quoted.subspan(kIp6HeaderSize), kEcho6Request, expected)
                   ? EchoMatch::Error
                   : EchoMatch::Unrelated;
    }
    default:
        return EchoMatch::Unrelated;
    }
}

EchoMatch MatchQueuedError6(std::span<const std::uint8_t> request, const IPv6Bytes& destination,
                            const Echo6Expectation& expected) {
    return destination == expected.target && IsOurEcho(request, kEcho6Request, expected)
               ? EchoMatch::Error
               : EchoMatch::Unrelated;
}

} // namespace tarnwick
