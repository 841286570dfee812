/*
 * Checks the building of ICMP echo requests and the sorting of incoming packets into our reply, an
 * error about our request, or something unrelated. Small helpers build messages and wrap them in
 * IP headers, and the tests then alter one property at a time and compare the verdict with an
 * expectation of address, identifier and sequence. The matchers are tried on whole IP packets, on
 * bare ICMP messages with the sender given apart, and on a quoted request alone. IPv4 comes first,
 * then the IPv6 counterparts.
 */
#include "core/transport/icmp_echo.h"
#include "tests/icmp_packets.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using namespace tarnwick::testing;

// Addresses are plain integers with the first octet in the highest byte, so 198 is the leading
// 0xC6.
constexpr std::uint32_t kTarget = 0xC6336402; // 198.51.100.2
constexpr std::uint32_t kUs = 0xC6336401;     // 198.51.100.1
constexpr std::uint32_t kRouter = 0xC63364FE; // 198.51.100.254
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSeq = 7;

// The code comes last, unlike in IcmpMessage, so that the usual code 0 can be left out.
Bytes Icmp(std::uint8_t type, std::uint16_t id, std::uint16_t seq, const Bytes& rest = {},
           std::uint8_t code = 0) {
    return IcmpMessage(type, code, id, seq, rest);
}

// Addresses default to a packet from the target to us.
struct Ip {
    std::uint32_t source = kTarget;
    std::uint32_t destination = kUs;
    std::uint8_t protocol = 1;
    std::size_t optionWords = 0;
    // The 16-bit field of fragment flags and offset. The 0x2000 used below is the more-fragments
    // flag with offset 0, a first fragment.
    std::uint16_t fragment = 0;
};

Bytes Packet(const Ip& ip, const Bytes& payload) {
    return IpPacket({ip.source, ip.destination, ip.protocol, ip.optionWords, ip.fragment}, payload);
}

Bytes Request() {
    // The request comes from the code under test, so the errors below quote the very bytes that
    // would be sent.
    const auto request = MakeEchoRequest(kId, kSeq);
    return Bytes(request.begin(), request.end());
}

Bytes Reply(std::uint16_t id = kId, std::uint16_t seq = kSeq) {
    return Icmp(0, id, seq);
}

// An ICMP error quoting a request's IP header and its ICMP header, as routers do.
Bytes ErrorAbout(std::uint8_t type, const Bytes& request,
                 const Ip& quoted = {.source = kUs, .destination = kTarget}) {
    // The identifier and sequence places are the error's second four header bytes, zero here. The
    // quoted IP packet follows them, and the last argument sets code 1.
    return Icmp(type, 0, 0, Packet(quoted, request), 1);
}

const EchoExpectation kExpected{kTarget, kId, kSeq};

