/*
 * Puts a list file that did not load, or its bytes, under a spare name beside it. Both ways walk
 * the same numbered names, take the first free one and fall back to the copy changed longest ago.
 * KeepUnreadableCopy writes the bytes it is given through ReplaceFile and leaves the original in
 * place, while MoveUnreadableAside renames the original itself. The two note functions word the
 * outcome for a message.
 */
#include "core/listfile/unreadable_copy.h"

#include "core/listfile/read_file.h"
#include "core/listfile/replace_file.h"

namespace tarnwick {

namespace {

constexpr int kMaxCopies = 100;

// For "a.xml", attempt 0 gives "a.xml.unreadable" and attempt 2 "a.xml.unreadable.2", in the same
// folder.
std::filesystem::path CopyName(const std::filesystem::path& file, int attempt) {
    std::string name = file.filename().string();
    name += ".unreadable";
    if (attempt > 0) {
        // Appended piece by piece: GCC 12 at -O3 misreads a prepend to a temporary string as an
        // overlapping copy (-Wrestrict).
        name += '.';
        name += std::to_string(attempt);
    }
    return file.parent_path() / name;
}

// Of the copies that all exist, the one changed longest ago.
std::filesystem::path OldestCopy(const std::filesystem::path& file) {
    std::filesystem::path oldest = CopyName(file, 0);
    // Starting at the latest possible time lets the first copy with a readable time win. A copy
    // without one is passed over; if none has one, the unnumbered name is returned.
    std::filesystem::file_time_type oldestTime = std::filesystem::file_time_type::max();
    for (int attempt = 0; attempt < kMaxCopies; ++attempt) {
        const std::filesystem::path copy = CopyName(file, attempt);
        std::error_code error;
        const std::filesystem::file_time_type time = std::filesystem::last_write_time(copy, error);
        if (!error && time < oldestTime) {
            oldest = copy;
            oldestTime = time;
        }
    }
    return oldest;
}

std::optional<std::filesystem::path> Written(const std::filesystem::path& copy,
                                             std::string_view bytes, std::string* reason) {
    return ReplaceFile(copy, bytes, reason) ? std::optional(copy) : std::nullopt;
}

} // namespace

std::optional<std::filesystem::path>
KeepUnreadableCopy(const std::filesystem::path& file, std::string_view bytes, std::string* reason) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < kMaxCopies; ++attempt) {
        const std::filesystem::path copy = CopyName(file, attempt);
        std::error_code error;
        // exists also returns false when the check itself fails, so the name counts as free only
        // if error is clear too.
        if (!std::filesystem::exists(copy, error) && !error) {
            return Written(copy, bytes, reason);
        }
        std::string held;
        std::string ignored;
        // A copy that cannot be read counts as different. The walk stops at the first free name,
        // so an equal copy behind a gap in the numbers is not found.
        if (ReadWholeFile(copy, held, ignored) && held == bytes) {
            return copy;
        }
    }
    return Written(OldestCopy(file), bytes, reason);
}

std::optional<std::filesystem::path> MoveUnreadableAside(const std::filesystem::path& file,
                                                         std::string* reason) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        if (reason != nullptr) {
            *reason = error ? error.message() : "it is not a regular file";
        }
        return std::nullopt;
    }
    // The fallback for when no name is free: the rename below then replaces this copy.
    std::filesystem::path aside = OldestCopy(file);
    for (int attempt = 0; attempt < kMaxCopies; ++attempt) {
        const std::filesystem::path copy = CopyName(file, attempt);
        if (!std::filesystem::exists(copy, error) && !error) {
            aside = copy;
            break;
        }
    }
    // Renaming needs no read access to the file, so it can work where reading failed.
    std::filesystem::rename(file, aside, error);
    if (error) {
        if (reason != nullptr) {
            *reason = error.message();
        }
        return std::nullopt;
    }
    return aside;
}

std::string KeptAsideNote(const std::filesystem::path& copy) {
    return "\n\nThe file as it was is kept as " + copy.string() + ".";
}

std::string GuardedNote(const std::string& reason) {
    return "\n\nNo copy of the file could be kept (" + reason +
           "), so Tarnwick does not replace it: this list is not saved until the file is moved "
           "elsewhere.";
}

} // namespace tarnwick
