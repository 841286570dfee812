/*
 * Reads a reply whose player records depend on the server's version. ParseInfoResponse therefore
 * decodes the version before the players, then hands one offset from the info pairs to
 * ParsePlayers, which advances it to the end marker, and on to ParseTail, which counts fixed
 * distances from that marker. The tail supplies the TV flag and viewer counts, so the players text
 * is written after it.
 */
#include "core/servers/etqw_server.h"

#include "core/servers/strip_colours.h"

#include <array>

namespace tarnwick {

namespace {

constexpr std::size_t kVersionOffset = 23;
constexpr std::size_t kPairsOffset = 31;
constexpr int kEndOfPlayers = 32;

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kVersions{{
    {"10.21", "ETQW v1.5"},
    {"10.20", "ETQW v1.5 Beta"},
    {"12.19", "ETQW v1.4 DE demo"},
    {"10.19", "ETQW v1.4"},
    {"10.18", "ETQW v1.3"},
    {"10.17", "ETQW v1.2"},
    {"10.16", "ETQW v1.1"},
    {"10.15", "ETQW v1.0"},
    {"13.10", "Open Beta 1"},
    {"13.12", "Open Beta 2"},
}};

// Removes every occurrence of pattern, left to right in one pass.
void RemoveAll(std::string& value, std::string_view pattern) {
    std::string kept;
    std::size_t from = 0;
    // The pattern must not be empty: it would be found at the same place again and again, and the
    // loop would not end.
    for (std::size_t found; (found = value.find(pattern, from)) != std::string::npos;) {
        kept.append(value, from, found - from);
        from = found + pattern.size();
    }
    kept.append(value, from);
    value = std::move(kept);
}

// "sdGameRulesCampaign" shows as "Campaign": the mode follows the first "es" from index 7.
void ShortenRules(std::string& value) {
    if (value.find("GameRules") == std::string::npos) {
        return;
    }
    // In "sdGameRulesCampaign" the "es" is found at 9 and the first 11 characters go. The bound
    // asks for at least one character after "es", so a bare "sdGameRules" stays whole instead of
    // becoming empty.
    for (std::size_t i = 7; i + 2 < value.size(); ++i) {
        if (value[i] == 'e' && value[i + 1] == 's') {
            value.erase(0, i + 2);
            return;
        }
    }
}

} // namespace

void ETQWServer::TranslateInfo(std::string_view key, std::string& value) const {
    if (key == "protocol") {
        value = TranslateVersion(value, kVersions);
    } else if (key == "si_rules") {
        ShortenRules(value);
    } else if (key == "si_map") {
        // "maps/valley.entities" becomes "valley".
        RemoveAll(value, "maps/");
        RemoveAll(value, ".entities");
    }
}

std::size_t ETQWServer::ParsePlayer(const ReplyReader& /*reply*/, std::size_t at,
                                    InfoMap& /*player*/) {
    // Does not advance, so it must not drive a loop like the one in
    // Doom3Server::ParseInfoResponse.
    return at;
}

void ETQWServer::ParseInfoResponse(std::string_view datagram) {
    const ReplyReader reply(datagram);

    // The version is in bytes 23 to 26; a reply too short to hold them gets no version text.
    std::string rawVersion;
    if (reply.Size() >= kVersionOffset + 4) {
        // The upper 16 bits hold the major number and the lower 16 the minor one, the top bit of
        // each masked off: 655381 is 10 * 65536 + 21 and gives "10.21".
        const std::uint32_t version = reply.UInt32(kVersionOffset);
        rawVersion =
            std::to_string((version >> 16) & 32767) + "." + std::to_string(version & 32767);
        // A copy is translated because the clan test below needs the raw number. If rawVersion
        // stays empty, the records are read as having clans.
        std::string text = rawVersion;
        TranslateInfo("protocol", text);
        info.SetAt("protocol", std::move(text));
    }

    std::size_t at = ParseInfoPairs(reply, kPairsOffset);
    info.SetInt("ping", ping);
    SetDefaultMod();

    // Version 1.0 and 1.1 servers send no clans.
    const bool withClans =
        !EqualsIgnoreCase(rawVersion, "10.15") && !EqualsIgnoreCase(rawVersion, "10.16");
    // ParsePlayers only adds to this count, so each parse starts it from zero.
    bots = 0;
    ParsePlayers(reply, at, withClans);
    ParseTail(reply, at);
    info.SetAt("players", ViewersOrPlayersText("ri_numviewers", "ri_maxviewers"));
}

void ETQWServer::ParsePlayers(const ReplyReader& reply, std::size_t& at, bool withClans) {
    const std::size_t end = reply.Size();
    while (at < end && reply.Byte(at) != kEndOfPlayers) {
        InfoMap player;
        player.Reserve(5);
        player.SetInt("entitynum", reply.SignedByte(at));
        ++at;
        if (at < end) {
            player.SetInt("ping", reply.Int16(at));
            // The name follows the two ping bytes directly; there is no rate field as in the Doom
            // 3 record.
            at += 2;
            if (at < end) {
                player.SetAt("name", StripColours(reply.String(at), ColourRule::Doom3));
            }
        }
        bool cut = false;
        if (withClans) {
            // Steps over one byte between name and clan. If the reply ends there, the record keeps
            // what it has, without clan or bot flag.
            cut = at >= end || ++at >= end;
            if (!cut) {
                player.SetAt("clan", StripColours(reply.String(at), ColourRule::Doom3));
            }
        }
        if (!cut && at < end) {
            const int bot = reply.Byte(at++);
            player.SetInt("bot", bot);
            bots += bot != 0 ? 1 : 0;
        }
        players.push_back(std::move(player));
    }
}

void ETQWServer::ParseTail(const ReplyReader& reply, std::size_t endOfPlayers) {
    const std::size_t end = reply.Size();
    // With the end marker at 200, the ranked flag is byte 205, the TV flag 210, and the viewer
    // counts start at 212 and 216.
    const std::size_t ranked = endOfPlayers + 5;
    if (ranked < end) {
        info.SetAt("ranked", reply.Byte(ranked) != 0 ? "Ranked" : "Unranked");
    }
    std::size_t at = ranked + 4 < end ? ranked + 4 : ranked;
    if (at < end) {
        ++at;
    }
    // The TV block is stored as a whole or not at all; a shorter tail leaves these three pairs as
    // they were.
    if (at + 9 < end) {
        info.SetAt("si_tv", reply.Byte(at) != 0 ? "1" : "0");
        info.SetInt("ri_numviewers", reply.Int16(at + 2));
        info.SetInt("ri_maxviewers", reply.Int16(at + 6));
    }
}

} // namespace tarnwick
