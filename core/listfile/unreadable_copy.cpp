#include "core/listfile/unreadable_copy.h"

#include "core/listfile/read_file.h"
#include "core/listfile/replace_file.h"

namespace tarnwick {

namespace {

constexpr int kMaxCopies = 100;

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

} // namespace

std::optional<std::filesystem::path> KeepUnreadableCopy(const std::filesystem::path& file,
                                                        std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < kMaxCopies; ++attempt) {
        const std::filesystem::path copy = CopyName(file, attempt);
        std::error_code error;
        if (!std::filesystem::exists(copy, error) && !error) {
            return ReplaceFile(copy, bytes) ? std::optional(copy) : std::nullopt;
        }
        std::string held;
        std::string reason;
        if (ReadWholeFile(copy, held, reason) && held == bytes) {
            return copy;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> MoveUnreadableAside(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < kMaxCopies; ++attempt) {
        const std::filesystem::path copy = CopyName(file, attempt);
        if (std::filesystem::exists(copy, error) || error) {
            continue;
        }
        std::filesystem::rename(file, copy, error);
        return error ? std::nullopt : std::optional(copy);
    }
    return std::nullopt;
}

std::string KeptAsideNote(const std::filesystem::path& copy) {
    return "\n\nThe file as it was is kept as " + copy.string() + ".";
}

} // namespace tarnwick
