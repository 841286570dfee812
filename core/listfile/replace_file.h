#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

// Replaces the file at path with contents so that a crash, a kill or a full disk at any moment
// leaves either the old file or the new one, never a mix: the text goes to a temporary file in
// the same folder (".NAME.tmp-PID-N"), is flushed to disk, and is then renamed over the old
// file; the folder is flushed last so the rename itself lasts. The folder is created when it is
// missing. False on any failure, with the system's reason in reason when given ("No space left
// on device", "Read-only file system", ...); the old file is then as it was and no temporary
// file is left.
bool ReplaceFile(const std::filesystem::path& path, std::string_view contents,
                 std::string* reason = nullptr);

// The same for contents made piece by piece, so that a large file is never held whole: produce
// hands each piece in turn to write, which says whether it was written, and returns false when
// a write failed.
using WritePiece = std::function<bool(std::string_view piece)>;
bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<bool(const WritePiece& write)>& produce,
                     std::string* reason = nullptr);

// Removes the temporary files that ReplaceFile left beside path (and beside files whose names
// begin with path's, such as its ".unreadable" copies) when a process was killed while it
// wrote them. A file whose process still runs is being written and stays.
void RemoveAbandonedTemporaries(const std::filesystem::path& path);

} // namespace tarnwick
