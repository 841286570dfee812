// Tests of the lab's master servers: the Quake 3 family's getservers answer in both styles, the
// Doom 3 family's getServers answer, and the ETQW HTTP list server on the farm's loop, checked
// against the wire and the real dpmaster captures.

#include "core/masters/extended_list_reply.h"
#include "lab/doom3_master_service.h"
#include "lab/encode.h"
#include "lab/http_list_service.h"
#include "lab/master_listing.h"
#include "lab/quake3_master_service.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/lab_clients.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::lab {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;
using test::HttpBody;
using test::HttpExchange;
using test::UdpClient;

using Entry = std::pair<std::string, std::uint16_t>; // "a.b.c.d", port

// Header bytes are fixed by length: four 0xFF and 18 letters make 22 bytes. The three constants
// below carry an explicit length because they hold NUL bytes, at which a string_view built from
// the bare literal would stop.
constexpr std::string_view kQ3Header = "\xFF\xFF\xFF\xFFgetserversResponse";
constexpr std::string_view kEot{"\\EOT\0\0\0", 7};
constexpr std::string_view kEof{"\\EOF\0\0\0", 7};
constexpr std::string_view kD3Header{"\xFF\xFFservers\0", 10};

// Takes the four address bytes in wire order, first byte first, so both families' decoders can
// share it. At least four bytes must be passed.
std::string Address(std::string_view four) {
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            text += '.';
        }
        // The cast to unsigned char matters where char is signed: byte 0xC0 would otherwise print
        // as -64 instead of 192.
        text += std::to_string(static_cast<unsigned char>(four[i]));
    }
    return text;
}

// The entries of a getserversResponse datagram: a backslash and 6 bytes each, up to an end
// marker or the end of the datagram.
std::vector<Entry> Quake3Entries(std::string_view datagram) {
    std::vector<Entry> entries;
    std::size_t at = kQ3Header.size();
    // Steps by fixed width instead of searching for backslashes, since address and port bytes may
    // themselves be 0x5C. Fewer than 7 bytes left over end the loop without being decoded.
    while (at + 7 <= datagram.size()) {
        const std::string_view entry = datagram.substr(at, 7);
        if (entry == kEot || entry == kEof) {
            break;
        }
        EXPECT_EQ(entry[0], '\\');
        // The port is big-endian here: bytes 5C 07 give 0x5C07, or 23559. Doom3Entries reads the
        // same port from 07 5C.
        entries.emplace_back(Address(entry.substr(1, 4)),
                             static_cast<std::uint16_t>(static_cast<unsigned char>(entry[5]) << 8 |
                                                        static_cast<unsigned char>(entry[6])));
        at += 7;
    }
    return entries;
}

// Decodes a Doom 3 family answer, whose entries are 4 address bytes and a little-endian port with
// no separator and no end marker. Only the datagram's length tells where the list stops.
std::vector<Entry> Doom3Entries(std::string_view datagram) {
    std::vector<Entry> entries;
    // With no marker to look for, a remainder here is the one sign of a torn entry or stray
    // trailing bytes. EXPECT is used because gtest's ASSERT macros return without a value, which
    // does not compile in a function that returns one.
    EXPECT_EQ((datagram.size() - kD3Header.size()) % 6, 0u);
    for (std::size_t at = kD3Header.size(); at + 6 <= datagram.size(); at += 6) {
        entries.emplace_back(
            Address(datagram.substr(at, 4)),
            static_cast<std::uint16_t>(static_cast<unsigned char>(datagram[at + 4]) |
                                       static_cast<unsigned char>(datagram[at + 5]) << 8));
    }
    return entries;
}

// Builds made-up servers that are all different and come in a known order, so a lost, repeated or
// reordered entry shows up. With one player of eight they are neither empty nor full, and the
// default protocol is 68, the one the Quake 3 requests in these tests ask for.
std::vector<ListedServer> Listing(std::size_t count, int protocol = 68) {
    std::vector<ListedServer> servers;
    for (std::size_t i = 0; i < count; ++i) {
        ListedServer s;
        // Addresses and ports with every byte value, backslashes and zeros among them.
        s.address = {10, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 92};
        s.port = static_cast<std::uint16_t>(0x5C00 + i * 7);
        s.protocol = protocol;
        s.players = 1;
        s.maxClients = 8;
        servers.push_back(s);
    }
    return servers;
}

