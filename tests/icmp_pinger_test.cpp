/*
 * Exercises the ICMP pinger against loopback, against a simulated remote host and as the source of
 * a game server's ping. Tests that change privileges or the network do their work in a lambda that
 * returns a flat list of ints, and the expectations then read that list by position, so the two
 * must change together. Inside such a lambda the order is fixed: network first, then the loss of
 * root, then the pinger, whose choice of socket depends on both. Two helper classes play the other
 * end, each with a thread that its destructor stops and joins.
 */
#include "core/servers/quake3_server.h"
#include "core/transport/icmp_pinger.h"
#include "tests/icmp_packets.h"
#include "tests/support/child_process.h"
#include "tests/support/ipv6_loopback.h"
#include "tests/support/private_network.h"

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <latch>
#include <linux/if_tun.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

using namespace tarnwick::testing;
using namespace tarnwick::test;
using Clock = std::chrono::steady_clock;

// A sane round trip: measured, and far below the time-out.
constexpr int kSaneRoundTrip = 2000;
// Well below the time-out: an answer that did not wait for it.
constexpr int kPromptly = 5000;

// Counts whole milliseconds and drops the rest, so 300.9 ms reads as 300; a lower bound such as
// "at least 300" therefore holds only when the full time has passed.
int ElapsedSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The result of one ping and how long it took.
struct TimedPing {
    // Starts as the value the tests expect of a ping without a round trip.
    int result = -1;
    int elapsed = 0;
};

// Times the call from outside because a failed ping returns only -1, which does not tell an answer
// at once from one after the whole time-out.
TimedPing PingTimed(const IcmpPinger& pinger, const std::string& host) {
    const Clock::time_point start = Clock::now();
    const int result = pinger.Ping(host);
    return {result, ElapsedSince(start)};
}

// ---- Network set-up inside a child ---------------------------------------------------------

// Which groups may open ICMP datagram sockets, in the current network namespace.
void SetPingGroupRange(const std::string& range) {
    // The text is the lowest and the highest group id. "0 2147483647" admits every group, while "1
    // 0" has its low end above its high end and so admits none.
    WriteNetworkSetting("ipv4/ping_group_range", range);
}

// Leaves root for nobody: no raw sockets any more.
void BecomeUnprivileged() {
    const gid_t nobody = 65534;
    // The user id goes last: once it is given up, the process may no longer change its groups. The
    // first call that fails ends the chain, so the test does not go on with half the privileges
    // dropped.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        throw Unsupported{ErrnoText("cannot drop to uid and gid 65534")};
    }
}

// Enters a private network if `kind` needs one, and sets up the child so that `kind` is the
// only kind it can open: a datagram socket is admitted by ping_group_range in the private
// network and used by an unprivileged process, so that a raw socket is out of reach.
void PrepareFor(IcmpSocketKind kind, bool privateNetwork) {
    // The datagram kind gets a private network even when the caller asks for none, because the
    // next step changes a network-wide setting that must not reach the machine's own network.
    if (privateNetwork || kind == IcmpSocketKind::Datagram) {
        EnterPrivateNetwork();
    }
    if (kind == IcmpSocketKind::Datagram) {
        // Written while still root; after the next line the process could not change the setting.
        // The raw kind skips both steps, since it needs the privileges.
        SetPingGroupRange("0 2147483647");
        BecomeUnprivileged();
    }
}

// Call it after PrepareFor, as the pinger picks its socket when it is built. The list holds just
// the wanted kind, so there is no fallback that could let a test pass with the other one.
std::unique_ptr<IcmpPinger> PingerOf(IcmpSocketKind kind,
                                     int timeout = IcmpPinger::kTimeoutMilliseconds) {
    auto pinger =
        std::make_unique<IcmpPinger>(std::initializer_list<IcmpSocketKind>{kind}, timeout);
    // With a single kind to choose from, a different Kind() means that the socket could not be
    // opened. That is reported as a limit of the machine and not as a failed expectation.
    if (pinger->Kind() != kind) {
        throw Unsupported{kind == IcmpSocketKind::Raw
                              ? "this machine allows no raw ICMP socket (needs root or "
                                "CAP_NET_RAW)"
                              : "no ICMP datagram socket, even where ping_group_range admits "
                                "every group"};
    }
    return pinger;
}

// ---- A remote host behind a tunnel ---------------------------------------------------------

