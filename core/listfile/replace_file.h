#pragma once

#include <filesystem>
#include <string_view>

namespace tarnwick {

// Replaces the file at path with contents so that a crash, a kill or a full disk at any moment
// leaves either the old file or the new one, never a mix: the text goes to a temporary file in
// the same folder, is flushed to disk, and is then renamed over the old file; the folder is
// flushed last so the rename itself lasts. The folder is created when it is missing. False on any
// failure, and then the old file is as it was and no temporary file is left.
bool ReplaceFile(const std::filesystem::path& path, std::string_view contents);

} // namespace tarnwick
