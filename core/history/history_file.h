#pragma once

#include "core/history/play_history.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class MessageSink;

// The file of recently played servers, beside the list files and apart from them: list files
// are read by other versions too, this one only by us.
inline constexpr std::string_view kHistoryFileName = "History.json";

// The file's text: {"played": [{"game": "quake3", "host": ..., "port": ..., "name": ...,
// "map": ..., "time": SECONDS}, ...]}, newest first. Server texts are 8-bit bytes, written as
// the characters 0 to 255 so that they come back unchanged.
std::string HistoryText(const PlayHistory& history);
// The history those bytes hold; nothing, with why in error when given, when they are not such
// a text (any record that lacks a field or holds a wrong one spoils the whole file, which is
// then kept aside rather than half read).
std::optional<PlayHistory> ParseHistory(std::string_view bytes, std::string* error = nullptr);

struct HistoryLoad {
    PlayHistory history;
    // The file was there but could not be read or did not parse (the sink was told).
    bool unreadable = false;
    // Set when the file could not be read or did not parse and no copy of it could be kept:
    // the file must then not be replaced, and this says why.
    std::optional<std::string> guardReason;
};

// Reads kHistoryFileName in folder; a missing file is an empty history. A file that cannot be
// read or does not parse is kept aside as an unreadable list file is (KeepUnreadableCopy,
// MoveUnreadableAside) and the sink is told, naming the copy. Temporary files of a save that
// was killed are removed first.
HistoryLoad LoadHistory(const std::filesystem::path& folder, MessageSink* messages);

// Replaces the file whole (a temporary file renamed over it). False with the system's reason.
bool SaveHistory(const std::filesystem::path& folder, const PlayHistory& history,
                 std::string* reason = nullptr);

// Records one play: reads the file anew (another Tarnwick may have written it), adds the record
// and saves. Trouble goes to the sink; the history as it now stands is returned either way.
PlayHistory RecordPlay(const std::filesystem::path& folder, PlayRecord record,
                       MessageSink& messages);

} // namespace tarnwick