constexpr std::uint32_t kTunnelAddress = 0xC6336401; // 198.51.100.1, ours
constexpr std::uint32_t kPeerAddress = 0xC6336402;   // 198.51.100.2, the host we ping
// Sends a reply with the right id and sequence number, so that only its source address gives it
// away.
constexpr std::uint32_t kStranger = 0xC6336403;      // 198.51.100.3
// Errors come from here and not from the pinged host, so they can be matched to a request only by
// the packet they quote.
constexpr std::uint32_t kRouter = 0xC63364FE;        // 198.51.100.254
constexpr const char* kPeer = "198.51.100.2";
// Long enough to tell the late reply from noise sent at once, and far below kSaneRoundTrip (60
// against 2000).
constexpr int kLateMilliseconds = 60;

// Selects the packets that Respond sends for one echo request; the test table pairs each value
// with the round trip it must lead to.
enum class Answer {
    Reply,
    LateReply,      // after kLateMilliseconds
    NoiseThenReply, // at once replies and errors that are not ours, the reply only late
    HostUnreachable,
    Silence,
};

// Plays the remote host kPeer: a tunnel interface in the child's private network carries
// every packet for 198.51.100.0/24 to this object, which answers each echo request as told.
class TunnelPeer {
public:
    // Needs root and a private network. The thread starts last, when the interface has its address
    // and is up; a throw before that leaves no running thread behind.
    explicit TunnelPeer(Answer answer)
        : answer_(answer), tunnel_(::open("/dev/net/tun", O_RDWR | O_CLOEXEC)) {
        if (tunnel_.get() < 0) {
            throw Unsupported{ErrnoText("cannot open /dev/net/tun")};
        }
        ifreq request{};
        // IFF_TUN delivers bare IP packets without an Ethernet header, and IFF_NO_PI leaves out
        // the 4-byte prefix, so the first byte read is the first byte of the IP header. Serve's
        // offsets depend on both flags.
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, "tarnwick0", IFNAMSIZ - 1);
        if (::ioctl(tunnel_.get(), TUNSETIFF, &request) != 0) {
            throw Unsupported{ErrnoText("cannot make a tunnel interface")};
        }
        // This socket carries no traffic; interface settings are made through ioctl calls on any
        // IPv4 socket.
        const UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        SetAddress(control.get(), request, SIOCSIFADDR, kTunnelAddress);
        // The mask follows the address, because setting an IPv4 address gives the interface a mask
        // of its own. With 24 bits the peer, the stranger and the router all lie behind the
        // tunnel.
        SetAddress(control.get(), request, SIOCSIFNETMASK, 0xFFFFFF00);
        SetInterfaceUp(request.ifr_name);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread holds a pointer to this object, so a copy or a move would leave it serving the
    // wrong one.
    TunnelPeer(const TunnelPeer&) = delete;
    TunnelPeer& operator=(const TunnelPeer&) = delete;
    // The flag comes before the join, or the join would wait forever. The thread sees it after at
    // most one 20 ms poll, plus any delay it is just sleeping through, and the tunnel stays open
    // until it has ended.
    ~TunnelPeer() {
        stop_ = true;
        thread_.join();
    }

private:
    // Takes the request by value: the address shares its storage with the interface flags, so
    // writing it into the caller's copy would overwrite them. Only the interface name is needed
    // from the caller.
    static void SetAddress(int control, ifreq request, unsigned long which, std::uint32_t address) {
        sockaddr_in value{};
        value.sin_family = AF_INET;
        value.sin_addr.s_addr = htonl(address);
        std::memcpy(&request.ifr_addr, &value, sizeof value);
        if (::ioctl(control, which, &request) != 0) {
            throw std::runtime_error(ErrnoText("setting the tunnel address"));
        }
    }

    // One write is one packet, which the kernel then treats as received from the network. Failure
    // is printed, not thrown, since an exception that leaves the thread's function would end the
    // process.
    void Send(const Bytes& packet) const {
        if (::write(tunnel_.get(), packet.data(), packet.size()) < 0) {
            std::perror("tunnel write");
        }
    }

