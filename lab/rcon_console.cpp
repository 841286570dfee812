/*
 * Plays the remote console of a simulated server in two wire formats. ParseRconRequest turns a
 * datagram into a password and a command; RconReplies checks the password, has RconOutput build
 * the whole text, and cuts it into print datagrams for the game's family. Nothing is kept between
 * calls: a reply follows from the server and request passed in. DrawRconPassword stands apart and
 * derives a password by arithmetic alone.
 */
#include "lab/rcon_console.h"

#include "lab/prng.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::lab {

namespace {

constexpr std::string_view kQuake3Header = "\xFF\xFF\xFF\xFF";
// The length takes in the NUL that ends the command word: 2 + 4 + 1 = 7 bytes.
constexpr std::string_view kDoom3Rcon{"\xFF\xFFrcon\0", 7};

// Kind of a Doom 3 family print: command output, or anything else the server says.
constexpr std::uint32_t kPrintOutput = 2;
constexpr std::uint32_t kPrintRefusal = 0;

std::string Quake3Print(std::string_view text) {
    return std::string(kQuake3Header) + "print\n" + std::string(text);
}

std::string Doom3Print(std::uint32_t kind, std::string_view text) {
    std::string bytes("\xFF\xFFprint", 7);
    bytes.push_back('\0');
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((kind >> shift) & 0xFF));
    }
    bytes.append(text);
    bytes.push_back('\0');
    return bytes;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, so bytes above 127 must go in as
    // unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string StatusText(const SimServer& server) {
    const std::optional<std::string> map =
        server.Info(IsDoom3Family(server.game) ? "si_map" : "mapname");
    std::string text = "map: " + map.value_or("") + "\n";
    text += "num score ping name            lastmsg address               qport rate\n";
    text += "--- ----- ---- --------------- ------- --------------------- ----- -----\n";
    int slot = 0;
    for (const SimPlayer& player : server.players) {
        const std::string address = player.bot ? "bot" : "192.0.2." + std::to_string(slot + 10);
        // The name is padded by its plain length, as colour codes take no room on screen: 5 plain
        // characters get 11 blanks, 15 or more get 1. The ^7 resets the colour before the next
        // column.
        text += Padded(std::to_string(slot), 4) + Padded(std::to_string(player.score), 6) +
                Padded(std::to_string(player.ping), 5) + player.wireName + "^7" +
                std::string(16 - std::min<std::size_t>(player.plainName.size(), 15), ' ') +
                Padded("0", 8) + Padded(address + ":27960", 22) + "1234 25000\n";
        ++slot;
    }
    return text;
}

std::string ServerInfoText(const SimServer& server) {
    std::string text = "Server info settings:\n";
    for (const auto& [key, value] : server.info) {
        text += Padded(key, 20) + value + "\n";
    }
    return text;
}

std::string CvarListText(const SimServer& server) {
    std::string text;
    for (const auto& [key, value] : server.info) {
        text += "S     " + key + " \"" + value + "\"\n";
    }
    // Made-up settings that lengthen the output: they come to 4930 bytes, so the list needs at
    // least five chunks of 1000. The total below must follow this loop's bound.
    for (int i = 0; i < 200; ++i) {
        text += "      lab_cvar_" + std::to_string(i) + " \"" + std::to_string(i * 7) + "\"\n";
    }
    text += std::to_string(server.info.size() + 200) + " total cvars\n";
    return text;
}

} // namespace

