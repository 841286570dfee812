/*
 * Builds the bytes a simulated game server sends back, correct or deliberately broken. ReplyFor is
 * the full path: it parses the request, drops foreign ones, then picks the encoder for the
 * behaviour asked for. The Quake 3 family's text replies are put together here from header, info
 * string and player lines, while Doom 3 family replies come from EncodeDoom3Reply and are then
 * altered as bytes. No state is kept between calls, and server.variant selects the form of a wrong
 * or truncated reply.
 */
#include "lab/encode.h"

#include "lab/encode_doom3.h"
#include "lab/info_reply.h"

#include <algorithm>

namespace tarnwick::lab {
namespace {

constexpr std::string_view kOutOfBand = "\xFF\xFF\xFF\xFF";

constexpr std::string_view kStatusCommand = "getstatus";
constexpr std::string_view kInfoCommand = "getinfo";

std::string_view CommandFor(LabGame game) {
    return game == LabGame::Warsow ? kInfoCommand : kStatusCommand;
}

std::string_view ReplyWordFor(LabGame game) {
    return game == LabGame::Warsow ? "infoResponse" : "statusResponse";
}

std::string Header(std::string_view replyWord) {
    std::string header(kOutOfBand);
    header += replyWord;
    header += '\n';
    return header;
}

std::string Header(LabGame game) {
    return Header(ReplyWordFor(game));
}

// The argument after a command word and its separator: up to the next blank, newline or NUL.
std::string FirstArgument(std::string_view rest) {
    // Skips a whole run of separators, so several blanks before the argument do no harm; "getinfo
    // xyz abc" gives "xyz", and separators alone give an empty string.
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\0')) {
        rest.remove_prefix(1);
    }
    return std::string(rest.substr(0, rest.find_first_of(std::string_view(" \n\0", 3))));
}

void AppendInfo(std::string& out, const SimServer& server) {
    for (const auto& [key, value] : server.info) {
        out += '\\';
        out += key;
        out += '\\';
        out += value;
    }
}

void AppendPlayers(std::string& out, const SimServer& server) {
    // The TV form needs both the game and the flag. It puts the ping first and adds a second
    // quoted field, as in 40 "name" 12 "score"; the usual form is 12 40 "name".
    const bool tvLines = server.game == LabGame::Warsow && server.tv;
    for (const SimPlayer& p : server.players) {
        if (tvLines) {
            out += std::to_string(p.ping) + " \"" + p.wireName + "\" " + std::to_string(p.score) +
                   " \"" + p.tvScore + "\"\n";
        } else {
            out += std::to_string(p.score) + " " + std::to_string(p.ping) + " \"" + p.wireName +
                   "\"\n";
        }
    }
}

std::string Body(const SimServer& server) {
    std::string body;
    AppendInfo(body, server);
    body += '\n';
    AppendPlayers(body, server);
    return body;
}

// The Doom 3 family's broken forms.
std::string Doom3WrongHeaderReply(const SimServer& server) {
    const std::string full = EncodeDoom3Reply(server).bytes;
    switch (server.variant % 4) {
    case 0:
        return std::string("\xFF\xFFprint\0Server is full.\0", 24);
    case 1: { // the Quake 3 family's marker and layout
        std::string reply = std::string(kOutOfBand) + "infoResponse\n";
        for (const auto& [key, value] : server.info) {
            reply += "\\" + key + "\\" + value;
        }
        return reply + "\n";
    }
    case 2: // the reply word in other letter case
        // 14 is the 2 marker bytes plus the 12 letters of the reply word, so the rest starts at
        // the NUL that ends the word.
        return "\xFF\xFFInfoResponse" + full.substr(14);
    default: // no marker
        return full.substr(2);
    }
}

std::string Doom3OversizedReply(const SimServer& server) {
    SimServer big = server;
    const std::size_t size = EncodeDoom3Reply(server).bytes.size();
    constexpr std::size_t kPairCost = sizeof "si_motd" + 1; // key, its NUL, the value's NUL
    // A 300-byte reply gets 12000 - 300 - 9 = 11691 bytes of text and comes out at exactly 12000.
    // The 1024 keeps the unsigned subtraction from wrapping when the reply is already about that
    // long.
    const std::size_t fill =
        kOversizedReplyBytes > size + kPairCost ? kOversizedReplyBytes - size - kPairCost : 1024;
    static constexpr std::string_view kMotd = "Welcome! Be nice, no camping, have fun. ";
    std::string motd;
    for (std::size_t i = 0; i < fill; ++i) {
        motd += kMotd[i % kMotd.size()];
    }
    // Added as an ordinary pair and encoded again, so the long text sits before the end of the
    // pairs and the fields behind it stay well formed.
    big.info.emplace_back("si_motd", std::move(motd));
    return EncodeDoom3Reply(big).bytes;
}

} // namespace