    void Serve() const {
        std::array<std::uint8_t, 2048> buffer{};
        while (!stop_) {
            pollfd waiting{tunnel_.get(), POLLIN, 0};
            // Zero is a poll that timed out and a negative value one that failed; both lead back
            // to the stop flag, which bounds how long the destructor waits.
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            // One read gives one packet. The size test comes first and also catches -1, so no byte
            // left from an earlier packet is judged. 28 is a 20-byte IP header plus 8 bytes of
            // ICMP; 0x45 means IPv4 without options, which puts the ICMP type at offset 20.
            const ssize_t got = ::read(tunnel_.get(), buffer.data(), buffer.size());
            // Only echo requests for the peer; the kernel sends other things down a tunnel too.
            if (got < 28 || buffer[0] != 0x45 || buffer[9] != 1 || buffer[20] != 8) {
                continue;
            }
            const Bytes request(buffer.begin(), buffer.begin() + got);
            if (Get32(request, 16) != kPeerAddress) {
                continue;
            }
            Respond(request);
        }
    }

    // Runs on Serve's thread, so a delay here also holds up the next request. Offsets count from
    // the IP header: the ICMP part starts at 20, its id at 24, its sequence number at 26 and its
    // payload at 28.
    void Respond(const Bytes& request) const {
        const std::uint16_t id = Get16(request, 24);
        const std::uint16_t seq = Get16(request, 26);
        const Bytes payload(request.begin() + 28, request.end());
        // Checksums are computed after the id and sequence number are put in, so a reply with a
        // changed field is well formed and can be refused only for that field.
        const auto reply = [&](std::uint32_t from, std::uint16_t replyId, std::uint16_t replySeq) {
            return IpPacket({.source = from, .destination = kTunnelAddress},
                            IcmpMessage(0, 0, replyId, replySeq, payload));
        };
        // Quotes the first 28 bytes, the IP header and the ICMP header of the packet it is about.
        // That is just enough to hold the id and sequence number by which an error is matched.
        const auto unreachable = [&](const Bytes& about) {
            const Bytes quoted(about.begin(), about.begin() + 28);
            return IpPacket({.source = kRouter, .destination = kTunnelAddress},
                            IcmpMessage(3, 1, 0, 0, quoted));
        };
        switch (answer_) {
        case Answer::Reply:
            Send(reply(kPeerAddress, id, seq));
            break;
        case Answer::LateReply:
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateMilliseconds));
            Send(reply(kPeerAddress, id, seq));
            break;
        case Answer::NoiseThenReply: {
            // Each packet before the pause is wrong in one respect only, so accepting any one of
            // them points to the check that is lacking.
            Bytes damaged = reply(kPeerAddress, id, seq);
            // Byte 22 is the first byte of the ICMP checksum, and the XOR is sure to change it.
            // The IP header checksum covers only the first 20 bytes and stays correct.
            damaged[22] ^= 0x55; // the ICMP checksum
            Send(damaged);
            // The cast wraps the sum, so id 65535 becomes 0.
            Send(reply(kPeerAddress, static_cast<std::uint16_t>(id + 1), seq));
            Send(reply(kPeerAddress, id, static_cast<std::uint16_t>(seq + 1)));
            Send(reply(kStranger, id, seq));
            // A real error, but about a request with the next sequence number: the id alone must
            // not be enough to end the ping.
            Send(unreachable(IpPacket({.source = kTunnelAddress, .destination = kPeerAddress},
                                      IcmpMessage(8, 0, id, static_cast<std::uint16_t>(seq + 1)))));
            // A pinger that fell for the noise would report less than 60 ms or -1; only the reply
            // after this pause gives 60 or more.
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateMilliseconds));
            Send(reply(kPeerAddress, id, seq));
            break;
        }
        case Answer::HostUnreachable:
            Send(unreachable(request));
            break;
        case Answer::Silence:
            break;
        }
    }

    // Fixed before the thread starts, so both threads may read it without a lock; stop_ is the one
    // member written while the thread runs.
    const Answer answer_;
    const UniqueFd tunnel_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---- Each socket kind ----------------------------------------------------------------------

class IcmpPingerKindTest : public ::testing::TestWithParam<IcmpSocketKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, IcmpPingerKindTest,
                         ::testing::Values(IcmpSocketKind::Raw, IcmpSocketKind::Datagram),
                         [](const auto& kind) {
                             // Becomes part of the test name, where GoogleTest accepts only
                             // letters, digits and underscores.
                             return kind.param == IcmpSocketKind::Raw ? "Raw" : "Datagram";
                         });

