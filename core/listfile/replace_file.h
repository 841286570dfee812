#pragma once

#include <filesystem>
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

// Removes the temporary files that ReplaceFile left beside path (and beside files whose names
// begin with path's, such as its ".unreadable" copies) when a process was killed while it
// wrote them. A file whose process still runs is being written and stays.
void RemoveAbandonedTemporaries(const std::filesystem::path& path);

} // namespace tarnwick
