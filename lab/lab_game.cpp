/*
 * Translates between the lab's games and their command-line names by searching one table in either
 * direction.
 */
#include "lab/lab_game.h"

#include <array>
#include <utility>

namespace tarnwick::lab {
namespace {

constexpr std::array<std::pair<LabGame, std::string_view>, 7> kNames{{
    {LabGame::Quake3, "quake3"},
    {LabGame::ET, "et"},
    {LabGame::Warsow, "warsow"},
    {LabGame::Doom3, "doom3"},
    {LabGame::Prey, "prey"},
    {LabGame::Quake4, "quake4"},
    {LabGame::ETQW, "etqw"},
}};

} // namespace

std::optional<LabGame> LabGameFromName(std::string_view name) {
    for (const auto& [game, text] : kNames) {
        if (text == name) {
            return game;
        }
    }
    return std::nullopt;
}

std::string_view LabGameName(LabGame game) {
    for (const auto& [known, text] : kNames) {
        if (known == game) {
            return text;
        }
    }
    // Reached only for a value without a row in kNames.
    return "unknown";
}

std::string_view LabGameNameList() {
    // Written out by hand in table order, so a new row in kNames needs its name added here too.
    return "quake3, et, warsow, doom3, prey, quake4, etqw";
}

} // namespace tarnwick::lab
