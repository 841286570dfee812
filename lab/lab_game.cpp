#include "lab_game.h"

#include <array>
#include <utility>

namespace tarnwick::lab {
namespace {

constexpr std::array<std::pair<LabGame, std::string_view>, 3> kNames{{
    {LabGame::Quake3, "quake3"},
    {LabGame::ET, "et"},
    {LabGame::Warsow, "warsow"},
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
    return "unknown";
}

std::string_view LabGameNameList() {
    return "quake3, et, warsow";
}

} // namespace tarnwick::lab
