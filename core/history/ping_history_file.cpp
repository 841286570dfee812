/*
 * Ties the ping history's byte format to a file on disk. Loading reads the whole file and parses
 * it; on failure it tries to keep the old file aside, reports to the sink and returns an empty
 * history marked unreadable. Saving builds all the bytes first and hands them to ReplaceFile. A
 * caller must look at guardReason before saving over a file that did not load.
 */
#include "core/history/ping_history_file.h"

#include "core/listfile/read_file.h"
#include "core/listfile/replace_file.h"
#include "core/listfile/unreadable_copy.h"
#include "core/messages/message_sink.h"

namespace tarnwick {

std::filesystem::path PingHistoryPath(const std::filesystem::path& folder,
                                      std::string_view listFileName) {
    std::filesystem::path name(listFileName);
    name.replace_extension(".ping");
    // filename() drops any folders in the list file's name, so the result is directly inside
    // "History".
    return folder / "History" / name.filename();
}

PingHistoryLoad LoadPingHistory(const std::filesystem::path& path, MessageSink* messages) {
    RemoveAbandonedTemporaries(path);
    PingHistoryLoad load;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return load;
    }
    std::string bytes;
    std::string reason;
    std::optional<std::filesystem::path> kept;
    std::string notKept;
    if (!ReadWholeFile(path, bytes, reason)) {
        kept = MoveUnreadableAside(path, &notKept);
    } else if (std::optional<PingHistory> history = ParsePingHistory(bytes, &reason)) {
        load.history = std::move(*history);
        return load;
    } else {
        // Here the bytes were read but did not parse, so they are passed on for the copy; after a
        // failed read only the path is.
        kept = KeepUnreadableCopy(path, bytes, &notKept);
    }
    load.unreadable = true;
    // An empty file has nothing to lose.
    if (!kept && !bytes.empty()) {
        load.guardReason = notKept;
    }
    if (messages != nullptr) {
        std::string text =
            "The ping history " + path.string() + " could not be read: " + reason + ".";
        if (kept) {
            text += KeptAsideNote(*kept);
        } else if (load.guardReason) {
            text += "\n\nNo copy of the file could be kept (" + *load.guardReason +
                    "), so Tarnwick does not replace it: pings are not recorded until the file "
                    "is moved elsewhere.";
        }
        messages->ShowMessage(text);
    }
    return load;
}

bool SavePingHistory(const std::filesystem::path& path, const PingHistory& history,
                     std::string* reason) {
    return ReplaceFile(path, PingHistoryBytes(history), reason);
}

} // namespace tarnwick
