// Tests of the lab itself: its generated servers, its reply bytes, the farm on loopback and the
// tarnwick-lab program. The lab is checked here against the wire and its own promises only.

#include "lab/encode.h"
#include "lab/encode_doom3.h"
#include "lab/lab_game.h"
#include "lab/lab_options.h"
#include "lab/master_listing.h"
#include "lab/network_faults.h"
#include "lab/player_script.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/fixtures.h"
#include "tests/support/lab_clients.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Generates simulated servers from a seed, encodes their replies and compares the bytes with
// expectations worked out by small readers in this test code. Plain, InfoPairs, PlainDoom3 and
// ReadDoom3Reply decode wire text without the encoder, so a mistake in the encoder shows up as a
// mismatch. The farm tests add servers, start the farm, read the ports and then compare datagrams
// from loopback with EncodeReply or ReplyFor. Generation depends on game, seed and index alone,
// which lets the LabProgram tests rebuild in this process the fleet that a spawned program serves.
// That spawning is what needs the process environment declared here.
extern char** environ;

namespace tarnwick::lab {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The Quake 3 family, whose replies are text.
constexpr LabGame kGames[] = {LabGame::Quake3, LabGame::ET, LabGame::Warsow};
// These games send binary replies with little-endian numbers and NUL-ended texts, so their tests
// read them with ReadDoom3Reply instead of comparing lines of text.
constexpr LabGame kDoom3Games[] = {LabGame::Doom3, LabGame::Prey, LabGame::Quake4, LabGame::ETQW};
// The order matters to the pinned hash in SameSeedSameServersEverywhere: the bytes are hashed game
// after game in this order, so moving or adding an entry changes the expected number.
constexpr LabGame kAllGames[] = {LabGame::Quake3, LabGame::ET,     LabGame::Warsow, LabGame::Doom3,
                                 LabGame::Prey,   LabGame::Quake4, LabGame::ETQW};

using test::UdpClient;

// What a reader shows for a wire text: "^" + digit removed, "^^" read as one "^".
std::string Plain(std::string_view wire) {
    // The text is read left to right, one caret pair at a time. "^1Red^7Name" gives "RedName" and
    // "a^^b" gives "a^b".
    std::string out;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        // A caret in the last position has no partner, so it fails this test and is copied as it
        // stands.
        if (wire[i] == '^' && i + 1 < wire.size()) {
            if (wire[i + 1] >= '0' && wire[i + 1] <= '9') {
                ++i;
                continue;
            }
            // A caret pair without a digit leaves one caret and consumes both characters. Stepping
            // over the second one keeps "^^1" from being read as a caret followed by a colour
            // code: it gives "^1".
            out += '^';
            ++i;
            continue;
        }
        out += wire[i];
    }
    return out;
}

SimPlayer Player(std::string wire, std::string plain, int score, int ping, bool bot,
                 std::string tvScore = "") {
    // Wire and plain name are passed separately and nothing here checks that they agree; the
    // caller has to give a pair that fits. Members not set below keep the defaults of SimPlayer.
    SimPlayer p;
    p.wireName = std::move(wire);
    p.plainName = std::move(plain);
    p.score = score;
    p.ping = ping;
    p.bot = bot;
    p.tvScore = std::move(tvScore);
    return p;
}

std::string HeaderOf(LabGame game) {
    if (IsDoom3Family(game)) {
        // The length is given because the header ends in a NUL, at which the constructor without a
        // length would stop. Two marker bytes, twelve letters and the NUL make 15.
        return std::string("\xFF\xFFinfoResponse\0", 15);
    }
    // The header belongs to the reply each game sends to its own usual request: Warsow is asked
    // with getinfo, the other text games with getstatus.
    return game == LabGame::Warsow ? std::string("\xFF\xFF\xFF\xFFinfoResponse\n")
                                   : std::string("\xFF\xFF\xFF\xFFstatusResponse\n");
}

TEST(LabGame, NamesRoundTrip) {
    for (const LabGame game : kAllGames) {
        // The lookup gives an optional, so a name that is not found compares unequal to the game
        // instead of passing as some default.
        EXPECT_EQ(LabGameFromName(LabGameName(game)), game);
    }
    EXPECT_EQ(LabGameFromName("quake3"), LabGame::Quake3);
    EXPECT_EQ(LabGameFromName("et"), LabGame::ET);
    EXPECT_EQ(LabGameFromName("warsow"), LabGame::Warsow);
    EXPECT_EQ(LabGameFromName("doom3"), LabGame::Doom3);
    EXPECT_EQ(LabGameFromName("prey"), LabGame::Prey);
    EXPECT_EQ(LabGameFromName("quake4"), LabGame::Quake4);
    EXPECT_EQ(LabGameFromName("etqw"), LabGame::ETQW);
    // Names are matched by exact case, and an unknown name gives an empty result rather than an
    // exception.
    EXPECT_FALSE(LabGameFromName("Quake3"));
    EXPECT_FALSE(LabGameFromName("doom4"));
    EXPECT_EQ(LabGameNameList(), "quake3, et, warsow, doom3, prey, quake4, etqw");
}

TEST(LabGenerate, SameSeedSameServersEverywhere) {
    for (const LabGame game : kAllGames) {
        for (int index = 0; index < 50; ++index) {
            // Two separate calls must agree, so generation may not carry state from one call to
            // the next or draw on the clock or on addresses.
            const SimServer a = GenerateServer(game, 7, index);
            const SimServer b = GenerateServer(game, 7, index);
            EXPECT_EQ(EncodeReply(a), EncodeReply(b));
            EXPECT_EQ(a.plainHostname, b.plainHostname);
            // The variant picks the form of a broken reply and leaves no trace in the normal reply
            // bytes, so it needs a comparison of its own.
            EXPECT_EQ(a.variant, b.variant);
        }
        // Seed and index must each matter on their own: here just the seed changes, from 7 to 8,
        // and on the next line just the index, from 3 to 4.
        EXPECT_NE(EncodeReply(GenerateServer(game, 7, 3)), EncodeReply(GenerateServer(game, 8, 3)));
        EXPECT_NE(EncodeReply(GenerateServer(game, 7, 3)), EncodeReply(GenerateServer(game, 7, 4)));
    }
    // Pinned bytes: the lab's own generator and ranges must give these bytes on every platform
    // (a change here also changes every recorded demo and benchmark).
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    // One running hash covers 20 servers of each of the 7 games, 140 replies in a fixed order. A
    // single changed byte in one of them changes the result, without telling which one it was.
    for (const LabGame game : kAllGames) {
        for (int index = 0; index < 20; ++index) {
            for (const char c : EncodeReply(GenerateServer(game, 1, index))) {
                // The byte goes through unsigned char because a signed char of 0x80 or more would
                // be sign-extended and flip the upper bits of the hash, giving other results on
                // platforms with another char type. FNV-1a takes the xor first and the
                // multiplication second; the product wraps modulo 2 to the 64th, which is defined
                // for unsigned types.
                hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
            }
        }
    }
    EXPECT_EQ(hash, 7349953677422766671ULL);
}

