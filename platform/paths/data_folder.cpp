/*
 * Picks the data folder from the first source with a usable value; it neither creates the folder
 * nor checks that it exists.
 */
#include "platform/paths/data_folder.h"

#include <cstdlib>

namespace tarnwick {

namespace {

std::optional<std::filesystem::path> Environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path DataFolder(const std::optional<std::string>& option) {
    if (option && !option->empty()) {
        return *option;
    }
    if (auto configured = Environment("TARNWICK_DATA_DIR")) {
        return *configured;
    }
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is tried next.
    if (auto xdg = Environment("XDG_DATA_HOME"); xdg && xdg->is_absolute()) {
        base = *xdg;
    } else if (auto home = Environment("HOME")) {
        base = *home / ".local" / "share";
    } else {
        base = std::filesystem::current_path();
    }
    return base / "Corvane" / "Tarnwick";
}

} // namespace tarnwick
