#pragma once

#include <optional>
#include <string_view>

namespace tarnwick::lab {

// The games the lab can simulate. Doom 3 family games join later.
enum class LabGame { Quake3, ET, Warsow };

// The command-line names: quake3, et, warsow.
std::optional<LabGame> LabGameFromName(std::string_view name);
std::string_view LabGameName(LabGame game);

// "quake3, et, warsow", for messages that list the valid names.
std::string_view LabGameNameList();

} // namespace tarnwick::lab