// Every generated server is internally consistent, and a few hundred of them cover the
// variety a browser must cope with.
TEST(LabGenerate, ServersAreConsistentAndVaried) {
    // Checks inside the loop hold for each single server, while the counters and sets gather what
    // 400 servers of one game show together. They are declared per game, so one game's variety
    // can't cover for another's.
    for (const LabGame game : kGames) {
        SCOPED_TRACE(std::string(LabGameName(game)));
        std::set<std::string> mods, protocols, gametypes, shownTypes;
        int tv = 0, passworded = 0, punkbuster = 0, withBots = 0, doubleCaret = 0, latin1 = 0,
            noModKey = 0, lowerTv = 0, longNames = 0, reordered = 0;
        std::string firstKeys;
        for (int index = 0; index < 400; ++index) {
            const SimServer s = GenerateServer(game, 2024, index);
            const std::string reply = EncodeReply(s);
            ASSERT_TRUE(reply.starts_with(HeaderOf(game)));
            // Normal replies stay below 10240 bytes and the Oversized behaviour goes above that
            // number, so the two can be told apart by size alone.
            EXPECT_LT(reply.size(), 10240u);
            EXPECT_EQ(s.behaviour, Behaviour::Normal);

            // The stored plain name is compared with what a reader would make of the wire text. A
            // missing key turns into "?", which makes the failure message readable.
            EXPECT_EQ(Plain(s.Info("sv_hostname").value_or("?")), s.plainHostname);
            // Info gives an optional, so a missing key is unequal to any text and fails here
            // instead of being taken for an empty value.
            EXPECT_EQ(s.Info("mapname"), s.map);
            EXPECT_EQ(s.Info("g_gametype"), s.gameType);
            EXPECT_EQ(s.Info("sv_maxclients"), std::to_string(s.maxClients));
            EXPECT_EQ(s.Info("g_needpass"), s.passworded ? "1" : "0");
            // A server without PunkBuster may send "0" or leave the key out; both count as off.
            EXPECT_EQ(s.Info("sv_punkbuster").value_or("0"), s.punkbuster ? "1" : "0");
            EXPECT_LE(static_cast<int>(s.players.size()), s.maxClients);
            // The number may travel under either of two keys. Where both are present "protocol" is
            // the one compared.
            const auto protocol = s.Info("protocol") ? s.Info("protocol") : s.Info("com_protocol");
            EXPECT_EQ(protocol, std::to_string(s.protocol));
            for (const auto& [key, value] : s.info) {
                EXPECT_FALSE(key.empty());
                // A backslash separates keys from values and a newline ends the info line. Either
                // one inside a key or value would shift the pairs after it or cut the line short.
                EXPECT_EQ(key.find_first_of("\\\n"), std::string::npos);
                EXPECT_EQ(value.find_first_of("\\\n"), std::string::npos);
            }
            for (const SimPlayer& p : s.players) {
                EXPECT_EQ(Plain(p.wireName), p.plainName);
                // Names stand in quotes, one player to a line, so a quote or newline inside a name
                // would end it early for a reader.
                EXPECT_EQ(p.wireName.find_first_of("\"\n"), std::string::npos);
                // In these text replies nothing but a ping of 0 marks a bot. Warsow TV servers are
                // the exception: their entries are viewers, and none of them may count as a bot
                // even with a ping of 0.
                EXPECT_EQ(p.bot, p.ping == 0 && !(game == LabGame::Warsow && s.tv));
                if (p.plainName.size() > 127) {
                    ++longNames;
                    // The long name is placed by index, not by chance: of 400 servers it may occur
                    // at 42, 142, 242 and 342, which is where the exact count of 4 after the loop
                    // comes from.
                    EXPECT_EQ(index % 100, 42);
                }
                // Adds 1 for a name with at least one byte of 0x80 or more. Without the cast a
                // signed char would be negative for such bytes and the comparison could not be
                // true.
                latin1 += std::any_of(p.wireName.begin(), p.wireName.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            }

            mods.insert(s.mod);
            protocols.insert(std::to_string(s.protocol));
            gametypes.insert(s.gameType);
            // A bool adds 0 or 1, so these sums count servers.
            tv += s.tv;
            passworded += s.passworded;
            punkbuster += s.punkbuster;
            withBots += s.BotCount() > 0;
            // This looks at the raw wire name, since in the plain name the doubled caret has
            // already become a single one.
            doubleCaret += s.Info("sv_hostname")->find("^^") != std::string::npos;
            reordered += s.info.front().first != firstKeys;
            if (firstKeys.empty()) {
                firstKeys = s.info.front().first;
            }

            switch (game) {
            case LabGame::Quake3:
                EXPECT_EQ(s.Info("gamename"), s.mod);
                // Protocol 68 has a name, 71 is shown as an empty text, and the others show their
                // number, as in "Protocol 66".
                EXPECT_EQ(s.versionText, s.protocol == 68 ? "Q3 1.32"
                                         : s.protocol == 71
                                             ? ""
                                             : "Protocol " + std::to_string(s.protocol));
                // The same number means different things in different mods, so the shown text
                // depends on both: "2" under cpma is "DA", while "9" under q3ut4 has no name here
                // and is shown as the number itself.
                if (s.mod == "cpma" && s.gameType == "2") {
                    EXPECT_EQ(s.shownGameType, "DA");
                } else if (s.mod == "q3ut4" && s.gameType == "9") {
                    EXPECT_EQ(s.shownGameType, "9");
                } else if (s.mod == "baseq3" && s.gameType == "0") {
                    EXPECT_EQ(s.shownGameType, "FFA");
                }
                shownTypes.insert(s.shownGameType);
                // A Quake 3 TV server is known by its "game" value alone. With the key missing the
                // comparison is false, so the server must not be flagged as TV.
                EXPECT_EQ(s.tv, s.Info("game") == "GTV3");
                noModKey += !s.Info("game").has_value();
                break;
            case LabGame::ET: {
                EXPECT_EQ(s.Info("gamename"), s.mod);
                const std::string version = s.Info("version").value_or("");
                // Enemy Territory marks its TV servers by the start of the version text, in upper
                // or lower case. The lower-case ones are counted separately so that the test can
                // prove they occur.
                EXPECT_EQ(s.tv, version.starts_with("ETTV") || version.starts_with("ettv"));
                lowerTv += version.starts_with("ettv");
                EXPECT_EQ(s.versionText, s.protocol == 84 ? "ET 2.6" : "ET 2.5");
                EXPECT_EQ(s.shownGameType, s.gameType);
                // std::stoi throws on text that is not a number, so a game type such as "ctf"
                // would fail the test here too.
                EXPECT_GE(std::stoi(s.gameType), 2);
                EXPECT_LE(std::stoi(s.gameType), 6);
                break;
            }
            case LabGame::Warsow:
                // A missing fs_game stands for the base game. The mod set checked after the loop
                // holds "basewsw" alone, so sending or omitting the key is the only difference
                // between servers here.
                EXPECT_EQ(s.Info("fs_game").value_or("basewsw"), s.mod);
                EXPECT_EQ(s.tv, s.Info("tv") == "1");
                noModKey += !s.Info("fs_game").has_value();
                EXPECT_EQ(s.versionText, "Protocol " + std::to_string(s.protocol));
                // The first player is used as a sample, and front() on an empty list would be
                // undefined. The line expected for a TV viewer is ping, quoted name, score and
                // then the quoted TV score, as in: 50 "^2Viewer" 3 "12".
                if (s.tv && !s.players.empty()) {
                    const SimPlayer& v = s.players.front();
                    EXPECT_NE(reply.find(std::to_string(v.ping) + " \"" + v.wireName + "\" " +
                                         std::to_string(v.score) + " \"" + v.tvScore + "\"\n"),
                              std::string::npos);
                }
                break;
            default:
                break;
            }
        }
        EXPECT_GT(tv, 0);
        EXPECT_GT(passworded, 0);
        EXPECT_GT(withBots, 0);
        EXPECT_GT(doubleCaret, 0);
        EXPECT_GT(latin1, 0);
        // An exact count, unlike its neighbours: one long name in each hundred servers, over 400
        // servers.
        EXPECT_EQ(longNames, 4);
        EXPECT_GT(reordered, 0);
        switch (game) {
        case LabGame::Quake3:
            // The whole set is compared, so a missing mod fails and so does a new one nobody
            // listed here. The order inside the braces has no effect.
            EXPECT_EQ(mods, (std::set<std::string>{"baseq3", "cpma", "osp", "q3ut4", "threewave",
                                                   "arena", "excessiveplus"}));
            EXPECT_EQ(protocols, (std::set<std::string>{"66", "67", "68", "71"}));
            EXPECT_GT(punkbuster, 0);
            EXPECT_GT(noModKey, 0);
            EXPECT_TRUE(gametypes.contains("1") && gametypes.contains("8"));
            // These are shown names, not wire numbers. Their presence proves that the mods' own
            // game type tables were reached, besides the common one.
            for (const char* name : {"FFA", "Tourney", "CTF", "RA3", "DA", "Team Survivor",
                                     "CaptureStrike", "Freezetag"}) {
                EXPECT_TRUE(shownTypes.contains(name)) << name;
            }
            break;
        case LabGame::ET:
            EXPECT_EQ(mods, (std::set<std::string>{"etmain", "etpro", "jaymod", "nq", "silent"}));
            EXPECT_EQ(protocols, (std::set<std::string>{"83", "84"}));
            EXPECT_EQ(gametypes, (std::set<std::string>{"2", "3", "4", "5", "6"}));
            EXPECT_GT(punkbuster, 0);
            EXPECT_GT(lowerTv, 0);
            break;
        case LabGame::Warsow:
            EXPECT_EQ(mods, (std::set<std::string>{"basewsw"}));
            EXPECT_EQ(gametypes,
                      (std::set<std::string>{"dm", "duel", "tdm", "ctf", "ca", "race", "bomb"}));
            EXPECT_EQ(protocols, (std::set<std::string>{"10", "15", "22"}));
            EXPECT_GT(noModKey, 0);
            break;
        default:
            break;
        }
    }
}

TEST(LabGenerate, FleetSharesAreDeterministic) {
    // In order: 200 servers, seed 5, 10 percent silent, 25 percent broken, 300 ms delay for the
    // slow ones. That gives 20 silent servers and 50 broken ones, the 50 split evenly over five
    // behaviours, which leaves 130 normal.
    const FleetOptions options{200, 5, 10, 25, 300};
    const std::vector<SimServer> fleet = GenerateFleet(LabGame::ET, options);
    const std::vector<SimServer> again = GenerateFleet(LabGame::ET, options);
    ASSERT_EQ(fleet.size(), 200u);
    std::map<Behaviour, int> counts;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        // A behaviour met for the first time starts at 0, and one that never occurs reads as 0 in
        // the checks below.
        ++counts[fleet[i].behaviour];
        EXPECT_EQ(fleet[i].behaviour, again[i].behaviour);
        // The behaviour is laid over the same server content.
        EXPECT_EQ(EncodeReply(fleet[i]),
                  EncodeReply(GenerateServer(LabGame::ET, 5, static_cast<int>(i))));
        EXPECT_EQ(fleet[i].delayMs, fleet[i].behaviour == Behaviour::Slow ? 300 : 0);
    }
    EXPECT_EQ(counts[Behaviour::Silent], 20);
    for (const Behaviour b : {Behaviour::Slow, Behaviour::WrongHeader, Behaviour::Truncated,
                              Behaviour::Empty, Behaviour::Oversized}) {
        EXPECT_EQ(counts[b], 10) << BehaviourName(b);
    }
    EXPECT_EQ(counts[Behaviour::Normal], 130);

    // Shares above 100 percent together are refused, here 60 silent and 50 broken, and so is a
    // negative share on the next line.
    EXPECT_THROW(GenerateFleet(LabGame::ET, {10, 1, 60, 50, 0}), std::invalid_argument);
    EXPECT_THROW(GenerateFleet(LabGame::ET, {10, 1, -1, 0, 0}), std::invalid_argument);
}

TEST(LabEncode, RecognisesOnlyItsGamesRequest) {
    using Kind = LabRequest::Kind;
    // The rows show the limits of the match. The request word must follow the four 0xFF bytes, in
    // lower case, and must end there or at a separator, so "getinfox" fails. The challenge is the
    // first word after it: "getinfo  xyz more" gives "xyz", and a NUL separates like a blank. Kind
    // and challenge default to a plain status request.
    const struct {
        LabGame game;
        std::string datagram;
        bool answered;
        Kind kind = Kind::Status;
        std::string challenge = "";
    } cases[] = {
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetstatus"), true},
        {LabGame::ET, std::string("\xFF\xFF\xFF\xFFgetstatus"), true},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetstatus tw-chal-1"), true, Kind::Status,
         "tw-chal-1"},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetstatus\n"), true},
        {LabGame::Warsow, std::string("\xFF\xFF\xFF\xFFgetinfo"), true, Kind::Info},
        // Every server of the family answers both requests, as the real ones do.
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetinfo"), true, Kind::Info},
        {LabGame::ET, std::string("\xFF\xFF\xFF\xFFgetinfo  xyz more\n"), true, Kind::Info, "xyz"},
        {LabGame::Warsow, std::string("\xFF\xFF\xFF\xFFgetstatus"), true},
        {LabGame::Warsow, std::string("\xFF\xFF\xFF\xFFgetinfo\0abc\0", 16), true, Kind::Info,
         "abc"},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetinfox"), false},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetstatusx"), false},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFgetstatu"), false},
        {LabGame::Quake3, std::string("\xFF\xFF\xFF\xFFGETSTATUS"), false},
        {LabGame::Quake3, std::string("getstatus"), false},
        {LabGame::Quake3, std::string(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRequestFor(c.game, c.datagram), c.answered) << c.datagram;
        // Kind and challenge are compared when the datagram parses; for a refused one there is no
        // request to look into.
        if (const auto request = ParseRequest(c.game, c.datagram)) {
            EXPECT_EQ(request->kind, c.kind) << c.datagram;
            EXPECT_EQ(request->challenge, c.challenge) << c.datagram;
        }
    }
    // The length shows that no blank, newline or NUL follows the word: 4 marker bytes plus 9
    // letters here, 4 plus 7 for Warsow.
    EXPECT_EQ(RequestFor(LabGame::Quake3), std::string("\xFF\xFF\xFF\xFFgetstatus", 13));
    EXPECT_EQ(RequestFor(LabGame::Warsow), std::string("\xFF\xFF\xFF\xFFgetinfo", 11));
}

// The pairs of a "\\key\\value..." info string, in order.
std::vector<std::pair<std::string, std::string>> InfoPairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> parts;
    // Each round starts on a backslash and ends on the next one, so keys and values come out as
    // alternating parts. A text made of the keys a and b with the values 1 and nothing gives the
    // parts "a", "1", "b" and "", and so the pairs (a, 1) and (b, empty).
    for (std::size_t at = 0; at < text.size();) {
        EXPECT_EQ(text[at], '\\');
        // Without a further backslash find gives npos; cutting that down to the text's size makes
        // the last part run to the end and lets the loop finish.
        const std::size_t next = std::min(text.find('\\', at + 1), text.size());
        parts.emplace_back(text.substr(at + 1, next - at - 1));
        at = next;
    }
    EXPECT_EQ(parts.size() % 2, 0u);
    // An odd part at the end is left out, so a malformed text fails the check above without
    // reading past the vector.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

