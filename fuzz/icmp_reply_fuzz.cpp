// Any packet a raw or datagram ICMP or ICMPv6 socket might deliver, through the echo matchers.
#include "core/transport/icmp_echo.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // The second pass leaves the identifier unset, so the matchers also run without a known one.
    for (const bool knownIdentifier : {true, false}) {
        tarnwick::EchoExpectation expected;
        expected.target = 0x7F000001;
        expected.sequence = 1;
        if (knownIdentifier) {
            expected.identifier = 0x1234;
        }
        (void)tarnwick::MatchIpPacket(bytes, expected);
        (void)tarnwick::MatchIcmpMessage(bytes, 0x7F000001, expected);
        (void)tarnwick::MatchQueuedError(bytes, 0x7F000001, expected);

        tarnwick::Echo6Expectation expected6;
        expected6.target[15] = 1;
        expected6.sequence = 1;
        if (knownIdentifier) {
            expected6.identifier = 0x1234;
        }
        (void)tarnwick::MatchIcmp6Message(bytes, expected6.target, expected6);
        (void)tarnwick::MatchQueuedError6(bytes, expected6.target, expected6);
    }
    // The match results are dropped because arbitrary bytes may or may not match; a run fails only
    // if a matcher crashes or trips a sanitizer.
    return 0;
}
