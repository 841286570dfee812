/*
 * Builds the binary request and reads the reply to it. ParseInfoResponse carries one offset
 * through the datagram: ParseInfoPairs returns where the player records start, and each
 * ParsePlayer returns where the next one starts, so a wrong length in one step shifts everything
 * after it. The players text is written once the list is filled, and the version last.
 */
#include "core/servers/doom3_server.h"

#include "core/servers/strip_colours.h"

#include <array>
#include <utility>

namespace tarnwick {

namespace {

// The length is spelled out because the text contains NUL bytes, at which a plain literal would
// end: 2 marker bytes, 7 letters and 5 more bytes make 14.
constexpr std::string_view kInfoRequest{"\xFF\xFFgetInfo\0\x01\0\0\0", 14};
constexpr std::string_view kInfoHeader{"\xFF\xFFinfoResponse", 14};

constexpr std::size_t kPairsOffset = 23;
// This value in the place of a record's entitynum ends the player list.
constexpr int kEndOfPlayers = 32;

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kVersions{{
    {"1.33", "D3 1.0"},
    {"1.34", "D3 1.1 Beta"},
    {"1.35", "D3 1.1"},
    {"1.39", "D3 1.2 XP"},
    {"1.40", "D3 1.3"},
    {"1.41", "D3 1.3.1"},
    {"3.40", "Prey 1.0"},
    {"3.42", "Prey 1.2 to 1.4"},
}};

} // namespace

std::string TranslateVersion(std::string_view version,
                             std::span<const std::pair<std::string_view, std::string_view>> table) {
    for (const auto& [raw, text] : table) {
        if (version == raw) {
            return std::string(text);
        }
    }
    return "Protocol " + std::string(version);
}

void Doom3Server::TranslateInfo(std::string_view key, std::string& value) const {
    if (key == "protocol") {
        value = TranslateVersion(value, kVersions);
    }
}

std::string Doom3Server::GetRequest() const {
    return std::string(kInfoRequest);
}

bool Doom3Server::IsResponse(std::string_view datagram) const {
    return datagram.starts_with(kInfoHeader);
}

std::string Doom3Server::ViewersOrPlayersText(std::string_view viewersKey,
                                              std::string_view maxViewersKey) const {
    if (IsTV()) {
        return std::to_string(info.GetInt(viewersKey, "0")) + " / " +
               std::to_string(info.GetInt(maxViewersKey, "0"));
    }
    return PlayersText(info.GetInt("si_maxplayers", "0"));
}

void Doom3Server::BeginQuery() {
    GameServer::BeginQuery();
    // Has to follow the base call, which empties the list: a server that is not a TV then shows "0
    // / 16" if the last reply gave a si_maxplayers of 16.
    info.SetAt("players", ViewersOrPlayersText("si_viewers", "si_maxviewers"));
}

void Doom3Server::SetDefaultMod() {
    if (info.Get("fs_game", "").empty()) {
        info.SetAt("fs_game", GetDefaultMod());
    }
}

std::size_t Doom3Server::ParseInfoPairs(const ReplyReader& reply, std::size_t at) {
    while (at < reply.Size()) {
        const std::string_view key = reply.String(at);
        // A key at the very end of the reply has no value and is dropped.
        if (at >= reply.Size()) {
            break;
        }
        const std::string_view rawValue = reply.String(at);
        // Tested only after the value is read, so the string after the empty key is consumed too
        // and the returned offset lies past both.
        if (key.empty()) {
            break;
        }
        // Colours go first because TranslateInfo compares whole values.
        std::string value = StripColours(rawValue, ColourRule::Doom3);
        TranslateInfo(key, value);
        info.SetAt(key, std::move(value));
    }
    return at;
}

// For a record at 100, entitynum is byte 100, ping starts at 101, the rate at 103 and the name at
// 107. A record cut short returns an offset at or past the end, which stops the caller's loop.
std::size_t Doom3Server::ParsePlayer(const ReplyReader& reply, std::size_t at, InfoMap& player) {
    player.Reserve(4);
    player.SetInt("entitynum", reply.SignedByte(at));
    if (at + 1 >= reply.Size()) {
        return at + 1;
    }
    player.SetInt("ping", reply.Int16(at + 1));
    if (at + 3 >= reply.Size()) {
        return at + 3;
    }
    // The 4-byte rate is not shown.
    if (at + 7 >= reply.Size()) {
        return at + 7;
    }
    std::size_t name = at + 7;
    player.SetAt("name", StripColours(reply.String(name), ColourRule::Doom3));
    return name;
}

void Doom3Server::ParseInfoResponse(std::string_view datagram) {
    const ReplyReader reply(datagram);
    std::size_t at = ParseInfoPairs(reply, kPairsOffset);
    info.SetInt("ping", ping);
    SetDefaultMod();

    // Ends only because ParsePlayer always moves the offset forward; an override used here must do
    // so too. A record cut short is still added with the fields it has.
    while (at < reply.Size() && reply.Byte(at) != kEndOfPlayers) {
        InfoMap player;
        at = ParsePlayer(reply, at, player);
        players.push_back(std::move(player));
    }
    info.SetAt("players", ViewersOrPlayersText("ri_numviewers", "ri_maxviewers"));

    // The version sits in bytes 18 to 21; a reply too short to hold them gets no version text.
    if (reply.Size() >= 22) {
        // Bytes 0, 41, 0, 1 give "1.41", which the table here turns into "D3 1.3.1". The top bit
        // of byte 20 is not part of the number but adds " DE".
        std::string version = std::to_string(reply.Byte(21) + 256 * (reply.Byte(20) & 127)) + "." +
                              std::to_string(reply.Byte(19) + 256 * (reply.Byte(18) & 127)) +
                              ((reply.Byte(20) & 0x80) != 0 ? " DE" : "");
        TranslateInfo("protocol", version);
        info.SetAt("protocol", std::move(version));
    }
}

} // namespace tarnwick
