/*
 * Checks how host and port text is split, joined and brought to one spelling, and how that
 * spelling reaches the server records and the resolver. The text helpers are tried first on their
 * own, then through a master's record list, where two spellings of one address must meet in one
 * key. Numeric addresses are turned into socket addresses without a look-up. Names are resolved in
 * a child process that puts its own hosts file over /etc/hosts and sends its findings back as a
 * flat list of integers.
 */
#include "core/masters/quake3_master.h"
#include "core/transport/address_text.h"
#include "core/transport/name_resolver.h"
#include "core/transport/resolve_address.h"
#include "core/transport/socket_address.h"
#include "tests/support/private_network.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>

namespace tarnwick {
namespace {

// A missing port and an empty one are different results: "example.org" gives no port,
// "example.org:" gives an empty string. The port is not checked as a number here, so "[::1]:1:2"
// splits into "::1" and "1:2".
TEST(AddressText, SplitsEveryWrittenForm) {
    const struct {
        const char* text;
        std::optional<std::string> host; // nothing: refused
        std::optional<std::string> port;
    } cases[] = {
        {"10.0.0.1:27960", "10.0.0.1", "27960"},
        {"example.org", "example.org", std::nullopt},
        {"example.org:", "example.org", ""},
        {"[2001:db8::7]:27960", "2001:db8::7", "27960"},
        {"[::1]", "::1", std::nullopt},
        {"[::1]:", "::1", ""},
        {"2001:db8::7", "2001:db8::7", std::nullopt},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1", std::nullopt},
        // Brackets hold an IPv6 address and nothing else; only ":port" may follow them.
        {"[example.org]:1", std::nullopt, std::nullopt},
        {"[10.0.0.1]:1", std::nullopt, std::nullopt},
        {"[::1", std::nullopt, std::nullopt},
        {"::1]:1", std::nullopt, std::nullopt},
        {"[::1]1", std::nullopt, std::nullopt},
        {"[::1]:1:2", "::1", "1:2"},
        {"[fe80::1%eth0]:1", std::nullopt, std::nullopt},
        // Two colons without brackets: an IPv6 address, or nothing at all.
        {"10.0.0.1:1:2", std::nullopt, std::nullopt},
        {"2001:db8::7:27960x", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<HostPortText> split = SplitHostPort(c.text);
        // Stops at a mismatch, because the lines below dereference c.host, which is empty in the
        // refused cases.
        ASSERT_EQ(split.has_value(), c.host.has_value());
        if (split) {
            EXPECT_EQ(split->host, *c.host);
            EXPECT_EQ(split->port.has_value(), c.port.has_value());
            if (split->port && c.port) {
                EXPECT_EQ(*split->port, *c.port);
            }
        }
    }
}

// Only hosts with colons of their own get brackets, so the joined text can be split again.
// CanonicalHost shortens and lower-cases IPv6 text but returns names and IPv4 text as they came,
// capitals included.
TEST(AddressText, JoinsAndWritesOneFormPerAddress) {
    EXPECT_EQ(JoinHostPort("10.0.0.1", 27960), "10.0.0.1:27960");
    EXPECT_EQ(JoinHostPort("example.org", 1), "example.org:1");
    EXPECT_EQ(JoinHostPort("2001:db8::7", 27960), "[2001:db8::7]:27960");

    EXPECT_EQ(CanonicalHost("2001:DB8:0:0:0:0:0:7"), "2001:db8::7");
    EXPECT_EQ(CanonicalHost("0:0:0:0:0:0:0:1"), "::1");
    EXPECT_EQ(CanonicalHost("Example.org"), "Example.org");
    EXPECT_EQ(CanonicalHost("10.0.0.1"), "10.0.0.1");
    EXPECT_TRUE(IsIPv6Address("::1"));
    EXPECT_FALSE(IsIPv6Address("10.0.0.1"));
    // Sixty colons are longer than any written IPv6 address, which takes at most 45 characters.
    EXPECT_FALSE(IsIPv6Address(std::string(60, ':')));
    // Four bytes with a NUL at the end: a parser that stops at the NUL would see a valid "::1", so
    // the whole length has to count.
    EXPECT_FALSE(IsIPv6Address(std::string("::1\0", 4)));
}

TEST(AddressText, RecordsOfBothFamiliesAreKeyedFoundAndMerged) {
    Quake3Master master("127.0.0.1", 27950, nullptr);
    GameServer* v6 = master.CreateServer("2001:db8::7", 27960);
    GameServer* v4 = master.CreateServer("10.0.0.7", 27960);
    EXPECT_EQ(v6->GetAddressKey(), "[2001:db8::7]:27960");
    EXPECT_EQ(v6->info.Get("server", ""), "[2001:db8::7]:27960");
    EXPECT_EQ(master.FindServer("2001:db8::7", 27960), v6);
    EXPECT_EQ(master.FindServer("10.0.0.7", 27960), v4);
    // Same host, next port: the port is part of the key, so this address is still new.
    EXPECT_TRUE(master.IsNewAddress("2001:db8::7", 27961));

    // Imported text names the same address in other spellings: nothing new is added.
    EXPECT_EQ(master.AddServersFromText("[2001:DB8::7]:27960\n[2001:db8:0::7]:27960\n"
                                        "[2001:db8::8]:27960\n"),
              1);
    ASSERT_EQ(master.NewServers().size(), 1u);
    EXPECT_EQ(master.NewServers()[0]->GetAddressKey(), "[2001:db8::8]:27960");

    // CreateServer adds a second record for an address already listed. The list then holds four
    // records (two made above, one imported, this one); merging removes one, and the favourite
    // flag set on the duplicate survives on the record that is left.
    master.CreateServer("2001:db8::7", 27960)->favourites.SetFlag("Favourites", 1);
    EXPECT_EQ(master.MergeDuplicateRecords(), 1u);
    EXPECT_EQ(master.Servers().size(), 3u);
    EXPECT_TRUE(master.FindServer("2001:db8::7", 27960)->IsInFavouriteGroup("favourites"));
}

TEST(AddressText, NumericAddressesNeedNoResolverAndIPv4ComesFirst) {
    const std::optional<SocketAddress> v6 = SocketAddress::FromNumericHost("::1", 27960);
    ASSERT_TRUE(v6.has_value());
    ASSERT_TRUE(v6->IPv6().has_value());
    // sin6_port is in network byte order, hence ntohs before comparing.
    EXPECT_EQ(ntohs(v6->IPv6()->sin6_port), 27960);
    // "::1" is fifteen zero bytes followed by a one, so the last byte tells that the address was
    // really parsed.
    EXPECT_EQ(v6->IPv6()->sin6_addr.s6_addr[15], 1);
    EXPECT_FALSE(v6->IPv4().has_value());
    EXPECT_TRUE(SocketAddress::FromNumericHost("127.0.0.1", 1)->IPv4().has_value());
    EXPECT_FALSE(SocketAddress::FromNumericHost("[::1]", 1).has_value());

    EXPECT_EQ(ResolveAddress("::1"), "::1");
    EXPECT_EQ(ResolveAddress("0:0::1"), "::1");
    EXPECT_EQ(ResolveAddress("127.0.0.1"), "127.0.0.1");
    const std::vector<SocketAddress> v6only = ResolveUdpHost("::1", 5);
    ASSERT_EQ(v6only.size(), 1u);
    EXPECT_EQ(v6only[0].Family(), AF_INET6);
}

// Names from a hosts file of the test's own, in a private mount and network namespace, so that
// no look-up can leave the machine.
TEST(AddressText, NamesResolveToIPv6OnlyWhenTheyHaveNoIPv4) {
    // The namespaces are entered in a child, so the test process keeps its own network and mounts.
    // The child can return only integers; the checks on them follow in the parent.
    CHILD_VALUES_OR_SKIP(values, [] {
        test::EnterPrivateNetwork();
        // Making every mount private keeps the bind mount below from spreading to the machine's
        // own /etc/hosts.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            throw test::Unsupported{test::ErrnoText("cannot make a private mount namespace")};
        }
        // The file can be closed and unlinked once it is mounted: the bind mount keeps its
        // contents reachable through /etc/hosts.
        char path[] = "/tmp/tarnwick-hosts-XXXXXX";
        const int fd = ::mkstemp(path);
        const std::string hosts = "::1 both.test only6.test\n127.0.0.1 both.test\n";
        if (fd < 0 || ::write(fd, hosts.data(), hosts.size()) != ssize_t(hosts.size()) ||
            ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            throw test::Unsupported{test::ErrnoText("cannot put a hosts file in place")};
        }
        ::close(fd);
        ::unlink(path);
        std::vector<int> families;
        for (const SocketAddress& address : ResolveUdpHost("both.test", 5)) {
            families.push_back(address.Family());
        }
        // Marks the end of the first look-up's families; -1 is no address family.
        families.push_back(-1);
        for (const SocketAddress& address : ResolveUdpHost("only6.test", 5)) {
            families.push_back(address.Family());
        }
        families.push_back(ResolveAddress("both.test") == "127.0.0.1");
        families.push_back(ResolveAddress("only6.test") == "::1");
        return families;
    });
    // The checks read the fixed indices 0 to 3 and the last two values. The -1 expected at index 2
    // also proves that "both.test" gave exactly two addresses, IPv4 first.
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(values[0], AF_INET);
    EXPECT_EQ(values[1], AF_INET6);
    EXPECT_EQ(values[2], -1);
    EXPECT_EQ(values[3], AF_INET6);
    EXPECT_EQ(values[values.size() - 2], 1);
    EXPECT_EQ(values.back(), 1);
}

} // namespace
} // namespace tarnwick
