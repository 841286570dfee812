#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

// The bytes of one ICMP echo exchange, without sockets: the request we send and the test of
// what comes back. Addresses are IPv4 in host byte order.

inline constexpr std::size_t kIcmpHeaderSize = 8;

// Echo request with no payload: the ICMP header alone, checksum filled in.
std::array<std::uint8_t, kIcmpHeaderSize> MakeEchoRequest(std::uint16_t identifier,
                                                          std::uint16_t sequence);

// The ones' complement sum of the bytes as 16-bit big-endian words; 0 over a message whose
// checksum field is correct.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes);

// What we are waiting for: the echo we sent to `target`.
struct EchoExpectation {
    std::uint32_t target = 0;
    // Unknown when the kernel chose it and would not tell.
    std::optional<std::uint16_t> identifier;
    std::uint16_t sequence = 0;
};

enum class EchoMatch {
    Unrelated, // someone else's traffic, or a damaged or truncated message: keep waiting
    Reply,     // the echo reply to our request
    Error,     // an ICMP error about our request: it will get no reply
};

// An ICMP message without IP header, as an ICMP datagram socket delivers it, and its sender.
EchoMatch MatchIcmpMessage(std::span<const std::uint8_t> message, std::uint32_t source,
                           const EchoExpectation& expected);

// What an ICMP datagram socket queues as the subject of an error it received: the ICMP header
// of the request the error is about, and where that request went.
EchoMatch MatchQueuedError(std::span<const std::uint8_t> request, std::uint32_t destination,
                           const EchoExpectation& expected);

// A whole IPv4 packet, as a raw ICMP socket delivers it.
EchoMatch MatchIpPacket(std::span<const std::uint8_t> packet, const EchoExpectation& expected);

// The same over IPv6 (ICMPv6). Both kinds of ICMPv6 socket deliver the message without the IP
// header, its checksum checked by the kernel, which also fills it in on sending.
using IPv6Bytes = std::array<std::uint8_t, 16>;

struct Echo6Expectation {
    IPv6Bytes target{};
    std::optional<std::uint16_t> identifier;
    std::uint16_t sequence = 0;
};

// Echo request (type 128) with no payload; the checksum is left to the kernel.
std::array<std::uint8_t, kIcmpHeaderSize> MakeEcho6Request(std::uint16_t identifier,
                                                           std::uint16_t sequence);

// An ICMPv6 message and its sender: our echo's reply (129), or an error (destination
// unreachable, packet too big, time exceeded, parameter problem) that quotes our request.
EchoMatch MatchIcmp6Message(std::span<const std::uint8_t> message, const IPv6Bytes& source,
                            const Echo6Expectation& expected);

// What an ICMPv6 datagram socket queues as the subject of an error: our request's ICMPv6
// header and where it went.
EchoMatch MatchQueuedError6(std::span<const std::uint8_t> request, const IPv6Bytes& destination,
                            const Echo6Expectation& expected);

} // namespace tarnwick