std::string RequestFor(LabGame game) {
    if (IsDoom3Family(game)) {
        return Doom3Request();
    }
    return std::string(kOutOfBand) + std::string(CommandFor(game));
}

std::optional<LabRequest> ParseRequest(LabGame game, std::string_view datagram) {
    if (IsDoom3Family(game)) {
        if (!Doom3RequestChallenge(datagram)) {
            return std::nullopt;
        }
        // The challenge is checked but not stored in the LabRequest; EchoChallenge reads it again
        // from the raw datagram.
        return LabRequest{LabRequest::Kind::Info, {}};
    }
    if (!datagram.starts_with(kOutOfBand)) {
        return std::nullopt;
    }
    datagram.remove_prefix(kOutOfBand.size());
    for (const auto& [command, kind] : {std::pair{kStatusCommand, LabRequest::Kind::Status},
                                        {kInfoCommand, LabRequest::Kind::Info}}) {
        if (!datagram.starts_with(command)) {
            continue;
        }
        const std::string_view rest = datagram.substr(command.size());
        // The command must end here, so "getstatusX" is refused although it starts with a known
        // word.
        if (rest.empty() || rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\0') {
            return LabRequest{kind, FirstArgument(rest)};
        }
    }
    return std::nullopt;
}

bool IsRequestFor(LabGame game, std::string_view datagram) {
    return ParseRequest(game, datagram).has_value();
}

std::string EncodeReply(const SimServer& server) {
    if (IsDoom3Family(server.game)) {
        return EncodeDoom3Reply(server).bytes;
    }
    return Header(server.game) + Body(server);
}

bool IsUsualRequest(LabGame game, const LabRequest& request) {
    if (IsDoom3Family(game)) {
        return true;
    }
    // Must agree with the command RequestFor sends for the same game; otherwise the browser's own
    // request would no longer get the plain EncodeReply.
    const auto usual = game == LabGame::Warsow ? LabRequest::Kind::Info : LabRequest::Kind::Status;
    return request.kind == usual && request.challenge.empty();
}

std::string EncodeReplyTo(const SimServer& server, const LabRequest& request) {
    if (IsUsualRequest(server.game, request)) {
        return EncodeReply(server);
    }
    if (server.game != LabGame::Warsow && request.kind == LabRequest::Kind::Info) {
        return Quake3InfoResponse(server, request.challenge);
    }
    // The status reply (Warsow: either reply), the challenge as its first key: real servers
    // put it in front of the info string they already have.
    const std::string_view word =
        request.kind == LabRequest::Kind::Status ? "statusResponse" : "infoResponse";
    // Has no newline of its own: the info string follows directly, and its first backslash ends
    // the challenge value.
    const std::string challenge =
        request.challenge.empty() ? std::string() : "\\challenge\\" + request.challenge;
    return Header(word) + challenge + Body(server);
}

std::string EchoChallenge(const SimServer& server, std::string reply, std::string_view request) {
    const auto challenge = Doom3RequestChallenge(request);
    if (!IsDoom3Family(server.game) || !challenge) {
        return reply;
    }
    // 2 marker bytes, 12 letters and a NUL come before the challenge, which is overwritten in
    // place, low byte first. The length of the reply does not change, so field offsets computed
    // from another encoding still hold.
    constexpr std::size_t kChallengeAt = 15;
    for (std::size_t i = 0; i < 4 && kChallengeAt + i < reply.size(); ++i) {
        reply[kChallengeAt + i] = static_cast<char>((*challenge >> (8 * i)) & 0xFF);
    }
    return reply;
}

