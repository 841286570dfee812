// The lab and the core check each other: servers of every game, simulated by the lab with its
// own encoders, are queried over loopback with the core's record classes, and every field the
// core reads is compared with what the lab says a reader must show.

#include "core/masters/create_master.h"
#include "core/messages/message_sink.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "lab/doom3_master_service.h"
#include "lab/encode.h"
#include "lab/encode_doom3.h"
#include "lab/http_list_service.h"
#include "lab/master_listing.h"
#include "lab/quake3_master_service.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/unresolvable_host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using lab::Behaviour;
using lab::LabGame;
using lab::SimPlayer;
using lab::SimServer;

// The tests for every game loop over this list, so a new game is covered only once it is added
// here, and CoreGame needs a case for it too.
constexpr LabGame kAllGames[] = {LabGame::Quake3, LabGame::ET,     LabGame::Warsow, LabGame::Doom3,
                                 LabGame::Prey,   LabGame::Quake4, LabGame::ETQW};

// There is no default case, so a compiler can warn of a game left out; the return after the switch
// serves only a value outside the enumeration.
GameId CoreGame(LabGame game) {
    switch (game) {
    case LabGame::Quake3:
        return GAME_QUAKE3;
    case LabGame::ET:
        return GAME_ET;
    case LabGame::Warsow:
        return GAME_WARSOW;
    case LabGame::Doom3:
        return GAME_DOOM3;
    case LabGame::Prey:
        return GAME_PREY;
    case LabGame::Quake4:
        return GAME_QUAKE4;
    case LabGame::ETQW:
        return GAME_ETQW;
    }
    return GAME_QUAKE3;
}

// Goes through unsigned char because tolower is undefined for negative values, which plain char
// may give for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Passed as the default to Get, so that a key that is absent can be told from one stored with an
// empty value.
constexpr std::string_view kMissing = "\x01missing";

