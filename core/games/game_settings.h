#pragma once

#include "core/settings/settings_store.h"

namespace tarnwick {

class GameDefinition;

// Reads the game's stored values under "Settings\Games\<name>": flags and filters, the
// installations, the column layout and the filter levels. What is absent, of the wrong type
// or out of range keeps the value the game holds.
void LoadGameSettings(GameDefinition& game, const SettingsStore& store);
// Writes "IsInstalled", and only for an installed game everything else; what an uninstalled
// game stored in earlier runs stays untouched.
void SaveGameSettings(const GameDefinition& game, SettingsStore& store);

} // namespace tarnwick
