/*
 * Turns a status reply into the info map and the player list. The walk over the text reads keys
 * and values first come, first stored, and hands each player line to a hook that derived servers
 * can replace. Only after the walk are the bot count corrected, the default mod filled in, the
 * players text built and the game type number replaced by a name, because these steps need the
 * collected values.
 */
#include "core/servers/quake3_server.h"

#include "core/servers/line_scanner.h"
#include "core/servers/strip_colours.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarnwick {

namespace {

// The lengths count bytes: four 0xFF and the word, here 4 + 9 = 13.
constexpr std::string_view kStatusRequest{"\xFF\xFF\xFF\xFFgetstatus", 13};
constexpr std::string_view kInfoRequest{"\xFF\xFF\xFF\xFFgetinfo", 11};
constexpr std::string_view kStatusHeader{"\xFF\xFF\xFF\xFFstatusResponse", 18};
constexpr std::string_view kHumanPlayersKey{"g_humanplayers"};

constexpr std::array<bool, 256> kEndsToken = [] {
    std::array<bool, 256> ends{};
    // A NUL also ends a token, but ReadToken doesn't start one there, so the walk steps over it.
    ends['\\'] = ends['\n'] = ends['\0'] = true;
    return ends;
}();

bool EndsToken(char c) {
    // Where char is signed, a byte above 0x7F would be a negative index without the cast.
    return kEndsToken[static_cast<unsigned char>(c)];
}

// At a backslash or newline: moves past it and returns the run up to the next separator or
// the end of the text. At anything else: an empty token, and the position stays.
std::string_view ReadToken(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || (text[pos] != '\\' && text[pos] != '\n')) {
        return {};
    }
    // From position 0 of "\mapname\q3dm17" this returns "mapname" and leaves the position at 8, on
    // the next backslash. Two separators in a row give an empty token.
    const std::size_t start = ++pos;
    pos = static_cast<std::size_t>(
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), EndsToken) -
        text.begin());
    return text.substr(start, pos - start);
}

// Picks the name by mod first, since the same number means different modes: 5 is "1F CTF" in the
// base list, "CA" for "osp" and "Follow The Leader" for "q3ut4". Numbers outside the base list
// keep the received text, except that "q3ut4" and "threewave" show the number itself for types
// they don't list.
std::string GameTypeName(int type, std::string_view mod, const std::string& received) {
    static constexpr std::array<std::string_view, 8> kBase{
        "FFA", "Tourney", "SP", "TDM", "CTF", "1F CTF", "Obelisk", "Harvester"};
    const std::string base =
        type >= 0 && type < 8 ? std::string(kBase[static_cast<std::size_t>(type)]) : received;

    if (EqualsIgnoreCase(mod, "arena")) {
        return type == 8 ? "RA3" : base;
    }
    if (EqualsIgnoreCase(mod, "excessiveplus")) {
        return type == 8 ? "Freezetag" : base;
    }
    if (EqualsIgnoreCase(mod, "cpma") || EqualsIgnoreCase(mod, "osp")) {
        switch (type) {
        case -1:
            return "Hoonymode";
        case 2:
            return "DA";
        case 5:
            return "CA";
        case 6:
            return "Freezetag";
        case 7:
            return "CTFS";
        case 8:
            return "NTF";
        case 9:
            return "2v2";
        default:
            return base;
        }
    }
    if (EqualsIgnoreCase(mod, "q3ut4")) {
        static constexpr std::array<std::string_view, 9> kUrbanTerror{"FFA",
                                                                      "Tourney",
                                                                      "SP",
                                                                      "TDM",
                                                                      "Team Survivor",
                                                                      "Follow The Leader",
                                                                      "Capture And Hold",
                                                                      "CTF",
                                                                      "Bomb and Difuse"};
        return type >= 0 && type < 9 ? std::string(kUrbanTerror[static_cast<std::size_t>(type)])
                                     : std::to_string(type);
    }
    if (EqualsIgnoreCase(mod, "threewave")) {
        switch (type) {
        case 5:
            return "1F CTF";
        case 9:
            return "CaptureStrike";
        case 10:
            return "Classic CTF";
        case 11:
            return "Arena";
        default:
            return std::to_string(type);
        }
    }
    return base;
}

} // namespace

bool Quake3Server::IsTV() const {
    return EqualsIgnoreCase(info.Get("game", ""), "GTV3");
}

// Called for each pair before it is stored, so the map holds the readable text: "68" becomes "Q3
// 1.32", and an unlisted "71" becomes "Protocol 71".
void Quake3Server::TranslateInfo(std::string_view key, std::string& value) const {
    if (key != "protocol") {
        return;
    }
    if (value == "68") {
        value = "Q3 1.32";
    } else if (value == "84") {
        value = "ET 2.6";
    } else if (value == "83") {
        value = "ET 2.5";
    } else {
        value = "Protocol " + value;
    }
}

std::string Quake3Server::GetPingRequest() const {
    return std::string(kInfoRequest);
}

std::string Quake3Server::GetStatusRequest() const {
    return std::string(kStatusRequest);
}

