/*
 * Reads and writes settings through a SettingsStore, by the rule that an IntSetting carries or by
 * limits passed in. Defaults and ranges are applied on reading only: the write functions store
 * what they are given without checking it.
 */
#include "core/settings/settings_layout.h"

namespace tarnwick {

int DefaultOf(const IntSetting& setting, int clientHeight) {
    if (setting.clientHeightSixths != 0) {
        // Widened so that the product cannot overflow before the division: a height of 600 at 2
        // sixths gives 1200 / 6 = 200.
        return static_cast<int>(static_cast<long long>(clientHeight) * setting.clientHeightSixths /
                                6);
    }
    return setting.fallback;
}

int ReadSetting(const SettingsStore& store, const IntSetting& setting, int clientHeight) {
    const int fallback = DefaultOf(setting, clientHeight);
    std::optional<int> stored = store.GetInt(setting.section, setting.name);
    if (!stored) {
        return fallback;
    }
    switch (setting.rule) {
    case IntRule::Flag:
        return *stored;
    case IntRule::Range:
        return *stored >= setting.min && *stored <= setting.max ? *stored : fallback;
    case IntRule::WorkerCount:
        // Unlike Range, this rule clamps instead of falling back, and it does not consult min.
        if (*stored > setting.max) {
            return setting.max;
        }
        return *stored < 0 ? 1 : *stored;
    }
    // Reached only if rule holds a value outside the enumerators.
    return fallback;
}

bool ReadFlag(const SettingsStore& store, const IntSetting& setting) {
    return ReadSetting(store, setting) != 0;
}

void WriteSetting(SettingsStore& store, const IntSetting& setting, int value) {
    store.WriteInt(setting.section, setting.name, value);
}

void WriteFlag(SettingsStore& store, const IntSetting& setting, bool value) {
    store.WriteInt(setting.section, setting.name, value ? 1 : 0);
}

int ReadIntInRange(const SettingsStore& store, std::string_view key, std::string_view name,
                   int fallback, int min, int max) {
    std::optional<int> stored = store.GetInt(key, name);
    return stored && *stored >= min && *stored <= max ? *stored : fallback;
}

bool ReadBool(const SettingsStore& store, std::string_view key, std::string_view name,
              bool fallback) {
    std::optional<int> stored = store.GetInt(key, name);
    return stored ? *stored != 0 : fallback;
}

std::string GameSettingsKey(std::string_view gameName) {
    return SettingsKey(kGamesKey, gameName);
}

} // namespace tarnwick