// Other tools ask Quake 3 and Enemy Territory servers "getinfo" first and Warsow servers
// "getstatus": the lab answers both requests of the family as real servers do, with or without
// a challenge, and the replies the browser reads stay as they were.
TEST(LabEncode, GetinfoAndGetstatusAreAnsweredAsRealServersAnswer) {
    const std::string oob = "\xFF\xFF\xFF\xFF";
    const std::string infoHeader = oob + "infoResponse\n";
    const std::string statusHeader = oob + "statusResponse\n";
    // A real ioquake3 server's getinfo reply: its keys, in its order.
    const std::string captured = test::ReadCapture("oa-ffa--getinfo-tw-chal-1.bin");
    // The reader below cuts off a fixed number of bytes, which is right only if this header is
    // really there.
    ASSERT_TRUE(captured.starts_with(infoHeader));
    std::vector<std::string> capturedKeys;
    for (const auto& [key, value] :
         InfoPairs(std::string_view(captured).substr(infoHeader.size()))) {
        capturedKeys.push_back(key);
    }
    // The order check for ioquake3 1.36 relies on this: for a reply without a challenge it adds
    // the key at the end of the list before comparing.
    ASSERT_EQ(capturedKeys.back(), "challenge");

    std::map<std::string, int> seen;
    for (const LabGame game : {LabGame::Quake3, LabGame::ET, LabGame::Warsow}) {
        for (int index = 0; index < 200; ++index) {
            const SimServer s = GenerateServer(game, 7, index);
            // The reply to the game's usual request without a challenge: a status reply for Quake
            // 3 and ET, an info reply for Warsow. The other replies are derived from it.
            const std::string usual = EncodeReply(s);
            for (const std::string challenge : {"", "tw-chal-9"}) {
                SCOPED_TRACE(std::string(LabGameName(game)) + " " + std::to_string(index) + " " +
                             challenge);
                const std::string argument = challenge.empty() ? "" : " " + challenge;
                const std::string info = *ReplyFor(s, oob + "getinfo" + argument);
                const std::string status = *ReplyFor(s, oob + "getstatus" + argument);
                // A status reply carries the challenge as the first pair right after the header,
                // an info reply of Quake 3 or ET as the last one.
                const std::string withChallenge =
                    challenge.empty() ? "" : "\\challenge\\" + challenge;
                // Warsow sends the same body to both requests and changes just the header, players
                // included. The body is cut at the info header's length because that is the header
                // of its usual reply.
                if (game == LabGame::Warsow) {
                    const std::string body = usual.substr(infoHeader.size());
                    EXPECT_EQ(info, infoHeader + withChallenge + body);
                    EXPECT_EQ(status, statusHeader + withChallenge + body);
                    continue;
                }
                // With an empty challenge this is the usual reply byte for byte, so adding
                // challenge support can't have changed what a browser reads.
                EXPECT_EQ(status, statusHeader + withChallenge + usual.substr(statusHeader.size()));

                ASSERT_TRUE(info.starts_with(infoHeader));
                EXPECT_EQ(info.find('\n'), infoHeader.size() - 1) << "one line, no newline after";
                const auto pairs = InfoPairs(std::string_view(info).substr(infoHeader.size()));
                std::map<std::string, std::string> values(pairs.begin(), pairs.end());
                // Filling a map drops repeated keys, so equal sizes mean that no key was sent
                // twice.
                EXPECT_EQ(values.size(), pairs.size()) << "each key once";
                EXPECT_EQ(values["hostname"], *s.Info("sv_hostname"));
                EXPECT_EQ(values["mapname"], *s.Info("mapname"));
                // Bots are included, as the count is taken from the full player list; humans have
                // a key of their own in some versions.
                EXPECT_EQ(values["clients"], std::to_string(s.players.size()));
                EXPECT_EQ(values["gametype"], *s.Info("g_gametype"));
                EXPECT_EQ(values["protocol"], std::to_string(s.protocol));
                // The info reply gives the slots open to the public: with 16 slots of which 2 are
                // private it says 14. No private key counts as 0.
                EXPECT_EQ(values["sv_maxclients"],
                          std::to_string(s.maxClients -
                                         std::stoi(s.Info("sv_privateClients").value_or("0"))));
                EXPECT_EQ(values.contains("challenge"), !challenge.empty());
                if (!challenge.empty()) {
                    EXPECT_EQ(pairs.back(), std::pair(std::string("challenge"), challenge));
                }
                const std::string version = *s.Info("version");
                // The remaining keys depend on the engine version, so each branch checks its own
                // set and counts itself in seen.
                if (game == LabGame::ET) {
                    ++seen["et"];
                    EXPECT_EQ(values["gamename"], "et");
                    EXPECT_EQ(values["needpass"], *s.Info("g_needpass"));
                    EXPECT_EQ(values.contains("game"), s.mod != "etmain");
                } else if (version.starts_with("ioq3 1.36")) {
                    ++seen["ioquake3 1.36"];
                    EXPECT_EQ(values["g_humanplayers"], std::to_string(s.HumanCount()));
                    EXPECT_EQ(values["g_needpass"], *s.Info("g_needpass"));
                    // The capture's keys in the capture's order; a mod adds "game" and a
                    // ping limit its key, in front.
                    std::vector<std::string> keys;
                    for (const auto& [key, value] : pairs) {
                        // The two optional keys are taken out first, because the captured server
                        // sent neither; what is left must match the capture in content and order.
                        if (key != "game" && key != "maxPing") {
                            keys.push_back(key);
                        }
                    }
                    if (challenge.empty()) {
                        keys.push_back("challenge");
                    }
                    EXPECT_EQ(keys, capturedKeys);
                } else {
                    // Other ioquake3 versions and the remaining ones are counted apart but share
                    // one rule: none of them sends a "voip" key.
                    ++seen[version.starts_with("ioq3") ? "ioquake3" : "id"];
                    EXPECT_FALSE(values.contains("voip"));
                }
            }
        }
    }
    // Without these counts a branch that no generated server reaches would leave its checks unrun
    // and the test still green.
    EXPECT_GT(seen["et"], 0);
    EXPECT_GT(seen["ioquake3 1.36"], 0);
    EXPECT_GT(seen["ioquake3"], 0);
    EXPECT_GT(seen["id"], 0);

    // And on the wire, from the farm.
    ServerFarm farm;
    const SimServer quake3 = GenerateServer(LabGame::Quake3, 7, 1);
    const SimServer warsow = GenerateServer(LabGame::Warsow, 7, 1);
    // Add returns the index by which the farm knows the server from then on. The port is asked for
    // after Start, once the socket is bound.
    const std::size_t q3 = farm.Add(quake3);
    const std::size_t wsw = farm.Add(warsow);
    farm.Start();
    UdpClient client;
    client.Send(farm.PortOf(q3), oob + "getinfo xyz");
    EXPECT_EQ(client.Receive(2000ms)->bytes, *ReplyFor(quake3, oob + "getinfo xyz"));
    client.Send(farm.PortOf(wsw), oob + "getstatus");
    EXPECT_EQ(client.Receive(2000ms)->bytes,
              statusHeader + EncodeReply(warsow).substr(infoHeader.size()));
}

TEST(LabEncode, LayoutOfAReply) {
    // The server is built by hand, so the expected bytes can be written out in full and don't
    // depend on the generator.
    SimServer s;
    s.game = LabGame::Quake3;
    s.info = {{"sv_hostname", "^1Red^7Name"}, {"g_gametype", "4"}};
    s.players = {Player("^2Ann", "Ann", 12, 48, false), Player("Sarge", "Sarge", -2, 0, true)};
    // A Quake 3 player line is score, ping and quoted name, and each line ends in a newline, the
    // last one included. Info pairs keep the order of the list.
    EXPECT_EQ(EncodeReply(s), "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\^1Red^7Name"
                              "\\g_gametype\\4\n12 48 \"^2Ann\"\n-2 0 \"Sarge\"\n");

    s.game = LabGame::Warsow;
    s.tv = true;
    s.info = {{"tv", "1"}};
    s.players = {Player("^2Viewer", "Viewer", 3, 50, false, "12")};
    // Warsow puts the ping first and the score after the name; the TV score in quotes follows on a
    // TV server.
    EXPECT_EQ(EncodeReply(s), "\xFF\xFF\xFF\xFFinfoResponse\n\\tv\\1\n50 \"^2Viewer\" 3 \"12\"\n");

    s.players.clear();
    // Without players the reply ends with the newline of the info line; no empty player line is
    // added.
    EXPECT_EQ(EncodeReply(s), "\xFF\xFF\xFF\xFFinfoResponse\n\\tv\\1\n");
}

// The broken forms, for every variant: what each behaviour promises about its datagram.
TEST(LabEncode, BrokenRepliesKeepTheirPromises) {
    for (const LabGame game : kAllGames) {
        SCOPED_TRACE(std::string(LabGameName(game)));
        const bool doom3 = IsDoom3Family(game);
        const std::string request = RequestFor(game);
        std::set<std::string> wrongHeads;
        for (int variant = 0; variant < 8; ++variant) {
            SimServer s = GenerateServer(game, 11, variant);
            // The generated variant is replaced, so that the values 0 to 7 are all tried whatever
            // the generator would have drawn.
            s.variant = variant;
            const std::string full = EncodeReply(s);
            EXPECT_EQ(ReplyFor(s, Behaviour::Normal, request), full);
            // Slow differs in time, not in bytes: the delay is applied by the farm, so the encoder
            // gives the full reply at once.
            EXPECT_EQ(ReplyFor(s, Behaviour::Slow, request), full);
            // Silent and Empty must stay distinct. Silent gives no value, so nothing is sent,
            // while Empty gives an empty text that goes out as a datagram of zero bytes.
            EXPECT_FALSE(ReplyFor(s, Behaviour::Silent, request));
            EXPECT_EQ(ReplyFor(s, Behaviour::Empty, request), "");

            const std::string oversized = ReplyFor(s, Behaviour::Oversized, request).value();
            EXPECT_EQ(oversized.size(), kOversizedReplyBytes);
            EXPECT_TRUE(oversized.starts_with(HeaderOf(game)));

            const std::string truncated = ReplyFor(s, Behaviour::Truncated, request).value();
            EXPECT_LT(truncated.size(), full.size());
            EXPECT_TRUE(full.starts_with(truncated));
            // A text reply is cut behind its header and never just after a newline, so the cut is
            // visible as a broken line. Doom 3 replies can be cut inside the header as well, so
            // neither rule holds for them.
            if (!doom3) {
                EXPECT_GT(truncated.size(), HeaderOf(game).size());
                EXPECT_NE(truncated.back(), '\n');
            }

            const std::string wrong = ReplyFor(s, Behaviour::WrongHeader, request).value();
            // The header is compared without its last byte, so a reply that merely lost the
            // closing newline or NUL does not pass as a wrong header.
            EXPECT_FALSE(wrong.starts_with(HeaderOf(game).substr(0, HeaderOf(game).size() - 1)));
            wrongHeads.insert(wrong.substr(0, 8));

            // A foreign request goes unanswered whatever the behaviour.
            EXPECT_FALSE(ReplyFor(s, Behaviour::Empty, "\xFF\xFF\xFF\xFFgetservers 68"));
        }
        // The eight variants produce four different heads, told apart by their first eight bytes.
        EXPECT_EQ(wrongHeads.size(), 4u);
    }
    // A truncated reply of variant 1 ends inside the last player's name.
    SimServer s = GenerateServer(LabGame::Quake3, 11, 0);
    s.players = {Player("Alpha", "Alpha", 1, 20, false),
                 Player("LongerName", "LongerName", 2, 30, false)};
    s.variant = 1;
    // The name is cut in half: of the ten letters in "LongerName" five remain, with no closing
    // quote and no newline. The expected text starts with the newline of the line before, which
    // shows that the first player is still whole.
    EXPECT_TRUE(TruncatedReply(s, EncodeReply(s)).ends_with("\n2 30 \"Longe"));
}