// Puts the servers in the form the decoders return, keeping their order, so a whole decoded answer
// can be compared with one EXPECT_EQ.
std::vector<Entry> Entries(const std::vector<ListedServer>& servers) {
    std::vector<Entry> entries;
    for (const ListedServer& s : servers) {
        entries.emplace_back(std::to_string(s.address[0]) + "." + std::to_string(s.address[1]) +
                                 "." + std::to_string(s.address[2]) + "." +
                                 std::to_string(s.address[3]),
                             s.port);
    }
    return entries;
}

// Reads a capture byte for byte: binary mode and istreambuf_iterator leave newlines and whitespace
// bytes alone. A file that cannot be opened yields an empty string, so callers check sizes or
// counts or compare with an answer that is never empty.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TARNWICK_FIXTURES_DIR) + "/captures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Pins down what the request parser accepts. The plain form may leave out the game name but not
// the protocol; the extended form needs both. A doubled space, a trailing newline and a trailing
// NUL are tolerated, and a request without the four 0xFF bytes is refused.
TEST(LabMaster, GetServersRequests) {
    // Requests ending in NUL are built with a length that counts it, as in 4 + 24 + 1 = 29, or
    // std::string would drop it. The last three values in the extended rows are extended, ipv4 and
    // ipv6: naming no family asks for both, naming one leaves the other false. Fields left out of
    // a row keep the struct's defaults.
    const struct {
        std::string datagram;
        std::optional<GetServersRequest> parsed;
    } cases[] = {
        {std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29), {{"", 68, true, true}}},
        {std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full\0", 36),
         {{"Warsow", 10, true, true}}},
        {"\xFF\xFF\xFF\xFFgetservers 84", {{"", 84, false, false}}},
        {"\xFF\xFF\xFF\xFFgetservers 71 full ctf\n", {{"", 71, false, true}}},
        {"\xFF\xFF\xFF\xFFgetservers Quake3Arena  68 empty", {{"Quake3Arena", 68, true, false}}},
        {"\xFF\xFF\xFF\xFFgetservers", std::nullopt},
        {"\xFF\xFF\xFF\xFFgetservers Warsow", std::nullopt},
        {"\xFF\xFF\xFF\xFFgetserversExt Quake3Arena 71 empty full",
         {{"Quake3Arena", 71, true, true, true, true, true}}},
        {std::string("\xFF\xFF\xFF\xFFgetserversExt Warsow 10 ipv6 empty full\0", 44),
         {{"Warsow", 10, true, true, true, false, true}}},
        {"\xFF\xFF\xFF\xFFgetserversExt EnemyTerritory 84 ipv4",
         {{"EnemyTerritory", 84, false, false, true, true, false}}},
        {"\xFF\xFF\xFF\xFFgetserversExt 68 empty full", std::nullopt},
        {"getservers 68 empty full", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseGetServers(c.datagram);
        // ASSERT stops the test on a mismatch, so inside the branch below both optionals are known
        // to hold a value.
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value()) << c.datagram;
        if (parsed) {
            EXPECT_EQ(parsed->gameName, c.parsed->gameName) << c.datagram;
            EXPECT_EQ(parsed->protocol, c.parsed->protocol) << c.datagram;
            EXPECT_EQ(parsed->empty, c.parsed->empty) << c.datagram;
            EXPECT_EQ(parsed->full, c.parsed->full) << c.datagram;
            EXPECT_EQ(parsed->extended, c.parsed->extended) << c.datagram;
            EXPECT_EQ(parsed->ipv4, c.parsed->ipv4) << c.datagram;
            EXPECT_EQ(parsed->ipv6, c.parsed->ipv6) << c.datagram;
        }
    }
}