TEST(IcmpEcho, RequestIsAnEightByteHeaderWithItsChecksum) {
    // The checksum by hand: 0x0800 + 0x1234 + 0x0007 = 0x1A3B, whose complement is 0xE5C4, stored
    // high byte first.
    EXPECT_EQ(MakeEchoRequest(kId, kSeq),
              (std::array<std::uint8_t, 8>{8, 0, 0xE5, 0xC4, 0x12, 0x34, 0x00, 0x07}));
    // A message that already carries its checksum sums to 0xFFFF, so its complement is 0. The
    // large identifier and sequence force carries that must be folded back in.
    EXPECT_EQ(InternetChecksum(MakeEchoRequest(0xFFFF, 0xFFFF)), 0);
    // The worked example of RFC 1071, and an odd length padded with a zero byte.
    const Bytes sample{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // The words add up to 0x2DDF0; folding the carry gives 0xDDF2, and the complement is 0x220D.
    EXPECT_EQ(InternetChecksum(sample), 0x220D);
    // 0x1234 + 0x5600 = 0x6834. The cast is needed because ~ works on int and would give a
    // negative number.
    EXPECT_EQ(InternetChecksum(Bytes{0x12, 0x34, 0x56}), static_cast<std::uint16_t>(~0x6834));
}

TEST(IcmpEcho, RawPacketsAreMatchedBySourceIdentifierSequenceAndChecksum) {
    Bytes badChecksum = Reply();
    // Byte 2 is the high byte of the checksum, so the rest of the reply stays valid and the
    // checksum alone decides.
    badChecksum[2] ^= 0x01;
    Bytes replyWithPadding = Packet({}, Reply());
    // A matcher that took the packet's size instead of its total length would sum these two bytes
    // as well and refuse a good reply.
    replyWithPadding.insert(replyWithPadding.end(), {0xAA, 0xBB}); // behind the total length
    const Bytes request = Request();

    // A reply must come from the target itself, but an error may come from a router on the way, so
    // what it quotes decides: destination, protocol, identifier and sequence. Types 3 and 11 count
    // as errors, while a redirect, type 5, does not end the wait for a reply.
    const struct {
        const char* what;
        Bytes packet;
        EchoMatch expected;
    } cases[] = {
        {"our reply", Packet({}, Reply()), EchoMatch::Reply},
        {"our reply with IP options", Packet({.optionWords = 2}, Reply()), EchoMatch::Reply},
        {"our reply with link padding", replyWithPadding, EchoMatch::Reply},
        {"other identifier", Packet({}, Reply(kId + 1)), EchoMatch::Unrelated},
        {"other sequence", Packet({}, Reply(kId, kSeq + 1)), EchoMatch::Unrelated},
        {"other source", Packet({.source = kRouter}, Reply()), EchoMatch::Unrelated},
        {"bad checksum", Packet({}, badChecksum), EchoMatch::Unrelated},
        {"non-zero code", Packet({}, Icmp(0, kId, kSeq, {}, 1)), EchoMatch::Unrelated},
        {"our own request seen going out", Packet({.source = kUs, .destination = kTarget}, request),
         EchoMatch::Unrelated},
        {"not ICMP", Packet({.protocol = 17}, Reply()), EchoMatch::Unrelated},
        {"a fragment", Packet({.fragment = 0x2000}, Reply()), EchoMatch::Unrelated},
        {"unreachable about our echo", Packet({.source = kRouter}, ErrorAbout(3, request)),
         EchoMatch::Error},
        {"time exceeded about our echo", Packet({.source = kRouter}, ErrorAbout(11, request)),
         EchoMatch::Error},
        {"error quoting IP options",
         Packet({},
                ErrorAbout(3, request, {.source = kUs, .destination = kTarget, .optionWords = 1})),
         EchoMatch::Error},
        {"error about another echo", Packet({}, ErrorAbout(3, Icmp(8, kId, kSeq + 1))),
         EchoMatch::Unrelated},
        {"error about an echo elsewhere",
         Packet({}, ErrorAbout(3, request, {.source = kUs, .destination = kRouter})),
         EchoMatch::Unrelated},
        {"error about a UDP datagram",
         Packet({},
                ErrorAbout(3, request, {.source = kUs, .destination = kTarget, .protocol = 17})),
         EchoMatch::Unrelated},
        {"error quoting too little",
         Packet({}, ErrorAbout(3, Bytes(request.begin(), request.begin() + 7))),
         EchoMatch::Unrelated},
        {"redirect about our echo", Packet({}, ErrorAbout(5, request)), EchoMatch::Unrelated},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchIpPacket(c.packet, kExpected), c.expected) << c.what;
    }
}

TEST(IcmpEcho, DamagedHeadersAndEveryTruncationAreUnrelated) {
    Bytes ipv6 = Packet({}, Reply());
    // Version 6 in the high half of the byte, with the usual header length of 5 words.
    ipv6[0] = 0x65;
    Bytes shortHeaderLength = Packet({}, Reply());
    // A header length of 4 words is 16 bytes, below the 20 an IPv4 header needs.
    shortHeaderLength[0] = 0x44;
    Bytes headerPastEnd = Packet({}, Reply());
    // 15 words claim a 60-byte header, more than the whole packet of 28 bytes.
    headerPastEnd[0] = 0x4F;
    Bytes totalBelowHeader = Packet({}, Reply());
    // Byte 3 is the low byte of the total length; 19 is less than the header alone.
    totalBelowHeader[3] = 19;
    Bytes totalPastEnd = Packet({}, Reply());
    // The total length now claims one byte more than is there.
    totalPastEnd[3] += 1;
    for (const Bytes& packet :
         {ipv6, shortHeaderLength, headerPastEnd, totalBelowHeader, totalPastEnd, Bytes{}}) {
        EXPECT_EQ(MatchIpPacket(packet, kExpected), EchoMatch::Unrelated);
    }

    // Every prefix of a good reply and of a good error is cut short; none may be read past.
    const Bytes request = Request();
    for (const Bytes& whole : {Packet({}, Reply()), Packet({}, ErrorAbout(3, request))}) {
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(MatchIpPacket(cut, kExpected), EchoMatch::Unrelated) << size;
            // Drops the 20-byte IP header. The minimum keeps the start within cuts shorter than
            // that, which become empty messages.
            const Bytes message(cut.begin() + std::min<std::ptrdiff_t>(20, std::ssize(cut)),
                                cut.end());
            // The bare message has no IP total length to betray the cut, so this matcher has to
            // notice it by itself.
            EXPECT_EQ(MatchIcmpMessage(message, kTarget, kExpected), EchoMatch::Unrelated) << size;
        }
    }
}

