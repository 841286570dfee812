#pragma once

#include "lab/behaviour.h"
#include "lab/lab_game.h"
#include "lab/sim_server.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::lab {

// The request the browser sends a game's servers: FF FF FF FF "getstatus" (Quake 3, ET),
// FF FF FF FF "getinfo" (Warsow), or FF FF "getInfo" 00 and the challenge 1 (the Doom 3 family).
std::string RequestFor(LabGame game);

// What a server was asked. The Quake 3 family's servers answer both FF FF FF FF "getstatus" and
// FF FF FF FF "getinfo", like the real ones: the command word alone, or followed by a space,
// newline or NUL and an argument, the challenge ("getinfo xyz"), which the reply carries back.
// The Doom 3 family's only request is "getInfo" with its 4 challenge bytes (any challenge goes).
struct LabRequest {
    enum class Kind { Status, Info };
    Kind kind = Kind::Status;
    std::string challenge; // Quake 3 family: the argument; empty when none was sent
};
std::optional<LabRequest> ParseRequest(LabGame game, std::string_view datagram);
// True when the server answers the datagram (ParseRequest reads it).
bool IsRequestFor(LabGame game, std::string_view datagram);

// The full, correct reply to RequestFor(server.game): header, info string, newline, one line
// per player; for the Doom 3 family the binary reply echoing the challenge 1 (see
// encode_doom3.h).
std::string EncodeReply(const SimServer& server);
// The full, correct reply to any request the server answers (the challenge of a Doom 3 family
// request is put in by EchoChallenge). Quake 3 and ET: "getstatus" gets the status reply, with
// "challenge" as its first key when one was sent; "getinfo" gets the short "infoResponse" (see
// info_reply.h). Warsow: both get its info string and player lines, under "infoResponse" or
// "statusResponse", with the challenge first when sent.
std::string EncodeReplyTo(const SimServer& server, const LabRequest& request);
// Whether EncodeReplyTo gives EncodeReply: the browser's own request, without a challenge.
bool IsUsualRequest(LabGame game, const LabRequest& request);

// A Doom 3 family reply with the challenge of this request in place of the one it echoes;
// other replies unchanged.
std::string EchoChallenge(const SimServer& server, std::string reply, std::string_view request);

// What the server sends back for this request when it behaves as `behaviour`: nothing for a
// foreign request or a Silent server; the full reply for Normal and Slow (the delay is the
// sender's business); the broken datagram for the broken behaviours. server.variant picks
// among the forms of a broken behaviour (for a Truncated Doom 3 family reply: the field after
// which it ends, see Doom3CutPoints).
std::optional<std::string> ReplyFor(const SimServer& server, Behaviour behaviour,
                                    std::string_view request);
inline std::optional<std::string> ReplyFor(const SimServer& server, std::string_view request) {
    return ReplyFor(server, server.behaviour, request);
}

// The broken forms, given the full reply (exposed for tests and for other simulated services).
std::string WrongHeaderReply(const SimServer& server);
std::string TruncatedReply(const SimServer& server, std::string_view fullReply);
std::string OversizedReply(const SimServer& server);

} // namespace tarnwick::lab