// Both styles split any list into datagrams of at most 1,394 bytes that list every server once,
// in order, with the style's markers.
TEST(LabMaster, Quake3DatagramsInBothStyles) {
    // The counts sit around the point where a datagram fills. With a marker, 195 entries fit: 22 +
    // 195 * 7 + 7 = 1394. Without one, 196 fit: 22 + 196 * 7 = 1394. So in the Dpmaster style 196
    // servers need a second datagram that holds only the marker, and 392 need a third.
    for (const std::size_t count : {0, 1, 194, 195, 196, 197, 391, 392, 1000}) {
        const std::vector<ListedServer> servers = Listing(count);
        for (const MasterStyle style : {MasterStyle::EotEof, MasterStyle::Dpmaster}) {
            SCOPED_TRACE(std::to_string(count) + " servers, " +
                         std::string(MasterStyleName(style)));
            const std::vector<std::string> datagrams = Quake3MasterDatagrams(servers, style);
            // An empty list must still produce one datagram, or a client could not tell an empty
            // master from a dead one. The check also keeps the loop below from passing by doing
            // nothing.
            ASSERT_FALSE(datagrams.empty());
            std::vector<Entry> listed;
            for (std::size_t i = 0; i < datagrams.size(); ++i) {
                const std::string& d = datagrams[i];
                const bool last = i + 1 == datagrams.size();
                EXPECT_LE(d.size(), kMasterDatagramBytes);
                EXPECT_TRUE(d.starts_with(kQ3Header));
                const std::vector<Entry> entries = Quake3Entries(d);
                // Entries are joined across datagrams and compared as one sequence after the loop,
                // which catches a server dropped, repeated or moved at a split.
                listed.insert(listed.end(), entries.begin(), entries.end());
                // The two styles use EOT in opposite ways. In EotEof it means that more datagrams
                // follow and EOF ends the list; in Dpmaster it ends the list, and earlier
                // datagrams carry no marker at all.
                if (style == MasterStyle::EotEof) {
                    EXPECT_TRUE(d.ends_with(last ? kEof : kEot));
                    // The size equation shows that the decoder stopped exactly at the closing
                    // marker and that nothing was skipped on the way.
                    EXPECT_EQ(d.size(), kQ3Header.size() + 7 * entries.size() + 7);
                } else if (last) {
                    EXPECT_TRUE(d.ends_with(kEot));
                    EXPECT_EQ(d.size(), kQ3Header.size() + 7 * entries.size() + 7);
                } else {
                    // Full to the brim, right after the final entry's port bytes.
                    EXPECT_EQ(d.size(), kMasterDatagramBytes);
                    EXPECT_EQ(d.size(), kQ3Header.size() + 7 * entries.size());
                    EXPECT_EQ(d.find("EOT"), std::string::npos);
                }
            }
            EXPECT_EQ(listed, Entries(servers));
        }
    }
}

// The dpmaster style is byte for byte what dpmaster sends for the same servers.
TEST(LabMaster, DpmasterStyleMatchesTheCaptures) {
    // The captures serve as both input and expected output: their entries are decoded into
    // servers, which are encoded again and must give the same bytes. The test therefore needs no
    // separate list of the captured servers.
    const std::string first = ReadFixture("dpmaster-205servers--getservers-71-empty-full.bin");
    const std::string second = ReadFixture("dpmaster-205servers--getservers-71-empty-full.bin.2");
    // The sizes fix the split: (1394 - 22) / 7 = 196 entries without a marker, then (92 - 22 - 7)
    // / 7 = 9 with one, 205 in all. They also catch a fixture that was not found.
    ASSERT_EQ(first.size(), 1394u);
    ASSERT_EQ(second.size(), 92u);
    std::vector<ListedServer> servers;
    for (const std::string* d : {&first, &second}) {
        for (const auto& [address, port] : Quake3Entries(*d)) {
            ListedServer s;
            unsigned a = 0, b = 0, c = 0, e = 0;
            ASSERT_EQ(std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &e), 4);
            s.address = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                         static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(e)};
            s.port = port;
            servers.push_back(s);
        }
    }
    ASSERT_EQ(servers.size(), 205u);
    EXPECT_EQ(Quake3MasterDatagrams(servers, MasterStyle::Dpmaster),
              (std::vector<std::string>{first, second}));
    // No servers gives the header and the EOT marker alone, again compared with a capture.
    EXPECT_EQ(Quake3MasterDatagrams({}, MasterStyle::Dpmaster),
              std::vector<std::string>{ReadFixture("dpmaster--getservers-68-empty-full.bin")});

    // The extended answer of the same servers, split where dpmaster splits it.
    const std::string extFirst =
        ReadFixture("dpmaster-205servers--getserversExt-Quake3Arena-71-empty-full-ipv4-ipv6.bin");
    const std::string extSecond =
        ReadFixture("dpmaster-205servers--getserversExt-Quake3Arena-71-empty-full-ipv4-ipv6.bin.2");
    std::vector<ListedServer> extServers;
    for (const std::string* d : {&extFirst, &extSecond}) {
        for (const ListedAddress& entry : ReadExtendedListReply(*d).addresses) {
            ListedServer s;
            in_addr address{};
            // inet_pton stores the bytes in network order, so the memcpy fills the array as
            // a.b.c.d on any host. The assertion also requires each captured entry to be IPv4,
            // since an IPv6 text would not parse here.
            ASSERT_EQ(::inet_pton(AF_INET, entry.host.c_str(), &address), 1);
            std::memcpy(s.address.data(), &address, 4);
            s.port = entry.port;
            extServers.push_back(s);
        }
    }
    ASSERT_EQ(extServers.size(), 205u);
    // The third argument selects the extended form of the answer; left out, as above, the plain
    // form is built.
    EXPECT_EQ(Quake3MasterDatagrams(extServers, MasterStyle::Dpmaster, true),
              (std::vector<std::string>{extFirst, extSecond}));
}