std::string WrongHeaderReply(const SimServer& server) {
    if (IsDoom3Family(server.game)) {
        return Doom3WrongHeaderReply(server);
    }
    switch (server.variant % 4) {
    case 0:
        return std::string(kOutOfBand) + "print\nYou are banned from this server.\n";
    case 1:
        return std::string(kOutOfBand) + "disconnect";
    case 2: { // the other family's reply word
        // Only the word is swapped; the body keeps the layout of the server's own game, so the
        // header alone gives the reply away.
        const LabGame other = server.game == LabGame::Warsow ? LabGame::Quake3 : LabGame::Warsow;
        return Header(other) + Body(server);
    }
    default: // the right word without the out-of-band marker
        return std::string(ReplyWordFor(server.game)) + "\n" + Body(server);
    }
}

std::string TruncatedReply(const SimServer& server, std::string_view fullReply) {
    if (IsDoom3Family(server.game)) {
        // Offsets come from a fresh encoding of the same server. They fit fullReply because the
        // two can differ only in the 4 challenge bytes.
        const std::vector<std::size_t> cuts = Doom3CutPoints(server);
        const std::size_t cut = cuts[static_cast<std::size_t>(server.variant) % cuts.size()];
        return std::string(fullReply.substr(0, cut));
    }
    // The header is the marker and the reply word, which ends at the first newline.
    const std::size_t infoStart = std::min(fullReply.find('\n'), fullReply.size() - 1) + 1;
    const std::size_t infoEnd = fullReply.find('\n', infoStart);
    // Without a newline after the info string, or with fewer than 2 bytes in it, there is no
    // middle to cut at, so half of the whole reply is kept.
    if (infoEnd == std::string_view::npos || infoEnd <= infoStart + 1) {
        return std::string(fullReply.substr(0, fullReply.size() / 2));
    }
    if (server.variant % 2 == 1 && !server.players.empty()) {
        // Inside the last player line, halfway through the name.
        const std::size_t lineStart = fullReply.rfind('\n', fullReply.size() - 2) + 1;
        // The name is the first quoted field in both line forms, ahead of any TV score. A name of
        // 8 bytes is cut after its fourth, which leaves the quote open.
        const std::size_t nameStart = fullReply.find('"', lineStart) + 1;
        const std::size_t nameLength = server.players.back().wireName.size();
        return std::string(fullReply.substr(0, nameStart + nameLength / 2));
    }
    // Inside the info string, at its middle.
    return std::string(fullReply.substr(0, infoStart + (infoEnd - infoStart) / 2));
}

std::string OversizedReply(const SimServer& server) {
    if (IsDoom3Family(server.game)) {
        return Doom3OversizedReply(server);
    }
    std::string info;
    AppendInfo(info, server);
    std::string players;
    AppendPlayers(players, server);
    std::string reply = Header(server.game) + info + "\\sv_motd\\";
    // Counts everything but the filler: header, info, the new key, the newline after it and the
    // player lines. With a rest of 400 the filler is 11600 bytes, 12000 in all; a rest of 12000 or
    // more takes 1024 instead.
    const std::size_t rest = reply.size() + 1 + players.size();
    const std::size_t fill = kOversizedReplyBytes > rest ? kOversizedReplyBytes - rest : 1024;
    static constexpr std::string_view kMotd = "Welcome! Be nice, no camping, have fun. ";
    for (std::size_t i = 0; i < fill; ++i) {
        reply += kMotd[i % kMotd.size()];
    }
    reply += '\n';
    reply += players;
    return reply;
}

std::optional<std::string> ReplyFor(const SimServer& server, Behaviour behaviour,
                                    std::string_view request) {
    // Comes before the switch so that a foreign request gets no answer whatever the behaviour.
    const std::optional<LabRequest> asked = ParseRequest(server.game, request);
    if (!asked) {
        return std::nullopt;
    }
    switch (behaviour) {
    case Behaviour::Normal:
    case Behaviour::Slow:
        return EchoChallenge(server, EncodeReplyTo(server, *asked), request);
    case Behaviour::Silent:
        return std::nullopt;
    case Behaviour::WrongHeader:
        return WrongHeaderReply(server);
    case Behaviour::Truncated:
        // The challenge goes in before the cut, so the part that is left matches what the full
        // reply would have started with.
        return TruncatedReply(server,
                              EchoChallenge(server, EncodeReplyTo(server, *asked), request));
    case Behaviour::Empty:
        // An empty string is a datagram of 0 bytes to send, unlike nullopt, which means sending
        // nothing.
        return std::string();
    case Behaviour::Oversized:
        return OversizedReply(server);
    }
    return std::nullopt;
}

} // namespace tarnwick::lab
