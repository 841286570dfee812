#pragma once

#include <string>
#include <string_view>

namespace tarnwick::lab {

// Writes content to path so that a reader sees either no file or all of it: the text goes to
// a temporary file in the same folder, which is then renamed over path.
// Throws std::runtime_error naming the file and the reason.
void WriteFileWhole(const std::string& path, std::string_view content);

} // namespace tarnwick::lab