bool Quake3Server::IsStatusResponse(std::string_view datagram) const {
    return datagram.starts_with(kStatusHeader);
}

void Quake3Server::BeginQuery() {
    GameServer::BeginQuery();
    // Built after the base call, from the state that call leaves; a missing sv_maxclients counts
    // as 0.
    info.SetAt("players", PlayersText(info.GetInt("sv_maxclients", "0")));
}

void Quake3Server::ParseResponse(std::string_view datagram) {
    // A head count describes one reply only: an older one must not outlive a reply without it.
    info.Remove(kHumanPlayersKey);
    // The walk adds to players and bots without clearing them, so both must start out empty. The
    // min matters for a reply that is just the 18-byte header: substr throws when its start, 19,
    // lies past the end.
    WalkStatusText(datagram.substr(std::min(SkipResponseHeader(), datagram.size())));
    // Needs the players and the ping-0 marks from the walk, and settles bots before the players
    // text is built.
    CountHumansAsTold();
    info.SetInt("ping", ping);
    const std::string modKey = GetModKey();
    // Get returns "" for a missing key too, so an absent and an empty mod both get the default.
    if (info.Get(modKey, "").empty()) {
        info.SetAt(modKey, GetDefaultMod());
    }
    info.SetAt("players", PlayersText(info.GetInt("sv_maxclients", "0")));
    NameGameType();
}

void Quake3Server::WalkStatusText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\\') {
            const std::string_view key = ReadToken(text, pos);
            // The text ended right after a key, so there is no value to store.
            if (pos >= text.size()) {
                break;
            }
            const std::string_view rawValue = ReadToken(text, pos);
            // An empty key ends the whole walk, including any player lines after it.
            if (key.empty()) {
                break;
            }
            std::string value = StripColours(rawValue, ColourRule::Quake3);
            TranslateInfo(key, value);
            info.SetAt(key, std::move(value));
        } else if (text[pos] == '\n') {
            const std::string_view line = ReadToken(text, pos);
            if (!line.empty()) {
                InfoMap player;
                ParsePlayerLine(line, player);
                players.push_back(std::move(player));
            }
        } else {
            // Neither separator, for example a NUL: ReadToken wouldn't move here, so this step
            // keeps the loop going.
            ++pos;
        }
    }
}

// Reads score, ping and quoted name: 12 48 "^1Bob" gives score 12, ping 48 and name "Bob". Reading
// stops at the first mismatch, and fields not reached keep 0 or the empty name, so each line still
// yields a player.
void Quake3Server::ParsePlayerLine(std::string_view line, InfoMap& player) {
    int score = 0;
    int playerPing = 0;
    std::string name;
    player.Reserve(4);
    LineScanner scan(line);
    if (scan.Int(score) && scan.Int(playerPing)) {
        scan.Blanks();
        if (scan.Literal('"')) {
            // The length limit applies before colours are stripped, so escapes use up part of it.
            scan.UntilQuote(name, kMaxNameLength);
        }
    }
    player.SetAt("name", StripColours(name, ColourRule::Quake3));
    player.SetInt("ping", playerPing);
    player.SetInt("score", score);
    // A first guess, which CountHumansAsTold may overrule later.
    if (playerPing == 0) {
        player.SetAt("bot", "1");
        ++bots;
    }
}

// Replaces the guessed bot count with players minus told humans: 4 players and "1" give 3 bots.
// The marks on single players change only where the count settles them.
void Quake3Server::CountHumansAsTold() {
    if (!info.Contains(kHumanPlayersKey)) {
        return;
    }
    const std::string told = info.Get(kHumanPlayersKey, "");
    int humans = -1;
    const auto [end, error] = std::from_chars(told.data(), told.data() + told.size(), humans);
    const int count = GetPlayerCount();
    // from_chars accepts neither leading blanks nor a plus sign, and the end check refuses
    // trailing text such as "3x"; a count above the number of players is refused as well.
    if (error != std::errc() || end != told.data() + told.size() || humans < 0 || humans > count) {
        return; // not a count of these players: the pings decide
    }
    bots = count - humans;
    // Which players are the bots is known only when the pings agree with the count, or when the
    // count leaves no doubt; otherwise the ping-0 guess marks them.
    int marked = 0;
    for (const InfoMap& player : players) {
        marked += player.GetBool("bot", "0") ? 1 : 0;
    }
    // With 3 players, told 0 marks all of them and told 3 clears every mark. Told 1 means 2 bots,
    // which doesn't say which two, so the marks stay even if they disagree.
    if (marked == bots || (bots != 0 && bots != count)) {
        return;
    }
    for (InfoMap& player : players) {
        if (bots == count) {
            player.SetAt("bot", "1");
        } else {
            player.Remove("bot");
        }
    }
}

void Quake3Server::NameGameType() {
    const std::string received = info.Get("g_gametype", "");
    // Runs after the walk because gamename may arrive later than g_gametype. With "osp" and "5"
    // the stored value becomes "CA".
    info.SetAt("g_gametype",
               GameTypeName(ParseLeadingInt(received), info.Get("gamename", ""), received));
}

} // namespace tarnwick
