#pragma once

#include <optional>
#include <string_view>

namespace tarnwick::lab {

// The games the lab can simulate: the Quake 3 family (text "getstatus" / "getinfo" replies) and
// the Doom 3 family (binary "getInfo" replies).
enum class LabGame { Quake3, ET, Warsow, Doom3, Prey, Quake4, ETQW };

// Doom 3, Prey, Quake 4 and ETQW.
constexpr bool IsDoom3Family(LabGame game) {
    return game == LabGame::Doom3 || game == LabGame::Prey || game == LabGame::Quake4 ||
           game == LabGame::ETQW;
}

// The command-line names: quake3, et, warsow, doom3, prey, quake4, etqw.
std::optional<LabGame> LabGameFromName(std::string_view name);
std::string_view LabGameName(LabGame game);

// "quake3, et, warsow, doom3, prey, quake4, etqw", for messages that list the valid names.
std::string_view LabGameNameList();

} // namespace tarnwick::lab