std::optional<LabRconRequest> ParseRconRequest(LabGame game, std::string_view datagram) {
    if (IsDoom3Family(game)) {
        if (!datagram.starts_with(kDoom3Rcon)) {
            return std::nullopt;
        }
        std::string_view rest = datagram.substr(kDoom3Rcon.size());
        // Both strings need their closing NUL; a datagram that lacks either is no request, and
        // bytes after the second are ignored.
        const std::size_t passwordEnd = rest.find('\0');
        if (passwordEnd == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view password = rest.substr(0, passwordEnd);
        rest = rest.substr(passwordEnd + 1);
        const std::size_t commandEnd = rest.find('\0');
        if (commandEnd == std::string_view::npos) {
            return std::nullopt;
        }
        return LabRconRequest{std::string(password), std::string(rest.substr(0, commandEnd))};
    }
    if (!datagram.starts_with(kQuake3Header)) {
        return std::nullopt;
    }
    std::string_view text = datagram.substr(kQuake3Header.size());
    if (Lower(text.substr(0, 5)) != "rcon ") {
        return std::nullopt;
    }
    // As the servers read it: the first word is the password, the rest of the line the command.
    text.remove_prefix(5);
    // A failed find gives npos, and remove_prefix past the end is undefined, hence the min with
    // the size. Extra blanks before the password or the command are skipped; without a command,
    // the command stays empty.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const std::size_t passwordEnd = std::min(text.find(' '), text.size());
    LabRconRequest request;
    request.password = std::string(text.substr(0, passwordEnd));
    text.remove_prefix(passwordEnd);
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    request.command = std::string(text);
    return request;
}

// The command word matches in any case, while the unknown-command reply repeats it as typed. The
// argument loses its leading blanks only.
std::string RconOutput(const SimServer& server, std::string_view command) {
    const std::size_t wordEnd = std::min(command.find(' '), command.size());
    const std::string word = Lower(command.substr(0, wordEnd));
    std::string_view argument = command.substr(wordEnd);
    argument.remove_prefix(std::min(argument.find_first_not_of(' '), argument.size()));
    if (word == "status") {
        return StatusText(server);
    }
    if (word == "serverinfo") {
        return ServerInfoText(server);
    }
    if (word == "cvarlist") {
        return CvarListText(server);
    }
    if (word == "say") {
        return "broadcast: chat \"console: " + std::string(argument) + "\"\n";
    }
    if (word == "echo") {
        return std::string(argument) + "\n";
    }
    if (word == "banner") {
        // The literal is split after \x9B because a hex escape takes in every hex digit that
        // follows, and the 1 would join it.
        return "^1Welcome^7 to <b>the lab</b> &amp; <a href=\"x\">friends</a>"
               "\x1B]0;owned\x07\x1B[2J\x1B[31mred\x9B"
               "1m\x7F\r\n^3%1 %s\n";
    }
    return "Unknown command \"" + std::string(command.substr(0, wordEnd)) + "^7\"\n";
}

std::vector<std::string> RconReplies(const SimServer& server, const LabRconRequest& request) {
    const bool doom3 = IsDoom3Family(server.game);
    // A server without a password refuses every request, even one whose password is empty too.
    if (request.password != server.rconPassword || server.rconPassword.empty()) {
        return {doom3 ? Doom3Print(kPrintRefusal, "Bad rcon password.\n")
                      : Quake3Print("Bad rconpassword.\n")};
    }
    const std::string output = RconOutput(server, request.command);
    std::vector<std::string> replies;
    std::size_t at = 0;
    // 2500 bytes go out as 1000, 1000 and 500; exactly 2000 make two datagrams, with no empty
    // third. Cuts go by bytes alone, so one can fall inside a line or a colour code.
    do {
        const std::string_view chunk = std::string_view(output).substr(at, kRconChunkBytes);
        replies.push_back(doom3 ? Doom3Print(kPrintOutput, chunk) : Quake3Print(chunk));
        at += kRconChunkBytes;
    } while (at < output.size());
    return replies;
}

std::string DrawRconPassword(LabGame game, std::uint64_t seed, int index) {
    static constexpr std::string_view kLetters = "abcdefghjkmnpqrstuvwxyz23456789";
    // Seed, game and index are mixed in stages, so that neighbouring values lead to quite
    // different starting states. The game enters by its enumerator value: renumbering LabGame
    // changes the passwords, as does a change to the letters or to the order of draws.
    Prng prng(Mix64(Mix64(seed ^ 0x72636F6E70617373ULL) + static_cast<std::uint64_t>(game)) ^
              Mix64(static_cast<std::uint64_t>(static_cast<std::int64_t>(index))));
    std::string password;
    for (int i = 0; i < 10; ++i) {
        password.push_back(kLetters[static_cast<std::size_t>(prng.Below(kLetters.size()))]);
    }
    return password;
}

} // namespace tarnwick::lab
