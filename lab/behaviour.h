#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwick::lab {

// How a simulated server treats a request it recognises.
enum class Behaviour {
    Normal,      // the full, correct reply at once
    Silent,      // never answers
    Slow,        // the full, correct reply after the server's delay
    WrongHeader, // a datagram that is not the game's reply ("print", "disconnect", ...)
    Truncated,   // a correct reply cut off inside the info string or inside a player line
    Empty,       // a datagram of 0 bytes
    Oversized,   // a correct header, kOversizedReplyBytes bytes in all
};

// Total size of an Oversized reply: beyond the 10240 bytes a reader accepts.
inline constexpr std::size_t kOversizedReplyBytes = 12000;

// The delay of a Slow server whose delayMs is 0.
inline constexpr int kDefaultSlowDelayMs = 800;

// "normal", "silent", "slow", "wrong-header", "truncated", "empty", "oversized".
std::string_view BehaviourName(Behaviour behaviour);
std::optional<Behaviour> BehaviourFromName(std::string_view name);

} // namespace tarnwick::lab