TEST_P(IcmpPingerKindTest, EchoesFromLoopbackAddresses) {
    const IcmpSocketKind kind = GetParam();
    const std::vector<std::string> hosts{"127.0.0.1", "127.0.0.2", "127.1.2.3"};
    CHILD_VALUES_OR_SKIP(values, [&] {
        PrepareFor(kind, false);
        const auto pinger = PingerOf(kind);
        std::vector<int> results;
        for (const std::string& host : hosts) {
            results.push_back(pinger->Ping(host));
        }
        return results;
    });
    // Asserted before the loop, which would otherwise index past the end of a short list.
    ASSERT_EQ(values.size(), hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_GE(values[i], 0) << hosts[i];
        EXPECT_LT(values[i], kSaneRoundTrip) << hosts[i];
    }
}

// ICMPv6 to the IPv6 loopback address, with the same kind of socket; an unroutable IPv6
// address in a network of nothing but loopback fails at once.
TEST_P(IcmpPingerKindTest, EchoesOverIPv6) {
    SKIP_WITHOUT_IPV6();
    const IcmpSocketKind kind = GetParam();
    CHILD_VALUES_OR_SKIP(values, [&] {
        PrepareFor(kind, true);
        // Asked again inside, because a private network has a loopback interface of its own,
        // whatever the machine's network offers.
        if (!test::HasIPv6Loopback()) {
            throw Unsupported{"the private network has no ::1"};
        }
        const auto pinger = PingerOf(kind);
        const TimedPing loopback = PingTimed(*pinger, "::1");
        const TimedPing unroutable = PingTimed(*pinger, "2001:db8::1");
        // Positions matter: result for ::1, result and elapsed time for the unroutable address,
        // then the result for the unspecified one.
        return std::vector<int>{loopback.result, unroutable.result, unroutable.elapsed,
                                pinger->Ping("::")};
    });
    ASSERT_EQ(values.size(), 4u);
    EXPECT_GE(values[0], 0);
    EXPECT_LT(values[0], kSaneRoundTrip);
    EXPECT_EQ(values[1], -1);
    EXPECT_LT(values[2], kPromptly);
    EXPECT_EQ(values[3], -1) << "the unspecified address is never pinged";
}

TEST_P(IcmpPingerKindTest, ConcurrentPingsEachGetTheirOwnReply) {
    // Every raw socket sees all the others' requests and replies.
    const IcmpSocketKind kind = GetParam();
    constexpr int kThreads = 20;
    constexpr int kRounds = 3;
    CHILD_VALUES_OR_SKIP(values, [&] {
        PrepareFor(kind, false);
        const auto pinger = PingerOf(kind);
        // A slot that no ping filled stays -2, distinct from the -1 of a failed ping; both fall
        // short of the expected 0.
        std::vector<int> results(kThreads * kRounds, -2);
        // Holds every worker until all 20 have arrived, so that their pings overlap.
        std::latch start(kThreads);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            // The index t is copied since the loop goes on changing it; the pinger is shared by
            // all threads on purpose.
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int round = 0; round < kRounds; ++round) {
                    // Each ping has a slot of its own, so no lock is needed: thread 19 in round 2
                    // writes 19 * 3 + 2 = 59, the last of 60.
                    results[static_cast<std::size_t>(t * kRounds + round)] =
                        pinger->Ping("127.0.0.1");
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        return results;
    });
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kThreads * kRounds));
    for (const int value : values) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, kSaneRoundTrip);
    }
}