// IPv6 servers in an extended answer: every server once, in order, in datagrams dpmaster would
// send, "/" entries beside "\" ones.
TEST(LabMaster, ExtendedDatagramsListBothFamilies) {
    for (const std::size_t count : {0, 1, 72, 73, 150, 400}) {
        std::vector<ListedServer> servers = Listing(count);
        for (std::size_t i = 0; i < servers.size(); i += 2) {
            // emplace() zeroes the 16 bytes, so setting the last one gives ::1. Even-numbered
            // servers get this and odd ones stay IPv4 only, which puts entries of two lengths side
            // by side at the splits.
            servers[i].address6.emplace();
            (*servers[i].address6)[15] = 1;
        }
        for (const MasterStyle style : {MasterStyle::EotEof, MasterStyle::Dpmaster}) {
            SCOPED_TRACE(std::to_string(count) + " servers, " +
                         std::string(MasterStyleName(style)));
            const std::vector<std::string> datagrams = Quake3MasterDatagrams(servers, style, true);
            ASSERT_FALSE(datagrams.empty());
            std::vector<ListedAddress> listed;
            for (std::size_t i = 0; i < datagrams.size(); ++i) {
                EXPECT_LE(datagrams[i].size(), kMasterPacketBytes);
                const ExtendedListReply reply = ReadExtendedListReply(datagrams[i]);
                listed.insert(listed.end(), reply.addresses.begin(), reply.addresses.end());
                const bool last = i + 1 == datagrams.size();
                // Same marker rule as in the plain answer, here as the reader reports it: a
                // Dpmaster datagram that is not the last has no marker and reads as More.
                EXPECT_EQ(reply.end,
                          last ? (style == MasterStyle::EotEof ? ListEnd::EndOfFile
                                                               : ListEnd::EndOfTransmission)
                               : (style == MasterStyle::EotEof ? ListEnd::EndOfTransmission
                                                               : ListEnd::More));
            }
            // A server with both addresses must appear once, under its IPv6 one. ASSERT guards the
            // indexing into listed below.
            ASSERT_EQ(listed.size(), servers.size());
            for (std::size_t i = 0; i < servers.size(); ++i) {
                EXPECT_EQ(listed[i].host,
                          servers[i].address6 ? "::1" : Entries({servers[i]})[0].first);
                // All the IPv6 servers share the host ::1, so the port is what tells them apart
                // and proves their order.
                EXPECT_EQ(listed[i].port, servers[i].port);
            }
        }
    }
}