TEST(LabGenerate, LongNamePlayer) {
    for (const LabGame game : kGames) {
        SimServer s = GenerateServer(game, 3, 5);
        // The list is emptied without touching the info keys, so a "clients" key still holds the
        // old count at this point. AddLongNamePlayer has to bring it in line with the one player
        // it adds.
        s.players.clear();
        AddLongNamePlayer(s);
        ASSERT_EQ(s.players.size(), 1u);
        EXPECT_EQ(s.players[0].plainName.size(), static_cast<std::size_t>(kLongNameLength));
        // The long name carries no colour codes, so its length on the wire is also the length a
        // reader shows.
        EXPECT_EQ(s.players[0].wireName, s.players[0].plainName);
        EXPECT_NE(EncodeReply(s).find("\"" + s.players[0].wireName + "\""), std::string::npos);
        if (auto clients = s.Info("clients")) {
            EXPECT_EQ(*clients, "1");
        }
    }
}

// What a Doom 3 engine shows for a wire text, by its colour rule (written here apart from the
// lab's own text builder); kinds collects the letters of the escapes met ('0' for any digit).
std::string PlainDoom3(std::string_view wire, std::set<char>* kinds = nullptr) {
    std::string out;
    std::size_t i = 0;
    while (i < wire.size()) {
        // Ordinary characters pass through, and so does a caret at the very end, which has nothing
        // to escape.
        if (wire[i] != '^' || i + 1 >= wire.size()) {
            out += wire[i++];
            continue;
        }
        const char c = wire[i + 1];
        // This counts from the caret itself, so it can be compared directly with the full length
        // of an escape.
        const std::size_t left = wire.size() - i;
        std::size_t escape = 0;
        if (c >= '0' && c <= '9') {
            escape = 2;
        } else if (std::string_view("+-:rR").find(c) != std::string_view::npos) {
            escape = 2;
        } else if (std::string_view("cCiI").find(c) != std::string_view::npos) {
            // These colour escapes are five characters long: caret, letter and three more. If the
            // text ends sooner, the pair is treated as unknown: "^c12" has four characters left,
            // so it gives "^" and then "12".
            escape = left >= 5 ? 5 : 0;
        } else if (c == 'n' || c == 'N') {
            escape = left >= 3 ? 3 : 0;
        }
        if (escape > 0) {
            if (kinds != nullptr) {
                // Letters are noted in lower case and digits as '0', so "^R" and "^r" count as one
                // kind, and so do "^1" and "^7".
                kinds->insert(c >= '0' && c <= '9' ? '0' : static_cast<char>(std::tolower(c)));
            }
            i += escape;
        } else {
            // An unknown pair shows one caret and loses its second character, so "^^" reads as
            // "^".
            out += '^';
            i += 2;
        }
    }
    return out;
}

// One player record as read from the wire.
struct WireRecord {
    // The value -1 means the field was not in the record. ETQW sends no rate, and the other games
    // send no bot flag, so those members keep it.
    int client = -1;
    int ping = -1;
    // Wider than the four bytes on the wire, so that each unsigned value fits and -1 stays free
    // for "not sent".
    std::int64_t rate = -1;
    std::string name;
    // Empty when the game or version sends no clan field at all, which differs from a clan that
    // was sent as an empty text.
    std::optional<std::string> clan;
    int bot = -1;
};

// A Doom 3 family reply as read from the wire by its layout.
struct WireReply {
    std::uint32_t challenge = 0;
    std::uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<WireRecord> records;
    // These four come from the end of an ETQW reply; for the other games they stay at -1.
    int ranked = -1;
    int tv = -1;
    int viewers = -1;
    int maxViewers = -1;
};

// Reads every field of a whole reply; nothing when a field is missing or bytes are left over.
std::optional<WireReply> ReadDoom3Reply(std::string_view d, LabGame game, bool clans) {
    // All reads go through one position and one ok flag. A read past the end clears the flag and
    // returns an empty value, so the code below can read field after field and judge the result
    // once, at the end.
    std::size_t at = 0;
    bool ok = true;
    const auto take = [&](std::size_t n) {
        // The check comes before the position moves, so a failed read never leaves it beyond the
        // data.
        if (at + n > d.size()) {
            ok = false;
            return std::string_view();
        }
        const std::string_view bytes = d.substr(at, n);
        at += n;
        return bytes;
    };
    const auto number = [&](std::size_t n) {
        const std::string_view bytes = take(n);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Numbers are little-endian: the bytes D4 C3 B2 A1 give 0xA1B2C3D4. The step through
            // unsigned char keeps bytes of 0x80 and above from spreading their sign over the upper
            // bits.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
        return value;
    };
    const auto text = [&]() {
        // A text runs to its NUL, and the position moves one past it. A text without a NUL is a
        // failed read, not a text that ends with the datagram.
        const std::size_t nul = d.find('\0', at);
        if (nul == std::string_view::npos) {
            ok = false;
            return std::string();
        }
        std::string value(d.substr(at, nul - at));
        at = nul + 1;
        return value;
    };
    const bool etqw = game == LabGame::ETQW;
    WireReply reply;
    if (take(15) != std::string_view("\xFF\xFFinfoResponse\0", 15)) {
        return std::nullopt;
    }
    reply.challenge = number(4);
    // ETQW has four more bytes on each side of the version. They are skipped here without a check
    // of their value.
    if (etqw) {
        take(4);
    }
    reply.version = number(4);
    if (etqw) {
        take(4);
    }
    while (ok) {
        // Key and value are read before the key is tested, because the list ends with an empty key
        // followed by an empty value, so both of its NULs have to be consumed. A failed read also
        // gives an empty key and so ends the loop.
        std::string key = text();
        std::string value = text();
        if (key.empty()) {
            break;
        }
        reply.pairs.emplace_back(std::move(key), std::move(value));
    }
    // A byte of 32 in the place of a client number ends the players. That is why client numbers
    // must stay below 32, which the test checks for each generated player.
    while (ok && at < d.size() && d[at] != 32) {
        WireRecord r;
        r.client = static_cast<int>(number(1));
        // The cast through a signed 16-bit type restores negative pings, which number would
        // otherwise return as large positive values.
        r.ping = static_cast<std::int16_t>(number(2));
        if (!etqw) {
            r.rate = number(4);
        }
        r.name = text();
        // ETQW versions that send clans put one more byte in front of the clan text.
        if (etqw && clans) {
            take(1);
        }
        if (clans) {
            r.clan = text();
        }
        if (etqw) {
            r.bot = static_cast<int>(number(1));
        }
        reply.records.push_back(std::move(r));
    }
    take(1); // the 32
    if (etqw) {
        // The ETQW end is 19 bytes after the 32. The ranked flag, the TV flag and the two viewer
        // counts are kept; the bytes between them are skipped. The other games end with 4 bytes.
        take(4);
        reply.ranked = static_cast<int>(number(1));
        take(4);
        reply.tv = static_cast<int>(number(1));
        take(1);
        reply.viewers = static_cast<std::int16_t>(number(2));
        take(2);
        reply.maxViewers = static_cast<std::int16_t>(number(2));
        take(2);
    } else {
        take(4);
    }
    // Bytes left over count as an error just as missing ones do. A field read with the wrong width
    // would shift the rest, and this catches it even when each single read succeeded.
    if (!ok || at != d.size()) {
        return std::nullopt;
    }
    return reply;
}

std::string RawVersionOf(std::uint32_t word, bool etqw) {
    // The major number sits in the upper half of the word and the minor one in the low 15 bits.
    // Bit 15 marks the German version, except for ETQW, where it is ignored: 0x00028055 gives
    // "2.85 DE".
    const unsigned major = (word >> 16) & 0x7FFF;
    const unsigned minor = word & 0x7FFF;
    return std::to_string(major) + "." + std::to_string(minor) +
           (!etqw && (word & 0x8000) != 0 ? " DE" : "");
}

