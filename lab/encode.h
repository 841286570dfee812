#pragma once

#include "behaviour.h"
#include "lab_game.h"
#include "sim_server.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::lab {

// The request a game's servers answer: FF FF FF FF "getstatus" (Quake 3, ET),
// FF FF FF FF "getinfo" (Warsow), or FF FF "getInfo" 00 and the challenge 1 (the Doom 3 family).
std::string RequestFor(LabGame game);

// True when the datagram is that request. Like the real servers, the lab also accepts the
// command word followed by a space, newline or NUL and an argument ("getstatus xyz"); a Doom 3
// family request needs its 4 challenge bytes, and any challenge goes.
bool IsRequestFor(LabGame game, std::string_view datagram);

// The full, correct reply of the server: header, info string, newline, one line per player; for
// the Doom 3 family the binary reply echoing the challenge 1 (see encode_doom3.h).
std::string EncodeReply(const SimServer& server);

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