TEST_P(IcmpPingerKindTest, TakesOnlyItsOwnReplyAndGivesUpOnErrorsAndSilence) {
    const IcmpSocketKind kind = GetParam();
    // The silent case has to sit out its whole time-out, so it gets a short one. The other cases
    // keep the full time-out, which shows that an error ends the wait early.
    constexpr int kShortTimeout = 300;
    const struct {
        const char* what;
        Answer answer;
        int timeout;
        int atLeast; // -1: expect no round trip
    } cases[] = {
        {"reply", Answer::Reply, IcmpPinger::kTimeoutMilliseconds, 0},
        {"late reply", Answer::LateReply, IcmpPinger::kTimeoutMilliseconds, kLateMilliseconds},
        {"noise, then the reply", Answer::NoiseThenReply, IcmpPinger::kTimeoutMilliseconds,
         kLateMilliseconds},
        {"host unreachable", Answer::HostUnreachable, IcmpPinger::kTimeoutMilliseconds, -1},
        {"silence", Answer::Silence, kShortTimeout, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHILD_VALUES_OR_SKIP(values, [&] {
            EnterPrivateNetwork();
            // Made before PrepareFor, which gives up root for the datagram kind. Being declared
            // before the pinger, it also outlives it and can answer until the ping is over.
            const TunnelPeer peer(c.answer);
            PrepareFor(kind, false);
            const auto pinger = PingerOf(kind, c.timeout);
            const TimedPing ping = PingTimed(*pinger, kPeer);
            return std::vector<int>{ping.result, ping.elapsed};
        });
        ASSERT_EQ(values.size(), 2U);
        const int result = values[0];
        const int elapsed = values[1];
        if (c.atLeast >= 0) {
            EXPECT_GE(result, c.atLeast);
            EXPECT_LT(result, kSaneRoundTrip);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_LT(elapsed, kPromptly);
        }
        // The upper bound alone would also accept a pinger that gave up at once.
        if (c.answer == Answer::Silence) {
            EXPECT_GE(elapsed, kShortTimeout) << "gave up before the time-out";
        }
    }
}

TEST_P(IcmpPingerKindTest, UnroutableAddressesFailAtOnce) {
    const IcmpSocketKind kind = GetParam();
    const std::vector<std::string> hosts{"192.0.2.1", "255.255.255.255"};
    CHILD_VALUES_OR_SKIP(values, [&] {
        PrepareFor(kind, true); // a network with nothing but loopback
        const auto pinger = PingerOf(kind);
        std::vector<int> results;
        for (const std::string& host : hosts) {
            const TimedPing ping = PingTimed(*pinger, host);
            // Two values for each host: the second host's result is at 2 and its time at 3, as the
            // loop below reads them.
            results.insert(results.end(), {ping.result, ping.elapsed});
        }
        return results;
    });
    ASSERT_EQ(values.size(), 2 * hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_EQ(values[2 * i], -1) << hosts[i];
        EXPECT_LT(values[2 * i + 1], kPromptly) << hosts[i];
    }
}

// ---- Choosing the kind, and input that gets no echo ----------------------------------------

TEST(IcmpPinger, PrefersTheDatagramSocketThenRawElseNotLoaded) {
    CHILD_VALUES_OR_SKIP(values, [] {
        if (::geteuid() != 0) {
            throw Unsupported{"needs root"};
        }
        EnterPrivateNetwork();
        std::vector<int> results;
        // The pinger chooses its socket when it is built, so each step sets the range first and
        // then makes a new pinger. Here only the raw socket is left; with the range opened next,
        // both are possible and the datagram one must win.
        SetPingGroupRange("1 0"); // no group may open a datagram socket
        results.push_back(static_cast<int>(IcmpPinger().Kind()));
        SetPingGroupRange("0 2147483647");
        results.push_back(static_cast<int>(IcmpPinger().Kind()));
        // Closed again while still root. Without root and without an admitted group neither kind
        // can be opened.
        SetPingGroupRange("1 0");
        BecomeUnprivileged();
        const IcmpPinger none;
        results.push_back(static_cast<int>(none.Kind()));
        results.push_back(none.IsLoaded() ? 1 : 0);
        results.push_back(none.Ping("127.0.0.1"));
        return results;
    });
    EXPECT_EQ(values, (std::vector<int>{static_cast<int>(IcmpSocketKind::Raw),
                                        static_cast<int>(IcmpSocketKind::Datagram),
                                        static_cast<int>(IcmpSocketKind::None), 0, -1}));
}

TEST(IcmpPinger, NamesBadAddressesAndUnavailableIcmpGiveMinusOneAtOnce) {
    // May find no usable socket on this machine. The table still holds then, as every row expects
    // -1, and the positive checks at the end are skipped.
    const IcmpPinger available;
    IcmpPinger disabled;
    disabled.SetEnabled(false);
    const IcmpPinger notLoaded({});
    EXPECT_FALSE(notLoaded.IsLoaded());
    EXPECT_EQ(notLoaded.Kind(), IcmpSocketKind::None);

    const struct {
        const char* what;
        const IcmpPinger& pinger;
        // A std::string, because one row holds a zero byte: its explicit length of 11 is the 9
        // characters of the address, the zero and the x. A C string would end at the zero and
        // leave a valid address.
        std::string host;
    } cases[] = {
        {"a host name", available, "localhost"},
        {"a name that would need the network", available, "server.example.invalid"},
        {"empty", available, ""},
        {"a part over 255", available, "999.1.2.3"},
        {"five parts", available, "1.2.3.4.5"},
        {"short form", available, "127.1"},
        {"trailing text", available, "127.0.0.1 x"},
        {"an embedded zero byte", available, std::string("127.0.0.1\0x", 11)},
        {"the any address", available, "0.0.0.0"},
        {"disabled", disabled, "127.0.0.1"},
        {"not loaded", notLoaded, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        const TimedPing ping = PingTimed(c.pinger, c.host);
        EXPECT_EQ(ping.result, -1) << c.what;
        EXPECT_LT(ping.elapsed, kPromptly) << c.what;
    }
    if (available.IsLoaded()) {
        // The same pinger does answer for a real address, once enabled.
        EXPECT_GE(available.Ping("127.0.0.1"), 0);
        // Switching off is not final: the same object must answer again.
        disabled.SetEnabled(true);
        EXPECT_GE(disabled.Ping("127.0.0.1"), 0);
    }
}

// ---- The ping of a query -------------------------------------------------------------------

// A Quake 3 server on loopback that answers every datagram after a delay, so that its UDP
// round trip is long and an ICMP round trip on loopback is short.
class SlowStatusServer {
public:
    // Separates the two sources of a ping: a value below it can only be the echo's, one at or
    // above it is the UDP round trip.
    static constexpr int kDelayMilliseconds = 300;

    // The port is left at 0, so bind picks a free one and getsockname reads it back. It is stored
    // before the thread starts.
    SlowStatusServer() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_.get() < 0 ||
            ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error(ErrnoText("status server"));
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    SlowStatusServer(const SlowStatusServer&) = delete;
    SlowStatusServer& operator=(const SlowStatusServer&) = delete;
    ~SlowStatusServer() {
        stop_ = true;
        thread_.join();
    }

    std::uint16_t Port() const { return port_; }

private:
    void Serve() const {
        // Four 0xFF bytes and the command, one info line naming the server "x", and no player
        // lines. The terminating zero is left off when it is sent.
        static constexpr char kReply[] = "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\x\n";
        std::array<char, 2048> buffer{};
        while (!stop_) {
            pollfd waiting{socket_.get(), POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (::recvfrom(socket_.get(), buffer.data(), buffer.size(), 0,
                           reinterpret_cast<sockaddr*>(&from), &length) < 0) {
                continue;
            }
            // Sleeping before the reply is what makes the UDP round trip at least 300 ms. Requests
            // are served one at a time.
            std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMilliseconds));
            ::sendto(socket_.get(), kReply, sizeof kReply - 1, 0,
                     reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    const UniqueFd socket_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(IcmpPingerQuery, StoresTheEchoRoundTripWhenThereIsOne) {
    const IcmpPinger pinger;
    if (!pinger.IsLoaded()) {
        GTEST_SKIP() << "this process may open no ICMP socket";
    }
    const SlowStatusServer server;
    Quake3Server record("127.0.0.1", server.Port());
    // Query must succeed over UDP whatever the pinger does; the name "x" shows that the status
    // reply was read, and the ping below 300 that it was not timed from it.
    ASSERT_TRUE(record.Query(&pinger));
    EXPECT_EQ(record.GetName(), "x");
    EXPECT_GE(record.ping, 0);
    EXPECT_LT(record.ping, SlowStatusServer::kDelayMilliseconds);
}

TEST(IcmpPingerQuery, StoresTheUdpRoundTripWhenTheEchoGivesNone) {
    IcmpPinger disabled;
    disabled.SetEnabled(false);
    const IcmpPinger notLoaded({});
    const IcmpPinger available;
    const SlowStatusServer server;
    // Different reasons for having no echo, all with the same result. The last row has a pinger
    // that may well work, but it takes addresses only, and this record's host is a name.
    const struct {
        const char* what;
        const IcmpPinger* pinger;
        const char* host;
    } cases[] = {
        {"no pinger", nullptr, "127.0.0.1"},
        {"disabled", &disabled, "127.0.0.1"},
        {"not loaded", &notLoaded, "127.0.0.1"},
        {"host stored as a name", &available, "localhost"},
    };
    for (const auto& c : cases) {
        Quake3Server record(c.host, server.Port());
        ASSERT_TRUE(record.Query(c.pinger)) << c.what;
        EXPECT_GE(record.ping, SlowStatusServer::kDelayMilliseconds) << c.what;
        EXPECT_LT(record.ping, GameServer::kNoReply) << c.what;
    }
}

} // namespace
} // namespace tarnwick