// Splitting of the Doom 3 family's answer, where 230 entries fit: 10 + 230 * 6 = 1390, and one
// more would pass 1394. The exact request bytes each game expects are checked at the end.
TEST(LabMaster, Doom3Datagrams) {
    for (const std::size_t count : {0, 1, 230, 231, 1000}) {
        SCOPED_TRACE(std::to_string(count) + " servers");
        const std::vector<ListedServer> servers = Listing(count);
        const std::vector<std::string> datagrams = Doom3MasterDatagrams(servers);
        ASSERT_FALSE(datagrams.empty());
        std::vector<Entry> listed;
        for (const std::string& d : datagrams) {
            EXPECT_LE(d.size(), kMasterDatagramBytes);
            EXPECT_TRUE(d.starts_with(kD3Header));
            const std::vector<Entry> entries = Doom3Entries(d);
            listed.insert(listed.end(), entries.begin(), entries.end());
        }
        EXPECT_EQ(listed, Entries(servers));
        // Rounds up: 230 servers give 459 / 230 = 1 datagram, 231 give 460 / 230 = 2. Zero servers
        // give 229 / 230 = 0, raised to 1 because an empty list is still answered with a bare
        // header.
        EXPECT_EQ(datagrams.size(), std::max<std::size_t>(1, (count + 229) / 230));
    }
    // The lengths keep the NUL bytes in the comparison: 2 + 10 + 13 = 25 here and 2 + 10 + 10 = 22
    // for Quake 4. Prey shares the Doom 3 request.
    EXPECT_EQ(Doom3MasterRequest(LabGame::Doom3),
              std::string("\xFF\xFFgetServers\0\0\0\0\0\0\0\0\0\0\0\0\0", 25));
    EXPECT_EQ(Doom3MasterRequest(LabGame::Prey), Doom3MasterRequest(LabGame::Doom3));
    EXPECT_EQ(Doom3MasterRequest(LabGame::Quake4),
              std::string("\xFF\xFFgetServers\0\0\0\0\x80\0\0\0\0\0", 22));
}

// Datagrams from one port until a wait passes without any.
std::vector<std::string> Gather(const UdpClient& client, std::uint16_t from,
                                std::chrono::milliseconds quiet,
                                std::size_t most = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::string> datagrams;
    // The quiet time starts afresh with each datagram, so a long answer is not cut off, and a call
    // that does not reach its limit ends with one full wait. A sender that never pauses that long
    // must be bounded by the limit instead.
    while (datagrams.size() < most) {
        const auto d = client.Receive(quiet);
        if (!d) {
            break;
        }
        EXPECT_EQ(d->fromPort, from);
        datagrams.push_back(d->bytes);
    }
    return datagrams;
}

// A farm of game servers with their master beside them, asked over loopback as a browser does.
TEST(LabMaster, Quake3FamilyMastersOnTheWire) {
    const struct {
        LabGame game;
        std::string request;
        int protocol;
    } games[] = {
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29), 68},
        {LabGame::ET, std::string("\xFF\xFF\xFF\xFFgetservers 84 empty full\0", 29), 84},
        {LabGame::Warsow, std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full\0", 36), 10},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(std::string(LabGameName(g.game)));
        const std::vector<SimServer> fleet = GenerateFleet(g.game, {600, 12});
        ServerFarm farm;
        for (const SimServer& s : fleet) {
            farm.Add(s);
        }
        farm.Start();
        // Both masters are built from this one list, so any difference between their answers comes
        // from the style alone.
        const std::vector<ListedServer> listed = ListServers(farm);
        ASSERT_EQ(listed.size(), fleet.size());
        const std::size_t eot = farm.AddService(
            std::make_unique<Quake3MasterService>(g.game, listed, MasterStyle::EotEof));
        const std::size_t dp = farm.AddService(
            std::make_unique<Quake3MasterService>(g.game, listed, MasterStyle::Dpmaster));

        std::multiset<std::uint16_t> wanted, wantedFilled;
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            if (fleet[i].protocol == g.protocol) {
                // Relies on farm indexes following the order of Add, so that fleet[i] is served on
                // PortOf(i).
                wanted.insert(farm.PortOf(i));
                const bool empty = fleet[i].players.empty();
                const bool full = static_cast<int>(fleet[i].players.size()) >= fleet[i].maxClients;
                if (!empty && !full) {
                    wantedFilled.insert(farm.PortOf(i));
                }
            }
        }
        // These guard against an empty proof: the request must match a fair number of servers, the
        // protocol must exclude some, and some of the matching ones must be empty or full.
        ASSERT_GT(wanted.size(), 50u);
        ASSERT_LT(wanted.size(), fleet.size()) << "the protocol filter must leave some out";
        ASSERT_LT(wantedFilled.size(), wanted.size());

        UdpClient client;
        const auto ports = [](const std::vector<std::string>& datagrams) {
            std::multiset<std::uint16_t> found;
            for (const std::string& d : datagrams) {
                for (const auto& [address, port] : Quake3Entries(d)) {
                    EXPECT_EQ(address, "127.0.0.1");
                    found.insert(port);
                }
            }
            return found;
        };
        for (const std::size_t master : {eot, dp}) {
            client.Send(farm.PortOf(master), g.request);
            // Gathering until 300 ms of quiet also drains the socket, so no late datagram of this
            // answer is counted towards the next request on the same client.
            const std::vector<std::string> datagrams = Gather(client, farm.PortOf(master), 300ms);
            EXPECT_EQ(ports(datagrams), wanted);
            ASSERT_FALSE(datagrams.empty());
            EXPECT_TRUE(datagrams.back().ends_with(master == eot ? kEof : kEot));
        }
        // Without "empty" and "full", neither kind is listed.
        std::string plain = g.request;
        // " empty full" is 11 characters; erasing just those leaves the closing NUL of the request
        // in place.
        plain.erase(plain.find(" empty full"), 11);
        client.Send(farm.PortOf(dp), plain);
        EXPECT_EQ(ports(Gather(client, farm.PortOf(dp), 300ms)), wantedFilled);
        // Another game's request gets a list holding nothing but the end.
        const std::string other = g.game == LabGame::Warsow
                                      ? std::string("\xFF\xFF\xFF\xFFgetservers 10 empty full")
                                      : std::string("\xFF\xFF\xFF\xFFgetservers Warsow ") +
                                            std::to_string(g.protocol) + " empty full";
        client.Send(farm.PortOf(dp), other);
        EXPECT_EQ(Gather(client, farm.PortOf(dp), 300ms),
                  std::vector<std::string>{std::string(kQ3Header) + std::string(kEot)});
        // Stray bytes go unanswered.
        client.Send(farm.PortOf(dp), "\xFF\xFF\xFF\xFFgetstatus");
        EXPECT_TRUE(Gather(client, farm.PortOf(dp), 100ms).empty());
        // Counts the four datagrams sent to this master: the full request, the plain one, the
        // other game's and the stray one. Unanswered requests count too.
        EXPECT_EQ(farm.RequestCount(dp), 4);
        // Services share the index range with game servers but have no SimServer behind them.
        EXPECT_EQ(farm.ServerAt(dp), nullptr);
    }
}

