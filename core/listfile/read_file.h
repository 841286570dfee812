#pragma once

#include <filesystem>
#include <string>

namespace tarnwick {

// Appends the whole file to bytes. False with the system's reason when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& reason);

} // namespace tarnwick