// The farm's servers, each queried once by a core record of the game; eight queries at a time,
// as a refresh runs them, so that the silent servers' time-outs overlap.
std::vector<std::unique_ptr<GameServer>> QueryAll(const lab::ServerFarm& farm, LabGame game) {
    // Filled completely before the workers start, so the vector does not move while they use it.
    // Record i belongs to server i of the farm, and the callers rely on that.
    std::vector<std::unique_ptr<GameServer>> records;
    for (std::size_t i = 0; i < farm.Size(); ++i) {
        records.push_back(CreateServer(CoreGame(game), farm.Host(), farm.PortOf(i)));
        records.back()->SetTimeout(1);
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            // fetch_add hands each index to one worker, so no record is queried by two threads.
            // Each worker stops at its first index past the end: with 120 records the counter
            // finishes at 128.
            for (std::size_t i; (i = next.fetch_add(1)) < records.size();) {
                records[i]->Query();
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return records;
}

// The games name their password flag differently; the Quake 3 family shares the default.
std::string PasswordKey(LabGame game) {
    switch (game) {
    case LabGame::Doom3:
    case LabGame::Prey:
    case LabGame::Quake4:
        return "si_usepass";
    case LabGame::ETQW:
        return "si_needpass";
    default:
        return "g_needpass";
    }
}

std::string MaxPlayersKey(LabGame game) {
    return lab::IsDoom3Family(game) ? "si_maxplayers" : "sv_maxclients";
}

// A player as the core must read it from a whole reply.
void ExpectPlayer(const SimServer& s, const SimPlayer& p, const InfoMap& got) {
    const bool doom3 = lab::IsDoom3Family(s.game);
    // The Quake 3 family keeps 127 characters of a name; the Doom 3 family keeps it whole.
    const std::string name = doom3 ? p.plainName : p.plainName.substr(0, 127);
    // Every lookup falls back to kMissing, so a field that the core should not store is checked as
    // strictly as one that it should.
    EXPECT_EQ(got.Get("name", kMissing), name);
    EXPECT_EQ(got.Get("ping", kMissing), std::to_string(p.ping));
    if (doom3) {
        EXPECT_EQ(got.Get("entitynum", kMissing), std::to_string(p.clientNum));
        EXPECT_EQ(got.Contains("score"), false);
        // Quake 4 sends clans in every version, ETQW in none of 1.0 and 1.1. Where the game sends
        // none, the key must be absent and not empty.
        const bool clans =
            s.game == LabGame::Quake4 || (s.game == LabGame::ETQW && s.versionText != "ETQW v1.0" &&
                                          s.versionText != "ETQW v1.1");
        EXPECT_EQ(got.Get("clan", kMissing), clans ? p.plainClan : std::string(kMissing));
        // ETQW stores the flag for each player, "0" included. The Quake 3 family below stores it
        // for bots only, and the other Doom 3 family games not at all.
        EXPECT_EQ(got.Get("bot", kMissing),
                  s.game == LabGame::ETQW ? (p.bot ? "1" : "0") : std::string(kMissing));
    } else {
        // On a Warsow TV server the score column is text and is compared as the lab gives it, not
        // as a number.
        const bool tvLine = s.game == LabGame::Warsow && s.tv;
        EXPECT_EQ(got.Get("score", kMissing), tvLine ? p.tvScore : std::to_string(p.score));
        EXPECT_EQ(got.Get("bot", kMissing), p.bot ? "1" : std::string(kMissing));
    }
}

// Everything the core shows of a server that answered in full.
void ExpectWhole(const SimServer& s, const GameServer& record) {
    EXPECT_EQ(record.LastOutcome(), QueryOutcome::Answered);
    EXPECT_LT(record.ping, GameServer::kNoReply);
    // The ping is held twice, as a number and as text among the pairs; after an answer the two
    // must agree.
    EXPECT_EQ(record.info.Get("ping", kMissing), std::to_string(record.ping));
    EXPECT_EQ(record.GetName(), s.plainHostname);
    EXPECT_EQ(record.GetMap(), s.map);
    EXPECT_EQ(record.GetGameType(), s.shownGameType);
    EXPECT_EQ(record.GetMod(), s.mod);
    EXPECT_EQ(record.IsTV(), s.tv);
    EXPECT_EQ(record.info.Get("protocol", ""), s.versionText);
    EXPECT_EQ(record.info.Get("players", kMissing), s.PlayersText());
    EXPECT_EQ(record.info.GetBool(PasswordKey(s.game), "0"), s.passworded);
    EXPECT_EQ(record.info.GetBool("sv_punkbuster", "0"), s.punkbuster);
    EXPECT_EQ(record.info.GetInt(MaxPlayersKey(s.game), "0"), s.maxClients);
    EXPECT_EQ(record.bots, s.BotCount());
    if (s.game == LabGame::ETQW) {
        EXPECT_EQ(record.info.Get("ranked", kMissing), s.ranked ? "Ranked" : "Unranked");
        EXPECT_EQ(record.info.Get("si_tv", kMissing), s.tv ? "1" : "0");
        // The default of -1 keeps an absent key from passing as zero viewers.
        EXPECT_EQ(record.info.GetInt("ri_numviewers", "-1"), s.viewers);
        EXPECT_EQ(record.info.GetInt("ri_maxviewers", "-1"), s.maxViewers);
    }
    // Ends this function on a mismatch, before the loop could index a player the record lacks.
    ASSERT_EQ(record.players.size(), s.players.size());
    for (std::size_t i = 0; i < s.players.size(); ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        ExpectPlayer(s, s.players[i], record.players[i]);
    }
}

// The value the core stores for a pair the lab sent whole.
std::string StoredValue(const SimServer& s, const std::string& key, const std::string& value) {
    // The core does not keep every value as sent: name, map and game type are stored in the form
    // it shows, and an empty fs_game is filled with the mod. Other values pass unchanged.
    const std::string lower = Lower(key);
    if (lower == "si_name" || lower == "sv_hostname") {
        return s.plainHostname;
    }
    if (lower == "si_map") {
        return s.map;
    }
    if (lower == "si_rules") {
        return s.shownGameType;
    }
    if (lower == "fs_game" && value.empty()) {
        return s.mod;
    }
    return value;
}

// What the core makes of a Doom 3 family reply cut after some field: exactly the fields that
// arrived whole, except that the ETQW TV block counts only when the whole tail came.
void ExpectDoom3Cut(const SimServer& s, std::size_t cut, const GameServer& record) {
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    // Too short to be recognised as a reply at all, so there are no fields left to compare.
    if (cut < 14) {
        EXPECT_EQ(record.LastOutcome(), QueryOutcome::WrongHeader);
        return;
    }
    ASSERT_EQ(record.LastOutcome(), QueryOutcome::Answered);
    // Encodes the whole reply again only to learn where each field ends; it lines up with the
    // bytes the core received because both come from the same server description.
    const lab::Doom3Reply reply = lab::EncodeDoom3Reply(s);
    // Tells whether a field lies entirely before the cut: one ending at 40 is whole for a cut of
    // 40 but not of 39. It is false as well for a field the reply never has, so the checks below
    // also cover games without clans or bot flags.
    const auto whole = [&](lab::Doom3Field field, int index) {
        for (const lab::Doom3FieldSpan& span : reply.fields) {
            if (span.field == field && span.index == index) {
                return span.end <= cut;
            }
        }
        return false;
    };
    const bool etqw = s.game == LabGame::ETQW;
    // The version needs its own bytes complete: 27 in ETQW, 23 in the other games. A cut at 22
    // leaves the protocol key absent.
    EXPECT_EQ(record.info.Get("protocol", kMissing),
              cut >= (etqw ? 27u : 23u) ? s.versionText : std::string(kMissing));

    InfoMap sent; // the pairs that arrived whole, as the core must store them
    for (std::size_t i = 0; i < s.info.size(); ++i) {
        const auto& [key, value] = s.info[i];
        const std::string stored = record.info.Get(Lower(key), kMissing);
        // A pair counts from the end of its value; a key that arrived without it must leave no
        // trace.
        if (whole(lab::Doom3Field::Value, static_cast<int>(i))) {
            EXPECT_EQ(stored, StoredValue(s, key, value)) << key;
            sent.SetAt(key, StoredValue(s, key, value));
        } else if (Lower(key) != "fs_game") {
            EXPECT_EQ(stored, kMissing) << key;
        }
    }
    // An fs_game that is missing and one that is empty come to the same: the game's base mod,
    // "q4base" for Quake 4 and "base" for the others.
    EXPECT_EQ(record.GetMod(), sent.Get("fs_game", "").empty()
                                   ? (s.game == LabGame::Quake4 ? "q4base" : "base")
                                   : sent.Get("fs_game", ""));

    int listed = 0;
    int bots = 0;
    for (std::size_t i = 0; i < s.players.size(); ++i) {
        const int index = static_cast<int>(i);
        // A player is listed as soon as its client number is whole, even if nothing else of it
        // arrived. Players follow one another in the reply, so the first one missing ends the
        // list.
        if (!whole(lab::Doom3Field::ClientNumber, index)) {
            break;
        }
        ++listed;
        SCOPED_TRACE("player " + std::to_string(i));
        ASSERT_LT(i, record.players.size());
        const InfoMap& got = record.players[i];
        const SimPlayer& p = s.players[i];
        EXPECT_EQ(got.Get("entitynum", kMissing), std::to_string(p.clientNum));
        // Checks one field of this player: its value if it came whole, otherwise the absence of
        // its key. A half-received name must not show.
        const auto expect = [&](lab::Doom3Field field, const char* key, const std::string& value) {
            EXPECT_EQ(got.Get(key, kMissing), whole(field, index) ? value : std::string(kMissing))
                << key;
        };
        expect(lab::Doom3Field::Ping, "ping", std::to_string(p.ping));
        expect(lab::Doom3Field::Name, "name", p.plainName);
        expect(lab::Doom3Field::Clan, "clan", p.plainClan);
        expect(lab::Doom3Field::Bot, "bot", p.bot ? "1" : "0");
        // Adds 1 only for a bot whose flag was received; before that the core cannot know and
        // counts the player as a human.
        bots += whole(lab::Doom3Field::Bot, index) && p.bot;
    }
    EXPECT_EQ(static_cast<int>(record.players.size()), listed);
    EXPECT_EQ(record.bots, bots);

    if (etqw) {
        // This field occurs once in a reply, not once per player, and is looked up with the index
        // -1.
        EXPECT_EQ(record.info.Get("ranked", kMissing), whole(lab::Doom3Field::Ranked, -1)
                                                           ? (s.ranked ? "Ranked" : "Unranked")
                                                           : std::string(kMissing));
        EXPECT_EQ(record.info.Get("si_tv", kMissing), kMissing) << "the TV block needs the tail";
    }
    // Rebuilds the text from what arrived. With 5 listed, 2 of them bots, and a maximum of 16 it
    // is "3+2 / 16", and without bots "5 / 16". A TV server shows viewers over the most viewers. A
    // maximum that was cut off counts as 0.
    std::string players;
    if (sent.GetBool("si_tv", "0")) {
        players = std::to_string(sent.GetInt("ri_numviewers", "0")) + " / " +
                  std::to_string(sent.GetInt("ri_maxviewers", "0"));
    } else if (bots > 0) {
        players = std::to_string(listed - bots) + "+" + std::to_string(bots) + " / " +
                  std::to_string(sent.GetInt("si_maxplayers", "0"));
    } else {
        players =
            std::to_string(listed) + " / " + std::to_string(sent.GetInt("si_maxplayers", "0"));
    }
    EXPECT_EQ(record.info.Get("players", kMissing), players);
}

// What the core makes of a Quake 3 family reply cut inside the info string or inside the last
// player's name: the pairs and lines before the cut.
void ExpectQuake3Cut(const SimServer& s, const GameServer& record) {
    ASSERT_EQ(record.LastOutcome(), QueryOutcome::Answered);
    const std::string full = lab::EncodeReply(s);
    // The lab cuts the reply in the same way here as when it sends it, so the length of the result
    // is the place of the cut.
    const std::size_t cut = lab::TruncatedReply(s, full).size();
    SCOPED_TRACE("cut after byte " + std::to_string(cut));
    // The info string starts after the first newline, which ends the command line.
    std::size_t at = full.find('\n') + 1;
    for (const auto& [key, value] : s.info) {
        // Each pair takes two backslashes, its key and its value. If "mapname" with the value
        // "q3dm17" starts at 20, it ends at 20 + 2 + 7 + 6 = 35.
        const std::size_t end = at + 2 + key.size() + value.size();
        const std::string stored = record.info.Get(Lower(key), kMissing);
        // Of the whole pairs only name and map are compared. A pair that the cut runs through is
        // not judged, since part of its value may have been read.
        if (end <= cut && key == "sv_hostname") {
            EXPECT_EQ(record.GetName(), s.plainHostname);
        } else if (end <= cut && key == "mapname") {
            EXPECT_EQ(record.GetMap(), s.map);
        } else if (at >= cut) {
            // The reader adds the default mod and always names the Quake 3 game type.
            const bool added = key == "game" || key == "fs_game" ||
                               (s.game == LabGame::Quake3 && key == "g_gametype");
            EXPECT_TRUE(stored == kMissing || added) << key;
        }
        at = end;
    }
    // The second newline ends the info string. A cut beyond it falls inside the last player's
    // name, and that shortened line still counts as a player, so all of them are expected.
    const bool inPlayers = cut > full.find('\n', full.find('\n') + 1);
    EXPECT_EQ(record.players.size(), inPlayers ? s.players.size() : 0u);
}

// Every game: a fleet with silent and broken servers, each server queried by the core.
TEST(LabCrossCheck, EveryGameEveryServer) {
    for (const LabGame game : kAllGames) {
        SCOPED_TRACE(std::string(lab::LabGameName(game)));
        const std::vector<SimServer> fleet = lab::GenerateFleet(game, {120, 31, 5, 25, 100});
        lab::ServerFarm farm;
        // Added in order, so the same index i finds the server in the fleet, in the farm and among
        // the records.
        for (const SimServer& server : fleet) {
            farm.Add(server);
        }
        farm.Start();
        const auto records = QueryAll(farm, game);
        // The records already hold all they read, so the comparisons need no running servers.
        farm.Stop();

        int answered = 0;
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            const SimServer& s = fleet[i];
            const GameServer& record = *records[i];
            SCOPED_TRACE("server " + std::to_string(i) + " " +
                         std::string(lab::BehaviourName(s.behaviour)));
            // Prey has no id of its own in a record: one created for GAME_PREY reports GAME_DOOM3.
            EXPECT_EQ(record.GetGameId(),
                      CoreGame(game) == GAME_PREY ? GAME_DOOM3 : CoreGame(game));
            switch (s.behaviour) {
            case Behaviour::Normal:
            case Behaviour::Slow:
                ExpectWhole(s, record);
                ++answered;
                break;
            case Behaviour::Silent:
            case Behaviour::Empty:
            // A reply that is empty or too large ends just as no reply does, with the ping at
            // kNoReply.
            case Behaviour::Oversized:
                EXPECT_EQ(record.LastOutcome(), QueryOutcome::NoReply);
                EXPECT_EQ(record.ping, GameServer::kNoReply);
                EXPECT_TRUE(record.players.empty());
                break;
            case Behaviour::WrongHeader:
                EXPECT_EQ(record.LastOutcome(), QueryOutcome::WrongHeader);
                EXPECT_LT(record.ping, GameServer::kNoReply) << "the ping is still measured";
                // Here the two pings differ on purpose: the number holds the measured time, while
                // the text among the pairs stays at the provisional 9999.
                EXPECT_EQ(record.info.Get("ping", kMissing), "9999");
                EXPECT_EQ(record.GetName(), "");
                break;
            case Behaviour::Truncated:
                if (lab::IsDoom3Family(game)) {
                    const std::vector<std::size_t> cuts = lab::Doom3CutPoints(s);
                    // Finds the cut for this server's variant; the remainder keeps it in range, so
                    // with 40 cut points variant 45 means number 5.
                    ExpectDoom3Cut(s, cuts[static_cast<std::size_t>(s.variant) % cuts.size()],
                                   record);
                } else {
                    ExpectQuake3Cut(s, record);
                }
                break;
            }
        }
        // Leaves 90 servers that answer in full. The numbers follow from the fleet asked for above
        // and must change with it.
        EXPECT_EQ(answered, 120 - 6 - 6 * 4); // less the silent and the four broken kinds
    }
}

// A Doom 3 family reply cut after each of its fields in turn, every cut read by the core.
TEST(LabCrossCheck, Doom3FamilyRepliesCutAtEveryField) {
    for (const LabGame game : {LabGame::Doom3, LabGame::Prey, LabGame::Quake4, LabGame::ETQW}) {
        SCOPED_TRACE(std::string(lab::LabGameName(game)));
        // A server with players of every kind the game sends (an ETQW one with bots and clans,
        // a Quake 4 TV relay).
        SimServer s;
        // Has no upper limit and ends only at a match, so any condition added to wanted must be
        // one that the generator does meet for each of these games.
        for (int index = 0;; ++index) {
            s = lab::GenerateServer(game, 8, index);
            const bool wanted =
                s.players.size() >= 2 &&
                (game != LabGame::ETQW || (s.BotCount() > 0 && s.versionText == "ETQW v1.5")) &&
                (game != LabGame::Quake4 || s.tv);
            if (wanted) {
                break;
            }
        }
        const std::vector<std::size_t> cuts = lab::Doom3CutPoints(s);
        lab::ServerFarm farm;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            // One copy of the server for each cut point. As k is below the number of cuts, variant
            // k stands for exactly the k-th cut.
            SimServer cutServer = s;
            cutServer.behaviour = Behaviour::Truncated;
            cutServer.variant = static_cast<int>(k);
            farm.Add(std::move(cutServer));
        }
        farm.Start();
        const auto records = QueryAll(farm, game);
        farm.Stop();
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            // Compares with the uncut original, whose players and pairs are those of every copy;
            // only behaviour and variant were changed.
            ExpectDoom3Cut(s, cuts[k], *records[k]);
        }
    }
}