// The Doom 3 family over loopback. This request carries no filter words, so the whole fleet is
// expected back, unlike in the Quake 3 test above.
TEST(LabMaster, Doom3FamilyMastersOnTheWire) {
    for (const LabGame game : {LabGame::Doom3, LabGame::Prey, LabGame::Quake4}) {
        SCOPED_TRACE(std::string(LabGameName(game)));
        const std::vector<SimServer> fleet = GenerateFleet(game, {500, 12});
        ServerFarm farm;
        for (const SimServer& s : fleet) {
            farm.Add(s);
        }
        farm.Start();
        const std::size_t master =
            farm.AddService(std::make_unique<Doom3MasterService>(game, ListServers(farm)));
        std::multiset<std::uint16_t> wanted;
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            wanted.insert(farm.PortOf(i));
        }
        UdpClient client;
        client.Send(farm.PortOf(master), Doom3MasterRequest(game));
        const std::vector<std::string> datagrams = Gather(client, farm.PortOf(master), 300ms);
        // 500 servers at 230 a datagram make 230 + 230 + 40.
        EXPECT_EQ(datagrams.size(), 3u);
        std::multiset<std::uint16_t> found;
        for (const std::string& d : datagrams) {
            EXPECT_LE(d.size(), kMasterDatagramBytes);
            for (const auto& [address, port] : Doom3Entries(d)) {
                EXPECT_EQ(address, "127.0.0.1");
                found.insert(port);
            }
        }
        EXPECT_EQ(found, wanted);
        // The other form of the request, and any other bytes, go unanswered.
        client.Send(farm.PortOf(master),
                    Doom3MasterRequest(game == LabGame::Quake4 ? LabGame::Doom3 : LabGame::Quake4));
        // This is the request cut off after its first 12 bytes. One wait below covers both this
        // and the wrong game's form.
        client.Send(farm.PortOf(master), "\xFF\xFFgetServers");
        EXPECT_TRUE(Gather(client, farm.PortOf(master), 100ms).empty());
    }
}