// Every Doom 3 family server says on the wire what its expectations say, and a few hundred of
// them cover what a browser must cope with.
TEST(LabDoom3, RepliesOnTheWireMatchTheExpectations) {
    // Versions the readers name (their text must match); others show "Protocol" and the number.
    const std::map<std::string, std::string> named{
        {"1.33", "D3 1.0"},
        {"1.35", "D3 1.1"},
        {"1.39", "D3 1.2 XP"},
        {"1.40", "D3 1.3"},
        {"1.41", "D3 1.3.1"},
        {"3.40", "Prey 1.0"},
        {"3.42", "Prey 1.2 to 1.4"},
        {"2.62", "Q4 1.0"},
        {"2.68", "Q4 1.1"},
        {"2.69", "Q4 1.2"},
        {"2.71", "Q4 1.3"},
        {"2.71 DE", "Q4 1.3 (German)"},
        {"2.76", "Q4 1.4 Beta"},
        {"2.77", "Q4 1.4.1"},
        {"2.77 DE", "Q4 1.4.1 (German)"},
        {"2.85", "Q4 1.4.2"},
        {"2.85 DE", "Q4 1.4.2 (German)"},
        {"2.86", "Q4 1.4.2 Demo"},
        {"10.15", "ETQW v1.0"},
        {"10.16", "ETQW v1.1"},
        {"10.17", "ETQW v1.2"},
        {"10.18", "ETQW v1.3"},
        {"10.19", "ETQW v1.4"},
        {"10.20", "ETQW v1.5 Beta"},
        {"10.21", "ETQW v1.5"},
        {"12.19", "ETQW v1.4 DE demo"},
        {"13.12", "Open Beta 2"},
    };
    for (const LabGame game : kDoom3Games) {
        SCOPED_TRACE(std::string(LabGameName(game)));
        const bool etqw = game == LabGame::ETQW;
        std::set<std::string> versions, mods, gametypes;
        std::set<char> escapeKinds;
        int tv = 0, passworded = 0, withBots = 0, clans = 0, noClanVersion = 0, noFsGame = 0,
            emptyFsGame = 0, ranked = 0, zeroPingHumans = 0, longNames = 0, punkbuster = 0;
        for (int index = 0; index < 400; ++index) {
            const SimServer s = GenerateServer(game, 2024, index);
            const std::string reply = EncodeReply(s);
            EXPECT_LT(reply.size(), 10240u);
            const std::string raw = RawVersionOf(static_cast<std::uint32_t>(s.protocol), etqw);
            // The reply itself doesn't say whether records have a clan field, so the reader must
            // be told. Quake 4 sends one in all versions, ETQW in versions other than 10.15 and
            // 10.16.
            const bool sendsClans =
                game == LabGame::Quake4 || (etqw && raw != "10.15" && raw != "10.16");
            const auto wire = ReadDoom3Reply(reply, game, sendsClans);
            // Everything below reads from this result, so a reply that can't be read in full stops
            // the test here.
            ASSERT_TRUE(wire) << "server " << index;

            // The usual request carries the challenge 1, and EncodeReply answers as if to that
            // request.
            EXPECT_EQ(wire->challenge, 1u);
            EXPECT_EQ(wire->version, static_cast<std::uint32_t>(s.protocol));
            // The pairs are compared as a list, so their order on the wire counts too.
            EXPECT_EQ(wire->pairs, s.info);
            if (named.contains(raw)) {
                EXPECT_EQ(s.versionText, named.at(raw));
            } else {
                EXPECT_EQ(s.versionText, "Protocol " + raw);
            }
            // The set of escape kinds is passed along and fills up over all 400 names, to be
            // compared after the loop.
            EXPECT_EQ(PlainDoom3(s.Info("si_name").value_or("?"), &escapeKinds), s.plainHostname);
            EXPECT_EQ(s.Info("si_maxPlayers"), std::to_string(s.maxClients));
            EXPECT_EQ(s.Info(etqw ? "si_needPass" : "si_usePass"), s.passworded ? "1" : "0");
            EXPECT_EQ(s.Info("sv_punkbuster").value_or("0"), s.punkbuster ? "1" : "0");
            const std::string defaultMod = game == LabGame::Quake4 ? "q4base" : "base";
            const std::string fsGame = s.Info("fs_game").value_or("");
            // A missing fs_game and an empty one both stand for the base mod. The two counters
            // that follow tell the cases apart, since a missing key is unequal to "".
            EXPECT_EQ(s.mod, fsGame.empty() ? defaultMod : fsGame);
            noFsGame += !s.Info("fs_game").has_value();
            emptyFsGame += s.Info("fs_game") == "";
            if (etqw) {
                EXPECT_EQ(s.Info("si_map"), "maps/" + s.map + ".entities");
                EXPECT_EQ(s.Info("si_rules"), s.gameType);
                const std::size_t rules = s.gameType.find("GameRules");
                // The shown type is what follows "GameRules", a word of nine letters: a rules text
                // ending in "GameRulesCampaign" shows as "Campaign". A text without that word is
                // shown whole.
                EXPECT_EQ(s.shownGameType,
                          rules == std::string::npos ? s.gameType : s.gameType.substr(rules + 9));
                EXPECT_EQ(wire->ranked, s.ranked ? 1 : 0);
                EXPECT_EQ(wire->tv, s.tv ? 1 : 0);
                EXPECT_EQ(wire->viewers, s.viewers);
                EXPECT_EQ(wire->maxViewers, s.maxViewers);
            } else {
                EXPECT_EQ(s.Info("si_map"), s.map);
                EXPECT_EQ(s.Info("si_gameType"), s.gameType);
                EXPECT_EQ(s.shownGameType, s.gameType);
                // Outside ETQW the TV state and the viewer counts travel as info keys; ETQW sends
                // them in the fixed bytes at the end of the reply.
                EXPECT_EQ(s.tv, s.Info("si_tv") == "1");
                if (s.tv) {
                    EXPECT_EQ(s.Info("ri_numviewers"), std::to_string(s.viewers));
                    EXPECT_EQ(s.Info("ri_maxviewers"), std::to_string(s.maxViewers));
                }
            }
            if (s.tv) {
                // For a TV server the players column shows viewers instead of players, for example
                // "3 / 16".
                EXPECT_EQ(s.PlayersText(),
                          std::to_string(s.viewers) + " / " + std::to_string(s.maxViewers));
            }

            ASSERT_EQ(wire->records.size(), s.players.size());
            // Starting at -1 lets the first player have number 0. The comparison is strict, so two
            // players can't share a number either.
            int lastClient = -1;
            for (std::size_t i = 0; i < s.players.size(); ++i) {
                const SimPlayer& p = s.players[i];
                const WireRecord& r = wire->records[i];
                EXPECT_EQ(r.client, p.clientNum);
                EXPECT_GT(p.clientNum, lastClient) << "records go out in client number order";
                // The server's own slot count limits the number, and so does the 32 that marks the
                // end of the list on the wire.
                EXPECT_LT(p.clientNum, std::min(s.maxClients, 32));
                lastClient = p.clientNum;
                EXPECT_EQ(r.ping, p.ping);
                EXPECT_EQ(r.name, p.wireName);
                EXPECT_EQ(PlainDoom3(p.wireName), p.plainName);
                EXPECT_EQ(p.wireName.find('\0'), std::string::npos);
                if (!etqw) {
                    EXPECT_EQ(r.rate, p.rate);
                }
                if (sendsClans) {
                    EXPECT_EQ(r.clan, p.wireClan);
                    EXPECT_EQ(PlainDoom3(p.wireClan), p.plainClan);
                    clans += !p.wireClan.empty();
                } else {
                    EXPECT_TRUE(p.wireClan.empty());
                }
                // The reader leaves -1 when there was no bot byte, so this also proves that the
                // other games' records don't carry one.
                EXPECT_EQ(r.bot, etqw ? (p.bot ? 1 : 0) : -1);
                EXPECT_TRUE(etqw || !p.bot) << "only ETQW sends bots";
                // For ETQW a ping of 0 must belong to a bot. In the other games, which can't
                // announce bots, each player with a ping of 0 has to be treated as a human.
                EXPECT_EQ(p.ping == 0 && !p.bot, !etqw && p.ping == 0);
                zeroPingHumans += p.ping == 0 && !p.bot;
                if (p.plainName.size() == static_cast<std::size_t>(kLongNameLength)) {
                    ++longNames;
                    EXPECT_EQ(index % 100, 42);
                }
            }
            EXPECT_LE(static_cast<int>(s.players.size()), s.maxClients);

            versions.insert(s.versionText);
            mods.insert(s.mod);
            gametypes.insert(s.shownGameType);
            tv += s.tv;
            passworded += s.passworded;
            punkbuster += s.punkbuster;
            withBots += s.BotCount() > 0;
            ranked += s.ranked;
            noClanVersion += etqw && !sendsClans;
        }
        // The exact set: each escape form the reader knows occurs in some server name, for each of
        // the four games. Digits count as '0' and letters in lower case.
        EXPECT_EQ(escapeKinds, (std::set<char>{'0', '+', '-', ':', 'r', 'c', 'i', 'n'}));
        EXPECT_EQ(longNames, 4);
        EXPECT_GT(passworded, 0);
        EXPECT_GT(punkbuster, 0);
        EXPECT_GT(noFsGame, 0);
        EXPECT_GT(emptyFsGame, 0);
        EXPECT_GT(mods.size(), 2u);
        switch (game) {
        case LabGame::Doom3:
            // "Protocol 1.43" is a version missing from the table above, so its presence shows
            // that the fallback text is used too.
            EXPECT_TRUE(versions.contains("D3 1.3") && versions.contains("D3 1.3.1") &&
                        versions.contains("D3 1.0") && versions.contains("Protocol 1.43"));
            EXPECT_EQ(gametypes,
                      (std::set<std::string>{"DM", "Tourney", "Team DM", "Last Man", "CTF"}));
            EXPECT_GT(zeroPingHumans, 0);
            break;
        case LabGame::Prey:
            EXPECT_TRUE(versions.contains("Prey 1.2 to 1.4") && versions.contains("Prey 1.0"));
            break;
        case LabGame::Quake4:
            EXPECT_TRUE(versions.contains("Q4 1.4.2") && versions.contains("Q4 1.4.2 (German)"));
            EXPECT_GT(tv, 0);
            EXPECT_GT(clans, 0);
            EXPECT_GT(zeroPingHumans, 0);
            break;
        case LabGame::ETQW:
            EXPECT_TRUE(versions.contains("ETQW v1.5") && versions.contains("ETQW v1.0"));
            EXPECT_TRUE(gametypes.contains("Campaign") && gametypes.contains("Objective") &&
                        gametypes.contains("StopWatch"));
            EXPECT_GT(tv, 0);
            EXPECT_GT(clans, 0);
            EXPECT_GT(noClanVersion, 0);
            EXPECT_GT(withBots, 0);
            EXPECT_GT(ranked, 0);
            EXPECT_EQ(zeroPingHumans, 0);
            break;
        default:
            break;
        }
        if (!etqw) {
            EXPECT_EQ(withBots, 0);
        }
    }
}

// A Truncated server ends its reply after any one field, the variant choosing which; every
// field boundary is some variant's cut.
TEST(LabDoom3, TruncatedAtEveryFieldBoundary) {
    for (const LabGame game : kDoom3Games) {
        SCOPED_TRACE(std::string(LabGameName(game)));
        SimServer s = GenerateServer(game, 5, 0);
        // Looks for a server with at least two players, and for ETQW one with a bot, so that the
        // records are present and there are boundaries between them to cut at.
        for (int index = 1; s.players.size() < 2 || (game == LabGame::ETQW && s.BotCount() == 0);
             ++index) {
            s = GenerateServer(game, 5, index);
        }
        const Doom3Reply reply = EncodeDoom3Reply(s);
        // The spans below describe these bytes, so they have to be the ones that EncodeReply
        // gives.
        ASSERT_EQ(reply.bytes, EncodeReply(s));
        std::size_t end = 0;
        for (const Doom3FieldSpan& field : reply.fields) {
            // Each field must start where the last one ended and hold at least one byte. Together
            // with the check of the end, this means the spans cover the reply completely and no
            // boundary is counted twice.
            EXPECT_EQ(field.begin, end) << "fields follow each other without gaps";
            EXPECT_GT(field.end, field.begin);
            end = field.end;
        }
        EXPECT_EQ(end, reply.bytes.size());

        const std::vector<std::size_t> cuts = Doom3CutPoints(s);
        // One less than the number of fields, because the end of the last field is the whole reply
        // and cutting there removes nothing.
        ASSERT_EQ(cuts.size(), reply.fields.size() - 1);
        std::set<std::size_t> cutAt;
        for (std::size_t variant = 0; variant < cuts.size(); ++variant) {
            // The variant is used as an index into the cut points. Trying each of them once must
            // produce exactly the set of lengths in cuts.
            s.variant = static_cast<int>(variant);
            const std::string truncated =
                ReplyFor(s, Behaviour::Truncated, RequestFor(game)).value();
            EXPECT_TRUE(reply.bytes.starts_with(truncated));
            cutAt.insert(truncated.size());
        }
        EXPECT_EQ(cutAt, std::set<std::size_t>(cuts.begin(), cuts.end()));
        // The header boundaries: marker, word, its NUL, challenge, version (ETQW: the skipped
        // bytes around it), then the pairs.
        const std::vector<std::size_t> head =
            game == LabGame::ETQW ? std::vector<std::size_t>{2, 14, 15, 19, 23, 27, 31}
                                  : std::vector<std::size_t>{2, 14, 15, 19, 23};
        // The offsets add up from the layout: marker 2, word 12, NUL 1, challenge 4, then the
        // version's 4, which makes 2, 14, 15, 19 and 23. For ETQW four skipped bytes on each side
        // of the version move it to 27 and the end to 31.
        EXPECT_TRUE(std::equal(head.begin(), head.end(), cuts.begin()));
        EXPECT_EQ(s.Info("si_name").has_value(), true);
    }
}

TEST(LabDoom3, EchoesTheChallengeAndIgnoresOtherRequests) {
    ServerFarm farm;
    std::vector<SimServer> servers;
    for (const LabGame game : kDoom3Games) {
        servers.push_back(GenerateServer(game, 3, 1));
        farm.Add(servers.back());
    }
    farm.Start();
    UdpClient client;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        SCOPED_TRACE(std::string(LabGameName(servers[i].game)));
        // Two marker bytes, seven letters, a NUL and the challenge 1 as four little-endian bytes
        // make 14.
        EXPECT_EQ(RequestFor(servers[i].game), std::string("\xFF\xFFgetInfo\0\x01\0\0\0", 14));
        client.Send(farm.PortOf(i), Doom3Request(0xA1B2C3D4));
        const auto d = client.Receive(2000ms);
        ASSERT_TRUE(d);
        std::string expected = EncodeReply(servers[i]);
        // The challenge starts right after the 15 header bytes and is sent back least significant
        // byte first. Replacing those four bytes in the usual reply shows that nothing else
        // depends on the challenge.
        expected.replace(15, 4, "\xD4\xC3\xB2\xA1");
        EXPECT_EQ(d->bytes, expected);
        // No challenge, another family's request, stray bytes: received, never answered.
        client.Send(farm.PortOf(i), std::string("\xFF\xFFgetInfo\0\x01", 11));
        client.Send(farm.PortOf(i), RequestFor(LabGame::Quake3));
        client.Send(farm.PortOf(i), std::string("\xFF\xFFgetinfo\0\x01\0\0\0", 14));
        EXPECT_FALSE(client.Receive(100ms));
        // One answered request and three ignored ones: the farm counts what arrives, not what it
        // replies to.
        EXPECT_EQ(farm.RequestCount(i), 4);
    }
}

