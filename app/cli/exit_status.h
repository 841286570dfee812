#pragma once

namespace tarnwick::cli {

// Exit statuses of the commands that work through the document (besides 0 and kExitUsage).
constexpr int kExitFailure = 1;       // the command could not do what it was asked
constexpr int kExitInterrupted = 130; // Ctrl-C stopped the work; what was done is saved

} // namespace tarnwick::cli