TEST(IcmpEcho, DatagramMessagesMatchAnyIdentifierWhenItIsUnknown) {
    // Without an identifier, the sequence and the sender still have to match, as the last two of
    // these four checks show.
    const EchoExpectation unknownId{kTarget, std::nullopt, kSeq};
    EXPECT_EQ(MatchIcmpMessage(Reply(0x4321), kTarget, unknownId), EchoMatch::Reply);
    EXPECT_EQ(MatchIcmpMessage(Reply(0x4321), kTarget, kExpected), EchoMatch::Unrelated);
    EXPECT_EQ(MatchIcmpMessage(Reply(0x4321, kSeq + 1), kTarget, unknownId), EchoMatch::Unrelated);
    EXPECT_EQ(MatchIcmpMessage(Reply(), kRouter, unknownId), EchoMatch::Unrelated);

    const Bytes request = Request();
    // Takes the request that failed and the address it was sent to, with no ICMP error header in
    // front.
    EXPECT_EQ(MatchQueuedError(request, kTarget, kExpected), EchoMatch::Error);
    EXPECT_EQ(MatchQueuedError(request, kRouter, kExpected), EchoMatch::Unrelated);
    EXPECT_EQ(MatchQueuedError(Icmp(8, kId, kSeq + 1), kTarget, kExpected), EchoMatch::Unrelated);
    EXPECT_EQ(MatchQueuedError(Bytes(request.begin(), request.begin() + 6), kTarget, kExpected),
              EchoMatch::Unrelated);
}

// ICMPv6: the kernel checks and fills the checksum, so only type, sender, identifier and
// sequence tell our reply; an error must quote our request behind an IPv6 header.
TEST(IcmpEcho, IPv6MessagesAreMatchedBySourceIdentifierAndSequence) {
    IPv6Bytes loopback{};
    loopback[15] = 1;
    IPv6Bytes other = loopback;
    other[15] = 2;
    const Echo6Expectation expected{loopback, 0x1234, 7};
    const auto request = MakeEcho6Request(0x1234, 7);
    EXPECT_EQ(request[0], 128);
    EXPECT_EQ(request[2], 0);
    EXPECT_EQ(request[3], 0);
    Bytes reply(request.begin(), request.end());
    // Turning the type from 128 to 129 makes the request a reply. Its checksum stays zero, so the
    // match below cannot depend on one.
    reply[0] = 129;
    // An error: type, code, 4 unused bytes, then the quoted IPv6 header (next header 58,
    // destination at byte 24) and our request.
    const auto error = [&](std::uint8_t type, const IPv6Bytes& destination, std::uint8_t next) {
        Bytes message{type, 0, 0, 0, 0, 0, 0, 0};
        Bytes header(40, 0);
        // Payload length and source address stay zero, so a match rests on the next header, the
        // destination and the quoted request. The finished message is 8 + 40 + 8 = 56 bytes.
        header[0] = 0x60;
        header[6] = next;
        std::copy(destination.begin(), destination.end(), header.begin() + 24);
        message.insert(message.end(), header.begin(), header.end());
        message.insert(message.end(), request.begin(), request.end());
        return message;
    };
    Bytes otherSequence = reply;
    // The low byte of the sequence, 7 in the request.
    otherSequence[7] = 8;
    const struct {
        const char* what;
        Bytes message;
        IPv6Bytes source;
        EchoMatch match;
    } cases[] = {
        {"our reply", reply, loopback, EchoMatch::Reply},
        {"from another address", reply, other, EchoMatch::Unrelated},
        {"another sequence", otherSequence, loopback, EchoMatch::Unrelated},
        {"our own request", Bytes(request.begin(), request.end()), loopback, EchoMatch::Unrelated},
        {"unreachable", error(1, loopback, 58), other, EchoMatch::Error},
        {"packet too big", error(2, loopback, 58), other, EchoMatch::Error},
        {"time exceeded", error(3, loopback, 58), other, EchoMatch::Error},
        {"about another destination", error(1, other, 58), other, EchoMatch::Unrelated},
        {"about another protocol", error(1, loopback, 17), other, EchoMatch::Unrelated},
        {"cut short", Bytes(reply.begin(), reply.begin() + 7), loopback, EchoMatch::Unrelated},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchIcmp6Message(c.message, c.source, expected), c.match) << c.what;
    }
    // Every truncation of an error is unrelated, never read past its end.
    const Bytes whole = error(1, loopback, 58);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // The span covers a prefix of the full error, so the missing bytes still lie right behind
        // it and only the span's length marks the end.
        EXPECT_EQ(MatchIcmp6Message(std::span(whole.data(), length), loopback, expected),
                  EchoMatch::Unrelated)
            << length;
    }
    EXPECT_EQ(MatchQueuedError6(request, loopback, expected), EchoMatch::Error);
    EXPECT_EQ(MatchQueuedError6(request, other, expected), EchoMatch::Unrelated);
    // The quoted message must be an echo request; the same bytes with the reply type are refused.
    EXPECT_EQ(MatchQueuedError6(reply, loopback, expected), EchoMatch::Unrelated);
}

} // namespace
} // namespace tarnwick
