#pragma once

#include "core/history/ping_history.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class MessageSink;

// A game's ping history lives in the data folder's "History" folder, named after the game's list
// file: "History/Q3Servers.ping" beside "Q3Servers.xml".
std::filesystem::path PingHistoryPath(const std::filesystem::path& folder,
                                      std::string_view listFileName);

struct PingHistoryLoad {
    PingHistory history;
    // The file was there but could not be read or did not parse (the sink was told).
    bool unreadable = false;
    // Set when such a file could not be kept aside: it must then not be replaced.
    std::optional<std::string> guardReason;
};

// Reads the file; a missing one is an empty history. One that cannot be read or does not parse
// is kept aside as an unreadable list file is, and the sink is told, naming the copy.
// Temporary files of a save that was killed are removed first.
PingHistoryLoad LoadPingHistory(const std::filesystem::path& path, MessageSink* messages);

// Replaces the file whole (a temporary file, flushed, renamed over it; the folder is made when
// missing). False with the system's reason.
bool SavePingHistory(const std::filesystem::path& path, const PingHistory& history,
                     std::string* reason = nullptr);

} // namespace tarnwick