// One farm with a server of each game in each behaviour, asked over loopback.
TEST(LabFarm, EachBehaviourOnTheWire) {
    const Behaviour behaviours[] = {Behaviour::Normal,      Behaviour::Silent,    Behaviour::Slow,
                                    Behaviour::WrongHeader, Behaviour::Truncated, Behaviour::Empty,
                                    Behaviour::Oversized};
    ServerFarm farm;
    std::vector<SimServer> servers;
    for (const LabGame game : kAllGames) {
        for (const Behaviour b : behaviours) {
            // The index grows with the list, so the servers also differ in content and a reply
            // sent from the wrong slot would not match.
            SimServer s = GenerateServer(game, 99, static_cast<int>(servers.size()));
            s.behaviour = b;
            s.delayMs = b == Behaviour::Slow ? 150 : 0;
            // The copy is stored before the original is moved into the farm; afterwards the list
            // is what the expectations are built from. Both are filled in the same order, so one
            // index fits both.
            servers.push_back(s);
            farm.Add(std::move(s));
        }
    }
    farm.Start();
    ASSERT_EQ(farm.Size(), servers.size());

    UdpClient client;
    std::map<std::uint16_t, std::size_t> byPort;
    // Taken before the first request goes out, so a measured time is never shorter than the
    // server's real delay.
    const auto sent = Clock::now();
    for (std::size_t i = 0; i < servers.size(); ++i) {
        EXPECT_NE(farm.PortOf(i), 0);
        EXPECT_EQ(farm.AddressOf(i), "127.0.0.1:" + std::to_string(farm.PortOf(i)));
        byPort[farm.PortOf(i)] = i;
        client.Send(farm.PortOf(i), RequestFor(servers[i].game));
    }
    const auto silent = static_cast<std::size_t>(
        std::count_if(servers.begin(), servers.end(),
                      [](const SimServer& s) { return s.behaviour == Behaviour::Silent; }));
    std::map<std::size_t, std::pair<std::string, Clock::duration>> received;
    // Every answering server's datagram, then a short wait in which nothing more may come.
    for (std::size_t n = 0; n <= servers.size() - silent; ++n) {
        const auto d = client.Receive(n < servers.size() - silent ? 5000ms : 100ms);
        if (!d) {
            break;
        }
        ASSERT_TRUE(byPort.contains(d->fromPort));
        // Replies come in any order, the slow ones last, so the sender's port tells which server
        // answered.
        const std::size_t i = byPort[d->fromPort];
        EXPECT_FALSE(received.contains(i)) << "two replies from one server";
        received[i] = {d->bytes, Clock::now() - sent};
    }
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const SimServer& s = servers[i];
        SCOPED_TRACE(std::string(LabGameName(s.game)) + " " +
                     std::string(BehaviourName(s.behaviour)));
        // Silent servers are included: they take the request in and count it, they just don't
        // answer.
        EXPECT_EQ(farm.RequestCount(i), 1);
        if (s.behaviour == Behaviour::Silent) {
            EXPECT_FALSE(received.contains(i));
            continue;
        }
        ASSERT_TRUE(received.contains(i));
        const auto& [bytes, after] = received[i];
        EXPECT_EQ(bytes, ReplyFor(s, RequestFor(s.game)).value());
        switch (s.behaviour) {
        case Behaviour::Empty:
            EXPECT_TRUE(bytes.empty());
            break;
        case Behaviour::Oversized:
            EXPECT_GT(bytes.size(), 10240u);
            break;
        case Behaviour::Slow:
            EXPECT_GE(after, 150ms);
            break;
        case Behaviour::WrongHeader:
            EXPECT_FALSE(bytes.starts_with(HeaderOf(s.game)));
            break;
        case Behaviour::Truncated:
            EXPECT_LT(bytes.size(), EncodeReply(s).size());
            EXPECT_TRUE(EncodeReply(s).starts_with(bytes));
            break;
        default:
            EXPECT_TRUE(bytes.starts_with(HeaderOf(s.game)));
            break;
        }
    }
}

TEST(LabFarm, SetBehaviourRequestCountAndForeignRequests) {
    ServerFarm farm;
    const SimServer server = GenerateServer(LabGame::Warsow, 4, 1);
    const std::size_t i = farm.Add(server);
    farm.Start();
    UdpClient client;
    // Sends one request and waits for one reply, so each call adds exactly one to the farm's
    // count, whether or not an answer comes.
    const auto ask = [&](std::string_view request, std::chrono::milliseconds wait) {
        client.Send(farm.PortOf(i), request);
        return client.Receive(wait);
    };
    const std::string request = RequestFor(LabGame::Warsow);

    EXPECT_EQ(ask(request, 2000ms)->bytes, EncodeReply(server));
    // The behaviour is changed on a running farm and has to apply to the very next request.
    farm.SetBehaviour(i, Behaviour::Silent);
    EXPECT_EQ(farm.BehaviourOf(i), Behaviour::Silent);
    EXPECT_FALSE(ask(request, 100ms));
    farm.SetBehaviour(i, Behaviour::Empty);
    EXPECT_EQ(ask(request, 2000ms)->bytes, "");
    // The delay is set before the server is made slow, so no request can be answered slowly with
    // the old delay.
    farm.SetDelay(i, 120);
    farm.SetBehaviour(i, Behaviour::Slow);
    const auto before = Clock::now();
    EXPECT_EQ(ask(request, 2000ms)->bytes, EncodeReply(server));
    EXPECT_GE(Clock::now() - before, 120ms);
    farm.SetBehaviour(i, Behaviour::Normal);
    // Requests of the other family and stray bytes are received but never answered.
    EXPECT_FALSE(ask(RequestFor(LabGame::Doom3), 100ms));
    EXPECT_FALSE(ask("hello", 50ms));
    EXPECT_EQ(ask(request, 2000ms)->bytes, EncodeReply(server));
    // Seven calls of ask: four answered or silent ones up to the slow reply, two foreign ones, and
    // the last normal one.
    EXPECT_EQ(farm.RequestCount(i), 7);
    // The farm holds one server with index 0, so index 1 must throw instead of giving a count of
    // 0.
    EXPECT_THROW(farm.RequestCount(1), std::out_of_range);
}

// Players join and leave while the farm runs: the reply carries the humans asked for (bots
// stay, never more players than slots), and -1 brings the generated ones back.
TEST(LabFarm, SetHumansChangesThePlayersOnTheWire) {
    SimServer server = GenerateServer(LabGame::Quake3, 4, 1);
    // A small server makes the limit reachable: 8 slots and at most 3 players to start with, so at
    // least 5 slots remain for humans.
    server.maxClients = 8;
    server.players.resize(std::min<std::size_t>(server.players.size(), 3));
    const int bots = server.BotCount();
    ServerFarm farm;
    const std::size_t i = farm.Add(server);
    farm.Start();
    UdpClient client;
    const std::string request = RequestFor(LabGame::Quake3);
    // The counts cover nobody, a few, exactly full and too many. With one bot the third is 7 and
    // the request for 20 is cut to 7 as well, since bots keep their slots.
    for (const int humans : {0, 2, 8 - bots, 20}) {
        farm.SetHumans(i, humans);
        client.Send(farm.PortOf(i), request);
        const auto reply = client.Receive(2000ms);
        ASSERT_TRUE(reply);
        // WithHumans gives the expected server from the original each time, so the farm too must
        // work from the original and not from the result of the last change.
        const SimServer shown = WithHumans(server, humans);
        EXPECT_EQ(reply->bytes, EncodeReply(shown));
        EXPECT_EQ(shown.HumanCount(), std::min(humans, 8 - bots)) << humans;
        EXPECT_EQ(shown.BotCount(), bots);
    }
    farm.SetHumans(i, -1);
    client.Send(farm.PortOf(i), request);
    EXPECT_EQ(client.Receive(2000ms)->bytes, EncodeReply(server));
}

TEST(LabPlayerScript, ReadsChangesInTimeOrderAndRefusesOtherLines) {
    const std::vector<PlayerChange> changes =
        ParsePlayerScript("# server 0 empties, then fills\n3 0 0\n\n0.5 1 -1\n  3 2 12 \n");
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].at, 500ms);
    EXPECT_EQ(changes[0].server, 1u);
    EXPECT_EQ(changes[0].humans, -1);
    EXPECT_EQ(changes[1].at, 3000ms);
    EXPECT_EQ(changes[1].server, 0u);
    EXPECT_EQ(changes[2].humans, 12);
    // Refused are too few or too many fields, text, a negative time or server, and "nan". For
    // humans -1 is allowed, as it brings back the generated players, but -2 is not.
    for (const char* line : {"1 2", "x 0 1", "1 0 1 9", "-1 0 1", "1 -1 1", "1 0 -2", "nan 0 1"}) {
        EXPECT_THROW(ParsePlayerScript(line), LabUsageError) << line;
    }
}

// A slow server's timer never holds up the others: they answer while it waits.
TEST(LabFarm, SlowServerDoesNotBlockTheLoop) {
    ServerFarm farm;
    SimServer slow = GenerateServer(LabGame::Quake3, 1, 0);
    slow.behaviour = Behaviour::Slow;
    slow.delayMs = 1500;
    const std::size_t s = farm.Add(slow);
    const std::size_t n = farm.Add(GenerateServer(LabGame::Quake3, 1, 1));
    farm.Start();
    UdpClient client;
    client.Send(farm.PortOf(s), RequestFor(LabGame::Quake3));
    client.Send(farm.PortOf(n), RequestFor(LabGame::Quake3));
    // The wait of one second is shorter than the slow server's 1.5, so a reply within it can come
    // only from the other one, although that was asked second.
    const auto first = client.Receive(1000ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fromPort, farm.PortOf(n));
    // Stopping with a reply still queued is clean.
    farm.Stop();
    // A second Stop must do nothing. The count stays readable after stopping and includes the
    // request whose reply was never sent.
    farm.Stop();
    EXPECT_EQ(farm.RequestCount(s), 1);
}