// Keeps every message in the order shown, so that a test can count what a master reports to the
// user.
class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// The protocol a game's core master asks for; 0 for the masters that list every server.
int AskedProtocol(LabGame game) {
    // Must agree with what the core's masters ask for. The list test drops servers of other
    // protocols from those it expects, so a wrong number here fails that test.
    switch (game) {
    case LabGame::Quake3:
        return 68;
    case LabGame::ET:
        return 84;
    case LabGame::Warsow:
        return 10;
    default:
        return 0;
    }
}

// A known server that goes silent keeps the info pairs of its last reply but shows no players,
// the provisional players text and ping 9999, in every game.
TEST(LabCrossCheck, AKnownServerThatGoesSilentKeepsItsPairs) {
    for (const LabGame game : kAllGames) {
        SCOPED_TRACE(std::string(lab::LabGameName(game)));
        // One with players and no TV, whose players text is players over the maximum.
        SimServer sim;
        // Starts with a server that has no players, so at least one is generated. A TV server is
        // passed over because its players text counts viewers.
        for (int index = 0; sim.players.empty() || sim.tv; ++index) {
            sim = lab::GenerateServer(game, 3, index);
        }
        lab::ServerFarm farm;
        const std::size_t index = farm.Add(sim);
        farm.Start();
        const auto record = CreateServer(CoreGame(game), farm.Host(), farm.PortOf(index), "xx");
        record->SetTimeout(0, 300'000);
        ASSERT_TRUE(record->Query());
        ASSERT_FALSE(record->players.empty());
        // A copy, because the second query changes the record's own pairs.
        const InfoMap answered = record->info;

        // Changed while the farm is running: address and port stay the same, and only the answers
        // stop.
        farm.SetBehaviour(index, Behaviour::Silent);
        EXPECT_FALSE(record->Query());
        EXPECT_EQ(record->LastOutcome(), QueryOutcome::NoReply);
        EXPECT_EQ(record->ping, GameServer::kNoReply);
        EXPECT_TRUE(record->players.empty());
        EXPECT_EQ(record->bots, 0);
        EXPECT_EQ(record->info.Get("ping", ""), "9999");
        // With a maximum of 16 this is "0 / 16". The maximum comes from the pairs kept from the
        // last reply, since the silent server sends none.
        EXPECT_EQ(record->info.Get("players", ""), "0 / " + std::to_string(sim.maxClients));
        // An equal count together with the loop below proves that no pair was lost and none was
        // added. Only the values of ping and players may differ.
        EXPECT_EQ(record->info.GetCount(), answered.GetCount());
        for (const auto& [key, value] : answered.Pairs()) {
            if (key != "ping" && key != "players") {
                EXPECT_EQ(record->info.Get(key, "<gone>"), value) << key;
            }
        }
    }
}

// A record whose host no longer resolves is left exactly as it was: ping, pairs and players.
TEST(LabCrossCheck, AHostThatNoLongerResolvesLeavesTheRecordAsItWas) {
    for (const LabGame game : kAllGames) {
        SCOPED_TRACE(std::string(lab::LabGameName(game)));
        // The port does not matter, as the query fails before anything is sent.
        const auto record = CreateServer(CoreGame(game), test::kUnresolvableHost, 27960, "xx");
        // Everything a query would overwrite gets a value that it would not set by itself, so that
        // any change shows. The players text "0+1 / 8" fits the single bot added below.
        record->ping = 42;
        record->info.SetInt("ping", 42);
        record->info.SetAt("sv_hostname", "Kept");
        record->info.SetAt("players", "0+1 / 8");
        InfoMap player;
        player.SetAt("name", "bot");
        player.SetAt("bot", "1");
        record->players.push_back(player);
        record->bots = 1;
        // Taken just before the query. It holds the pairs in their order, so a reordering would be
        // noticed too.
        const std::vector<InfoMap::Pair> pairs = record->info.Pairs();

        EXPECT_FALSE(record->Query());
        EXPECT_EQ(record->LastOutcome(), QueryOutcome::CannotResolve);
        EXPECT_EQ(record->ping, 42);
        EXPECT_EQ(record->info.Pairs(), pairs);
        ASSERT_EQ(record->players.size(), 1u);
        EXPECT_EQ(record->players[0].Pairs(), player.Pairs());
        EXPECT_EQ(record->bots, 1);
    }
}

// What a core master adds when it asks the lab's master of its game: with a well-behaved master
// every listed server once (of the protocol asked for), with a broken one what its misbehaviour
// leaves.
TEST(LabCrossCheck, CoreMastersListTheLabServers) {
    using lab::MasterBehaviour;
    using lab::MasterStyle;
    for (const LabGame game : kAllGames) {
        SCOPED_TRACE(std::string(lab::LabGameName(game)));
        const std::vector<SimServer> fleet = lab::GenerateFleet(game, {1100, 17});
        lab::ServerFarm farm;
        for (const SimServer& server : fleet) {
            farm.Add(server);
        }
        farm.Start();
        const std::vector<lab::ListedServer> listed = lab::ListServers(farm);
        // Sets of addresses, so the order in which a master lists its servers does not matter.
        std::set<std::string> wanted;
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            // A game without a protocol filter wants the whole fleet, otherwise only the servers
            // of the protocol asked for. The lab's master is given all of them, so the filtering
            // is tested as well.
            if (AskedProtocol(game) == 0 || fleet[i].protocol == AskedProtocol(game)) {
                wanted.insert(farm.AddressOf(i));
            }
        }
        ASSERT_GT(wanted.size(), 196u) << "enough for several datagrams";

        using Outcome = MasterFetchOutcome;
        struct Case {
            MasterBehaviour behaviour;
            MasterStyle style;
            bool reached;      // what QueryMaster returns
            bool listsServers; // whether the wanted servers are added
            Outcome outcome;   // how LastFetch tells it
        };
        // The same misbehaviour ends differently in each family, so each has its own table.
        std::vector<Case> cases;
        const bool quake3Family = !lab::IsDoom3Family(game);
        if (quake3Family) {
            // Silence still counts as reached for these masters: QueryMaster returns true and only
            // the outcome tells that nothing came. An empty list is a proper answer.
            cases = {
                {MasterBehaviour::Normal, MasterStyle::EotEof, true, true, Outcome::Answered},
                {MasterBehaviour::Normal, MasterStyle::Dpmaster, true, true, Outcome::Answered},
                // A foreign datagram is skipped; the list after it counts.
                {MasterBehaviour::Foreign, MasterStyle::Dpmaster, true, true, Outcome::Answered},
                {MasterBehaviour::Nothing, MasterStyle::EotEof, true, false, Outcome::Answered},
                {MasterBehaviour::Silent, MasterStyle::EotEof, true, false, Outcome::NoAnswer}};
        } else if (game != LabGame::ETQW) {
            cases = {
                {MasterBehaviour::Normal, MasterStyle::EotEof, true, true, Outcome::Answered},
                // A foreign datagram ends the query at once.
                {MasterBehaviour::Foreign, MasterStyle::EotEof, false, false,
                 Outcome::ForeignReply},
                {MasterBehaviour::Nothing, MasterStyle::EotEof, true, false, Outcome::Answered},
                {MasterBehaviour::Silent, MasterStyle::EotEof, true, false, Outcome::NoAnswer}};
        } else {
            // This list comes over HTTP, where an empty one makes QueryMaster return false
            // although the outcome is Answered. Failures are told apart by outcome: no valid HTTP
            // reply or status, or an error report in the answer.
            cases = {
                {MasterBehaviour::Normal, MasterStyle::EotEof, true, true, Outcome::Answered},
                {MasterBehaviour::Foreign, MasterStyle::EotEof, false, false, Outcome::HttpFailure},
                {MasterBehaviour::Error, MasterStyle::EotEof, false, false, Outcome::ErrorReport},
                {MasterBehaviour::NotFound, MasterStyle::EotEof, false, false,
                 Outcome::HttpFailure},
                {MasterBehaviour::Nothing, MasterStyle::EotEof, false, false, Outcome::Answered}};
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(lab::MasterBehaviourName(c.behaviour)) + " " +
                         std::string(lab::MasterStyleName(c.style)));
            // Every case adds a new service and makes a new master, so request counts, messages
            // and records start from nothing each time.
            std::size_t index = 0;
            MasterEndpoint endpoint;
            if (game == LabGame::ETQW) {
                auto service = std::make_shared<lab::HttpListService>(
                    c.behaviour == MasterBehaviour::Nothing ? "" : lab::AddressLines(listed));
                // Normal and Nothing share the List mode; they differ only in the text handed to
                // the service, which is empty for Nothing.
                service->SetMode(c.behaviour == MasterBehaviour::Foreign
                                     ? lab::HttpListService::Mode::NoStatusLine
                                 : c.behaviour == MasterBehaviour::Error
                                     ? lab::HttpListService::Mode::Busy
                                 : c.behaviour == MasterBehaviour::NotFound
                                     ? lab::HttpListService::Mode::NotFound
                                     : lab::HttpListService::Mode::List);
                index = farm.AddHttpService(service);
                // The ETQW master is found by URL, the others by host and port.
                endpoint.url = "http://" + farm.AddressOf(index) + "/ipgetter/";
            } else {
                index = quake3Family ? farm.AddService(std::make_unique<lab::Quake3MasterService>(
                                           game, listed, c.style, c.behaviour))
                                     : farm.AddService(std::make_unique<lab::Doom3MasterService>(
                                           game, listed, c.behaviour));
                endpoint = {farm.Host(), farm.PortOf(index), {}};
            }
            // Declared before the master, which holds a pointer to it, and so destroyed after it.
            RecordingSink sink;
            const auto master = CreateMaster(CoreGame(game), nullptr, &sink, endpoint);
            // The answers come at once on loopback: no need to wait the masters' seconds.
            master->SetTimeout(0, 400'000);
            EXPECT_EQ(master->QueryMaster(0), c.reached);
            EXPECT_EQ(master->LastFetch().outcome, c.outcome);
            EXPECT_EQ(master->LastFetch().newRecords, master->NewServers().size());
            if (c.behaviour == MasterBehaviour::NotFound) {
                EXPECT_EQ(master->LastFetch().httpResult, 404);
            }
            std::set<std::string> added;
            for (const GameServer* record : master->NewServers()) {
                // insert reports false for an address already in the set, which would otherwise
                // hide a server that was added twice.
                EXPECT_TRUE(added.insert(record->GetAddressKey()).second) << "listed twice";
                EXPECT_EQ(record->GetGameId(),
                          CoreGame(game) == GAME_PREY ? GAME_DOOM3 : CoreGame(game));
            }
            // A master that fails or lists nothing must leave no records at all, not just fewer.
            EXPECT_EQ(added, c.listsServers ? wanted : std::set<std::string>());
            // The Quake 3 family's masters are asked for IPv6 servers too.
            EXPECT_EQ(farm.RequestCount(index), IsDoom3Family(game) ? 1 : 2);
            // Only an error report from the master is shown to the user; the other failures can be
            // read from LastFetch alone.
            EXPECT_EQ(sink.shown.size(), c.behaviour == MasterBehaviour::Error ? 1u : 0u);
        }
    }
}

} // namespace
} // namespace tarnwick