// Each misbehaviour, for a master of each family.
TEST(LabMaster, Misbehaviours) {
    // These servers exist only in the list; no game server of the farm stands behind them. Their
    // protocol has to match the 68 in q3Request, or the Quake 3 master would filter them all out.
    const std::vector<ListedServer> servers = Listing(300, 68);
    const std::string q3Request("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29);
    ServerFarm farm;
    // The key is (is Quake 3 family, behaviour) and the value is the farm index of that master,
    // eight in all.
    std::map<std::pair<bool, MasterBehaviour>, std::size_t> masters;
    for (const MasterBehaviour b : {MasterBehaviour::Silent, MasterBehaviour::Foreign,
                                    MasterBehaviour::Nothing, MasterBehaviour::Flood}) {
        masters[{true, b}] = farm.AddService(std::make_unique<Quake3MasterService>(
            LabGame::Quake3, servers, MasterStyle::EotEof, b));
        masters[{false, b}] =
            farm.AddService(std::make_unique<Doom3MasterService>(LabGame::Doom3, servers, b));
    }
    farm.Start();
    for (const auto& [key, index] : masters) {
        const auto [quake3, behaviour] = key;
        SCOPED_TRACE((quake3 ? "quake3 " : "doom3 ") + std::string(MasterBehaviourName(behaviour)));
        // A client of its own: a flood goes on after the test has seen enough of it.
        UdpClient client;
        client.Send(farm.PortOf(index), quake3 ? q3Request : Doom3MasterRequest(LabGame::Doom3));
        const bool flood = behaviour == MasterBehaviour::Flood;
        // A flood sends every 40 ms and so never leaves a gap to stop on; it is cut at 8
        // datagrams, 2 of the real list and 6 made up. The other behaviours end by themselves well
        // below 100.
        const std::vector<std::string> got =
            Gather(client, farm.PortOf(index), flood ? 2000ms : 300ms, flood ? 2 + 6 : 100);
        switch (behaviour) {
        case MasterBehaviour::Silent:
            EXPECT_TRUE(got.empty());
            // The request did arrive and was counted, so the silence is the master's doing and not
            // a lost datagram.
            EXPECT_EQ(farm.RequestCount(index), 1);
            break;
        case MasterBehaviour::Foreign:
            ASSERT_EQ(got.size(), 3u) << "the foreign datagram, then the list";
            EXPECT_FALSE(got[0].starts_with(quake3 ? "\xFF\xFF\xFF\xFF" : "\xFF\xFF"));
            EXPECT_EQ(got[0].find(quake3 ? "getserversResponse" : "servers"), std::string::npos);
            // The foreign datagram comes first and must leave the list after it unchanged: 300
            // servers make two datagrams in either family, hence three in all.
            EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()),
                      quake3 ? Quake3MasterDatagrams(servers, MasterStyle::EotEof)
                             : Doom3MasterDatagrams(servers));
            break;
        case MasterBehaviour::Flood: {
            // The list, then a full datagram of new made-up servers every 40 ms, never the end.
            ASSERT_EQ(got.size(), 2u + 6u);
            std::set<Entry> seen;
            std::size_t madeUp = 0;
            for (const std::string& datagram : got) {
                EXPECT_FALSE(datagram.ends_with(kEof));
                for (const Entry& entry :
                     quake3 ? Quake3Entries(datagram) : Doom3Entries(datagram)) {
                    // insert reports false for an entry already seen, so this fails if a real or
                    // made-up server is ever repeated.
                    EXPECT_TRUE(seen.insert(entry).second) << entry.first << " twice";
                    // Made-up servers are recognised by port 27960. The 300 listed ones use 23552
                    // to 25645.
                    madeUp += entry.second == 27960 ? 1 : 0; // no listed server has it
                }
            }
            // Asks for at least four full datagrams' worth out of the six, 780 entries for Quake 3
            // and 920 for Doom 3. The next check then shows that all 300 real servers were among
            // the rest.
            EXPECT_GE(madeUp, 4u * (quake3 ? 195u : 230u));
            EXPECT_EQ(seen.size(), servers.size() + madeUp);
            break;
        }
        default:
            // What remains is Nothing: a well-formed answer with no servers, which is the header
            // and EOF for Quake 3 and the bare header for Doom 3.
            EXPECT_EQ(got,
                      std::vector<std::string>{quake3 ? std::string(kQ3Header) + std::string(kEof)
                                                      : std::string(kD3Header)});
            break;
        }
    }
}