TEST(LabFarm, TwoThousandServersFromOneFarm) {
    constexpr int kServers = 2000;
    // Just the number and the seed are given; the shares keep their defaults, and the test expects
    // a full reply from each of the 2000 servers.
    const std::vector<SimServer> fleet = GenerateFleet(LabGame::Quake3, {kServers, 77});
    ServerFarm farm;
    for (const SimServer& server : fleet) {
        farm.Add(server);
    }
    farm.Start();

    std::map<std::uint16_t, std::size_t> byPort;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        byPort[farm.PortOf(i)] = i;
    }
    // Replies are matched to servers by port, so a port that occurred twice would hide a server
    // from the map.
    ASSERT_EQ(byPort.size(), fleet.size()) << "every server has its own port";

    UdpClient client;
    const std::string request = RequestFor(LabGame::Quake3);
    std::vector<bool> answered(fleet.size(), false);
    constexpr std::size_t kBatch = 50; // what a default client receive buffer holds comfortably
    for (std::size_t from = 0; from < fleet.size(); from += kBatch) {
        const std::size_t to = std::min(fleet.size(), from + kBatch);
        for (std::size_t i = from; i < to; ++i) {
            client.Send(farm.PortOf(i), request);
        }
        // The loop waits for as many replies as the batch had requests, without expecting an
        // order. The next batch starts when this one is complete, so no more than 50 replies are
        // ever on their way.
        for (std::size_t got = from; got < to; ++got) {
            const auto d = client.Receive(5000ms);
            ASSERT_TRUE(d) << "no reply in batch from " << from;
            const std::size_t i = byPort.at(d->fromPort);
            EXPECT_EQ(d->bytes, EncodeReply(fleet[i]));
            answered[i] = true;
        }
    }
    EXPECT_EQ(std::count(answered.begin(), answered.end(), true), kServers);
    // Each server got exactly one request, so none was asked twice and none received a neighbour's
    // datagram.
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        EXPECT_EQ(farm.RequestCount(i), 1);
    }
}

// The simulated network: requests lost as the seed says, replies held back by the latency and
// up to the jitter more, the same draws for the same seed.
TEST(LabNetwork, LosesAndDelaysAsTheSeedSays) {
    const NetworkFaults faults{.latencyMs = 80, .jitterMs = 40, .lossPercent = 30, .seed = 5};
    ServerFarm farm("127.0.0.1", faults);
    const SimServer server = GenerateServer(LabGame::Quake3, 1, 0);
    // The same server is added twice, so the two slots differ in nothing but the losses and delays
    // drawn for them.
    farm.Add(server);
    farm.Add(server);
    farm.Start();
    UdpClient client;
    constexpr int kRequests = 16;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        int delivered = 0;
        for (int n = 0; n < kRequests; ++n) {
            SCOPED_TRACE("server " + std::to_string(slot) + ", request " + std::to_string(n));
            // Loss is a function of settings, slot and request number, so the test can work out
            // beforehand what the farm will do. Lost requests use up a number too, which is why n
            // counts all requests sent.
            const bool lost = LosesRequest(faults, slot, static_cast<std::uint64_t>(n));
            const auto sent = Clock::now();
            client.Send(farm.PortOf(slot), RequestFor(LabGame::Quake3));
            // The longest delay is 80 plus 40 ms, so 250 ms is enough to notice a reply that
            // should have been lost.
            const auto reply = client.Receive(lost ? 250ms : 2000ms);
            ASSERT_EQ(reply.has_value(), !lost);
            if (reply) {
                EXPECT_EQ(reply->bytes, EncodeReply(server));
                // Just the lower bound is checked: loopback and scheduling may add time but can't
                // take any away.
                EXPECT_GE(Clock::now() - sent,
                          NetworkDelay(faults, slot, static_cast<std::uint64_t>(n)));
                ++delivered;
            }
        }
        // A lost request never reached the server.
        EXPECT_EQ(farm.RequestCount(slot), delivered);
        EXPECT_GT(delivered, 0);
        EXPECT_LT(delivered, kRequests);
    }

    // The draws: each within its bounds, spread over them, and the same again.
    std::set<long long> delays;
    int lost = 0;
    for (std::uint64_t n = 0; n < 1000; ++n) {
        const auto delay = NetworkDelay(faults, 3, n);
        EXPECT_GE(delay, 80ms);
        EXPECT_LE(delay, 120ms);
        EXPECT_EQ(delay, NetworkDelay(faults, 3, n));
        delays.insert(delay.count());
        lost += LosesRequest(faults, 3, n) ? 1 : 0;
        EXPECT_EQ(LosesRequest(faults, 3, n), LosesRequest(faults, 3, n));
    }
    // In whole milliseconds the range from 80 to 120 has no more than 41 values, so over 900
    // different ones show that delays are drawn in a finer unit.
    EXPECT_GT(delays.size(), 900U);
    // 30 percent of 1000 draws is 300. The margin of 60 allows for an uneven sequence, and the
    // result is the same in each run because the seed is fixed.
    EXPECT_NEAR(lost, 300, 60);
    // Default settings lose nothing, and a latency without jitter is exact.
    EXPECT_FALSE(LosesRequest(NetworkFaults{}, 3, 0));
    EXPECT_EQ(NetworkDelay(NetworkFaults{.latencyMs = 50}, 3, 0), 50ms);
    NetworkFaults otherSeed = faults;
    otherSeed.seed = 6;
    int same = 0;
    for (std::uint64_t n = 0; n < 100; ++n) {
        same += LosesRequest(faults, 3, n) == LosesRequest(otherSeed, 3, n) ? 1 : 0;
    }
    EXPECT_LT(same, 100) << "another seed, other losses";
}

// Each server's own latency from the seed, and every N-th request of each server held back by
// the spike more; a client that asks again before the answer came is counted.
TEST(LabNetwork, SpreadsLatencyPerServerSpikesAndCountsOverlaps) {
    const NetworkFaults faults{.latencyMs = 20, .spreadMs = 100, .spikeEvery = 5, .seed = 3};
    std::set<long long> bases;
    for (std::size_t slot = 0; slot < 50; ++slot) {
        // The base delay is the latency of 20 ms plus the slot's own share of up to 100, fixed for
        // that slot.
        const auto base = BaseDelay(faults, slot);
        EXPECT_GE(base, 20ms);
        EXPECT_LE(base, 120ms);
        bases.insert(base.count());
        for (std::uint64_t n = 0; n < 10; ++n) {
            // Requests count from 0, so every fifth one is number 4, 9 and so on. Without jitter
            // the delay is exactly the base, and 300 ms is the spike used when none is given.
            EXPECT_EQ(NetworkDelay(faults, slot, n), n == 4 || n == 9 ? base + 300ms : base)
                << slot << " " << n;
        }
    }
    EXPECT_GT(bases.size(), 40U) << "servers differ";
    EXPECT_EQ(BaseDelay(NetworkFaults{.latencyMs = 50}, 7), 50ms);

    // The latency keeps the first answer back for 100 ms, long enough for a second request to
    // arrive while the first is still open.
    ServerFarm farm("127.0.0.1", NetworkFaults{.latencyMs = 100});
    farm.Add(GenerateServer(LabGame::Quake3, 1, 0));
    farm.Start();
    UdpClient client;
    client.Send(farm.PortOf(0), RequestFor(LabGame::Quake3));
    ASSERT_TRUE(client.Receive(2000ms));
    EXPECT_EQ(farm.OverlapCount(0), 0) << "one at a time";
    client.Send(farm.PortOf(0), RequestFor(LabGame::Quake3));
    client.Send(farm.PortOf(0), RequestFor(LabGame::Quake3));
    ASSERT_TRUE(client.Receive(2000ms));
    ASSERT_TRUE(client.Receive(2000ms));
    EXPECT_EQ(farm.OverlapCount(0), 1) << "the second asked before the first was answered";
}

TEST(LabFarm, BindFailureNamesTheAddressAndAddAfterStartWorks) {
    ServerFarm first;
    first.Add(GenerateServer(LabGame::ET, 1, 0));
    first.Start();
    const std::uint16_t taken = first.PortOf(0);

    ServerFarm second;
    second.Add(GenerateServer(LabGame::ET, 1, 1));
    // The first server may take any free port and the second one asks for the taken port. So the
    // start fails after one socket could already be bound, which is what the check for port 0
    // below is about.
    second.Add(GenerateServer(LabGame::ET, 1, 2), taken);
    try {
        second.Start();
        // Reached only if Start did not throw. FAIL leaves the test at once, so the checks below
        // are not run on a farm that is running.
        FAIL() << "binding a taken port must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(taken)),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(second.PortOf(0), 0) << "nothing stays bound after a failed start";

    ServerFarm bad("not-an-address");
    // The address is not examined before Start, so creating the farm and adding servers must work
    // even with a wrong one.
    bad.Add(GenerateServer(LabGame::ET, 1, 0));
    EXPECT_THROW(bad.Start(), std::runtime_error);

    // Late additions (e.g. a master that lists the servers already bound) are served too.
    const SimServer late = GenerateServer(LabGame::ET, 1, 3);
    const std::size_t i = first.Add(late);
    // On a running farm Add binds right away, so the port is known without another Start.
    ASSERT_NE(first.PortOf(i), 0);
    UdpClient client;
    client.Send(first.PortOf(i), RequestFor(LabGame::ET));
    const auto d = client.Receive(2000ms);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, EncodeReply(late));
}