// The ETQW list server on the farm's own loop, spoken to with a raw socket.
TEST(LabHttpList, ServedOnTheFarmLoop) {
    const std::vector<SimServer> fleet = GenerateFleet(LabGame::ETQW, {40, 3});
    ServerFarm farm;
    for (const SimServer& s : fleet) {
        farm.Add(s);
    }
    farm.Start();
    const std::string lines = AddressLines(ListServers(farm));
    // Held by shared_ptr because the test goes on switching the mode and reading the last request
    // head while the farm serves the same object.
    auto service = std::make_shared<HttpListService>(lines);
    const std::size_t list = farm.AddHttpService(service);
    const std::uint16_t port = farm.PortOf(list);
    ASSERT_NE(port, 0);
    EXPECT_EQ(farm.ServerAt(list), nullptr);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 40);
    EXPECT_TRUE(lines.starts_with("127.0.0.1:" + std::to_string(farm.PortOf(0)) + "\n"));

    const std::string post = "POST /ipgetter/ HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Tarnwick"
                             "\r\nContent-Length: 0\r\n\r\n";
    HttpAnswer answer = HttpExchange(port, post, 2000ms);
    // The server closes the connection after its answer, although the request did not ask for
    // that.
    EXPECT_TRUE(answer.closed);
    EXPECT_TRUE(answer.bytes.starts_with("HTTP/1.1 200 OK\r\n")) << answer.bytes;
    EXPECT_NE(answer.bytes.find("Content-Length: " + std::to_string(lines.size())),
              std::string::npos);
    EXPECT_EQ(HttpBody(answer.bytes), lines);
    // The recorded head stops before the blank line, so the final 4 bytes, CR LF CR LF, are cut
    // from the expected text.
    EXPECT_EQ(service->LastRequestHead(), post.substr(0, post.size() - 4));

    // A body is read and skipped; another path or verb gets a 404.
    answer =
        HttpExchange(port, "POST /ipgetter/ HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 2000ms);
    EXPECT_EQ(HttpBody(answer.bytes), lines);
    EXPECT_TRUE(HttpExchange(port, "GET /ipgetter/ HTTP/1.1\r\n\r\n", 2000ms)
                    .bytes.starts_with("HTTP/1.1 404 "));
    EXPECT_TRUE(HttpExchange(port, "POST /other/ HTTP/1.1\r\n\r\n", 2000ms)
                    .bytes.starts_with("HTTP/1.1 404 "));

    service->SetMode(HttpListService::Mode::Busy);
    EXPECT_EQ(HttpBody(HttpExchange(port, post, 2000ms).bytes), "error: busy");
    service->SetMode(HttpListService::Mode::NotFound);
    EXPECT_TRUE(HttpExchange(port, post, 2000ms).bytes.starts_with("HTTP/1.1 404 Not Found\r\n"));
    service->SetMode(HttpListService::Mode::NoStatusLine);
    // Compares the raw bytes rather than the body: in this mode the list is sent with no status
    // line or headers before it.
    EXPECT_EQ(HttpExchange(port, post, 2000ms).bytes, lines);

    // A silent list server holds the connection without a word, while the farm's game servers
    // and other connections go on being served by the same loop.
    service->SetMode(HttpListService::Mode::Silent);
    // The short wait is enough because nothing is expected; the exchange has to end by its timeout
    // with the connection still open.
    answer = HttpExchange(port, post, 300ms);
    EXPECT_FALSE(answer.closed);
    EXPECT_TRUE(answer.bytes.empty());
    UdpClient client;
    client.Send(farm.PortOf(0), RequestFor(LabGame::ETQW));
    EXPECT_TRUE(client.Receive(2000ms));
    // Returning to List shows that a mode change applies to later requests and that the silent
    // exchange did not block the service.
    service->SetMode(HttpListService::Mode::List);
    EXPECT_EQ(HttpBody(HttpExchange(port, post, 2000ms).bytes), lines);
    // One for each HttpExchange above, including the two 404s for a wrong verb or path and the
    // silent one. The UDP request went to game server 0 and is not counted here.
    EXPECT_EQ(farm.RequestCount(list), 9);
}

} // namespace
} // namespace tarnwick::lab