TEST(LabOptions, ParsesAndRejects) {
    const auto parse = [](std::vector<std::string_view> args) { return ParseLabOptions(args); };
    // Values may follow an option as the next word or after "=". The seed is the largest 64-bit
    // unsigned number, which a signed type could not hold.
    const LabOptions o = parse({"--game", "warsow", "--servers=1000", "--silent", "5", "--broken",
                                "10", "--delay", "50", "--seed", "18446744073709551615", "--host",
                                "127.0.0.2", "--port", "40000", "--addresses", "lab.txt"});
    EXPECT_EQ(o.game, LabGame::Warsow);
    EXPECT_EQ(o.servers, 1000);
    EXPECT_EQ(o.silentPercent, 5);
    EXPECT_EQ(o.brokenPercent, 10);
    EXPECT_EQ(o.delayMs, 50);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.host, "127.0.0.2");
    EXPECT_EQ(o.firstPort, 40000);
    EXPECT_EQ(o.addressesFile, "lab.txt");
    // Without the option there is no master, shown as -1. The value 0 is a real setting that lets
    // the system pick the port.
    EXPECT_EQ(o.masterPort, -1);
    // A seed alone causes no faults, so the network still counts as faultless.
    EXPECT_FALSE(o.faults.Any());

    const LabOptions n =
        parse({"--game", "et", "--latency", "50", "--jitter=5", "--loss", "1", "--seed", "9"});
    EXPECT_EQ(n.faults.latencyMs, 50);
    EXPECT_EQ(n.faults.jitterMs, 5);
    EXPECT_EQ(n.faults.lossPercent, 1);
    // The one --seed option serves both the generated servers and the network draws.
    EXPECT_EQ(n.faults.seed, 9U);
    EXPECT_EQ(n.faults.spikeEvery, 0);

    const LabOptions v =
        parse({"--game", "quake3", "--spread", "30", "--spike-every=5", "--spike", "200"});
    EXPECT_EQ(v.faults.spreadMs, 30);
    EXPECT_EQ(v.faults.spikeEvery, 5);
    EXPECT_EQ(v.faults.spikeMs, 200);
    EXPECT_TRUE(v.faults.Any());

    const LabOptions m = parse({"--game", "quake3", "--master-port", "27950", "--master-style",
                                "eot", "--master-broken=foreign"});
    EXPECT_EQ(m.masterPort, 27950);
    EXPECT_EQ(m.masterStyle, MasterStyle::EotEof);
    EXPECT_EQ(m.masterBehaviour, MasterBehaviour::Foreign);
    EXPECT_EQ(
        parse({"--game", "etqw", "--master-port", "0", "--master-broken", "404"}).masterBehaviour,
        MasterBehaviour::NotFound);
    // Flood is accepted for a game of each master kind, unlike "404", which the table below shows
    // is for ETQW alone.
    for (const std::string_view game : {"quake3", "doom3", "etqw"}) {
        EXPECT_EQ(parse({"--game", game, "--master-port", "0", "--master-broken", "flood"})
                      .masterBehaviour,
                  MasterBehaviour::Flood);
    }
    EXPECT_EQ(parse({"--game", "doom3", "--master-port", "0"}).masterStyle, MasterStyle::Dpmaster);
    // Punctuation is allowed in the password. The table below refuses blanks, quotes and an empty
    // value, while leaving the option out gives an empty password.
    EXPECT_EQ(parse({"--game", "doom3", "--rcon-password", "s3cr#t!"}).rconPassword, "s3cr#t!");
    EXPECT_EQ(parse({"--game", "doom3"}).rconPassword, "");

    const struct {
        // Each row pairs arguments with a part of the message that must name the problem. The port
        // row shows the arithmetic: from 65000 up to 65535 there are 536 ports, too few for 1000
        // servers.
        std::vector<std::string_view> args;
        std::string_view says;
    } bad[] = {
        {{}, "--game is required"},
        {{"--game", "doom9"}, "quake3, et, warsow"},
        {{"--game", "et", "--servers", "ten"}, "--servers"},
        {{"--game", "et", "--silent", "101"}, "--silent"},
        {{"--game", "et", "--silent", "60", "--broken", "50"}, "more than 100"},
        {{"--game", "et", "--port", "65000", "--servers", "1000"}, "room for 536"},
        {{"--game", "et", "--host", "localhost"}, "numeric"},
        {{"--game", "et", "--frobnicate"}, "--frobnicate"},
        {{"--game"}, "needs a value"},
        {{"--game", "quake3", "--master-style", "eot"}, "need --master-port"},
        {{"--game", "quake3", "--master-port", "1", "--master-style", "eof"}, "eot or dpmaster"},
        {{"--game", "doom3", "--master-port", "1", "--master-style", "eot"},
         "applies to the quake3"},
        {{"--game", "et", "--master-port", "1", "--master-broken", "404"}, "etqw list server only"},
        {{"--game", "et", "--master-port", "1", "--master-broken", "loud"}, "silent, foreign"},
        {{"--game", "et", "--port", "27960", "--master-port", "27965"}, "servers' ports"},
        {{"--game", "doom3", "--host", "::1", "--master-port", "0"}, "IPv4"},
        {{"--game", "et", "--master-port", "65536"}, "--master-port"},
        {{"--game", "et", "--loss", "101"}, "--loss"},
        {{"--game", "et", "--latency", "-1"}, "--latency"},
        {{"--game", "et", "--jitter", "ms"}, "--jitter"},
        {{"--game", "et", "--spike-every", "-5"}, "--spike-every"},
        {{"--game", "et", "--rcon-password", "two words"}, "--rcon-password"},
        {{"--game", "et", "--rcon-password=a\"b"}, "without blanks or quotes"},
        {{"--game", "et", "--rcon-password", ""}, "--rcon-password"},
    };
    for (const auto& c : bad) {
        try {
            parse(c.args);
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const LabUsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // The message must be a single line, which the program test for bad options relies on
            // when it counts the newlines on stderr.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

// The built tarnwick-lab, run as a user would: addresses file, answers, clean stop.
class LabProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be an array of its
        // own and not a pointer to a literal.
        char pattern[] = "/tmp/tarnwick-lab-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs after failed tests as well, so the address files and stderr texts do not pile up.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Starts the program with stderr going to a file; returns its process id.
    pid_t Spawn(std::vector<std::string> args) {
        // By convention the first argument is the program's own name. It goes in before the
        // pointers are taken, because inserting can move the strings.
        args.insert(args.begin(), TARNWICK_LAB_EXE);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        // posix_spawn finds the end of the arguments by a null pointer, not by a count.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 is redirected in the child alone. The file is emptied at each start, so
        // after a second Spawn in one test Stderr shows the new program's output only.
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int status =
            posix_spawn(&pid, TARNWICK_LAB_EXE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(status, 0);
        return pid;
    }

    static int WaitExit(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program ended by a signal gives -1, so it can't be mistaken for one that handled the
        // signal and returned 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Stderr() const {
        // The file is opened anew on each call, so while the program runs this gives whatever it
        // has written up to now.
        std::ifstream in(dir_ / "stderr.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
};

TEST_F(LabProgram, WritesAddressesServesAndStopsOnSigterm) {
    const std::filesystem::path file = dir_ / "lab.txt";
    const pid_t pid = Spawn({"--game", "et", "--servers", "40", "--port", "0", "--silent", "10",
                             "--seed", "9", "--addresses", file.string()});
    const auto deadline = Clock::now() + 20s;
    // The file's appearance is the sign that the servers are ready. It is read as soon as it
    // exists, so the program must not let it appear half written.
    while (!std::filesystem::exists(file) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << Stderr();

    std::ifstream in(file);
    std::vector<std::uint16_t> ports;
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(line.starts_with("127.0.0.1:")) << line;
        // The address and its colon take ten characters; the port is what follows.
        ports.push_back(static_cast<std::uint16_t>(std::stoi(line.substr(10))));
    }
    ASSERT_EQ(ports.size(), 40u);

    // The servers are the fleet of that seed: same bytes, and 4 of them silent.
    const std::vector<SimServer> fleet = GenerateFleet(LabGame::ET, {40, 9, 10, 0});
    UdpClient client;
    int replies = 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        client.Send(ports[i], RequestFor(LabGame::ET));
        const auto d = client.Receive(fleet[i].behaviour == Behaviour::Silent ? 50ms : 5000ms);
        if (fleet[i].behaviour == Behaviour::Silent) {
            EXPECT_FALSE(d);
            continue;
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bytes, EncodeReply(fleet[i]));
        ++replies;
    }
    EXPECT_EQ(replies, 36);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_NE(Stderr().find("40 et servers"), std::string::npos) << Stderr();
    // Only the finished file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// --master-port: the game's master beside the servers, listing them.
TEST_F(LabProgram, MasterPortStartsTheGamesMaster) {
    const std::filesystem::path file = dir_ / "lab.txt";
    const auto start = [&](std::vector<std::string> args) {
        // The file of the run before has to go first, or the waiting loop would end at once and
        // the test would read old addresses.
        std::filesystem::remove(file);
        args.insert(args.end(),
                    {"--port", "0", "--master-port", "0", "--addresses", file.string()});
        const pid_t pid = Spawn(args);
        const auto deadline = Clock::now() + 20s;
        while (!std::filesystem::exists(file) && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(std::filesystem::exists(file)) << Stderr();
        return pid;
    };
    const auto addresses = [&] {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const auto masterPort = [&](std::string_view marker) {
        // The port is the number right after the marker, and std::stoi stops at the first
        // character that is no digit. The line must already be on stderr when the address file
        // appears, since nobody waits for it here. No match gives 0.
        const std::string err = Stderr();
        const std::size_t at = err.find(marker);
        return at == std::string::npos
                   ? 0
                   : static_cast<std::uint16_t>(std::stoi(err.substr(at + marker.size())));
    };

    // A Quake 3 master in the EOT style lists the protocol 68 servers among the 60.
    pid_t pid =
        start({"--game", "quake3", "--servers", "60", "--seed", "4", "--master-style", "eot"});
    std::vector<std::string> lines = addresses();
    ASSERT_EQ(lines.size(), 60u) << "the file lists the servers only";
    const std::uint16_t q3Master = masterPort("master on 127.0.0.1:");
    ASSERT_NE(q3Master, 0) << Stderr();
    EXPECT_NE(Stderr().find("(eot)"), std::string::npos) << Stderr();
    const std::vector<SimServer> fleet = GenerateFleet(LabGame::Quake3, {60, 4});
    // The expected addresses are worked out from the fleet of the same seed: the file keeps its
    // order, so lines[i] is the address of fleet[i].
    std::set<std::string> wanted;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        if (fleet[i].protocol == 68) {
            wanted.insert(lines[i]);
        }
    }
    UdpClient client;
    // The words "empty full" ask for empty and full servers too, so the list can be compared with
    // all servers of protocol 68.
    client.Send(q3Master, std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29));
    std::set<std::string> listed;
    while (const auto d = client.Receive(500ms)) {
        // The four 0xFF bytes and "getserversResponse" take 22 bytes and a backslash one more, so
        // the first address starts at 23. Each is four address bytes and two port bytes, with a
        // backslash before the next, hence the step of 7.
        for (std::size_t at = 23; at + 6 <= d->bytes.size(); at += 7) {
            const auto byte = [&](std::size_t k) {
                return static_cast<unsigned char>(d->bytes[k]);
            };
            if (d->bytes.compare(at, 4, std::string("EOF\0", 4)) == 0) {
                break;
            }
            // The port is sent high byte first, the opposite of the little-endian numbers in Doom
            // 3 server replies: the bytes 109 and 56 give 27960.
            listed.insert(std::to_string(byte(at)) + "." + std::to_string(byte(at + 1)) + "." +
                          std::to_string(byte(at + 2)) + "." + std::to_string(byte(at + 3)) + ":" +
                          std::to_string(byte(at + 4) << 8 | byte(at + 5)));
        }
        // The end marker closes the whole list, so the loop stops here without sitting out the
        // last wait. Otherwise another datagram may follow, or the timeout ends it.
        if (d->bytes.ends_with(std::string("\\EOF\0\0\0", 7))) {
            break;
        }
    }
    EXPECT_EQ(listed, wanted);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);

    // The ETQW list server answers a POST with the address lines.
    pid = start({"--game", "etqw", "--servers", "25", "--seed", "4"});
    lines = addresses();
    const std::uint16_t listPort = masterPort("list server http://127.0.0.1:");
    ASSERT_NE(listPort, 0) << Stderr();
    const std::string body = test::HttpBody(
        test::HttpExchange(listPort, "POST /ipgetter/ HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                           2000ms)
            .bytes);
    std::string expected;
    for (const std::string& line : lines) {
        expected += line + "\n";
    }
    // Each address ends in a newline, and the order is that of the address file, so the body is
    // compared as a whole.
    EXPECT_EQ(body, expected);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);

    // A silent Doom 3 master says nothing.
    pid = start({"--game", "doom3", "--servers", "5", "--master-broken", "silent"});
    const std::uint16_t d3Master = masterPort("master on 127.0.0.1:");
    ASSERT_NE(d3Master, 0) << Stderr();
    EXPECT_NE(Stderr().find("answering silent"), std::string::npos) << Stderr();
    // Two marker bytes, the ten letters of the word, its NUL and twelve zero bytes make 25.
    client.Send(d3Master, std::string("\xFF\xFFgetServers\0\0\0\0\0\0\0\0\0\0\0\0\0", 25));
    EXPECT_FALSE(client.Receive(200ms));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
}

TEST_F(LabProgram, BadOptionsExitTwoWithOneLine) {
    // Exit code 2 stands for wrong usage; failures while running give 1, as the next test shows.
    EXPECT_EQ(WaitExit(Spawn({"--game", "doom9"})), 2);
    const std::string err = Stderr();
    EXPECT_NE(err.find("quake3, et, warsow"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LabProgram, TakenPortFailsWithAClearMessage) {
    ServerFarm farm;
    farm.Add(GenerateServer(LabGame::Quake3, 1, 0));
    // The farm lives until the test ends, so its port stays taken for as long as the program tries
    // to bind it.
    farm.Start();
    const std::string port = std::to_string(farm.PortOf(0));
    EXPECT_EQ(WaitExit(Spawn({"--game", "quake3", "--servers", "3", "--port", port})), 1);
    EXPECT_NE(Stderr().find("127.0.0.1:" + port), std::string::npos) << Stderr();
}

} // namespace
} // namespace tarnwick::lab
