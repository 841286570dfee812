/*
 * Keeps a game's executables, directories and parameters in three parallel maps and moves them to
 * and from the settings store. Set and Remove change all three maps together, while For reads them
 * one by one. In the store the "<default>" entry is a value directly under the game's key, and the
 * other versions are values in one sub-key per map. LoadInstallations and SaveInstallations must
 * agree on this layout.
 */
#include "core/games/installations.h"

#include "core/settings/settings_layout.h"

#include <array>

namespace tarnwick {

namespace {

std::string Limited(std::string_view text) {
    return std::string(text.substr(0, kMaxInstallationText));
}

bool IsDefaultKey(std::string_view key) {
    return EqualsIgnoreCase(key, kDefaultInstallation);
}

InfoMap Without(const InfoMap& map, std::string_view key) {
    InfoMap kept;
    for (const auto& [name, value] : map.Pairs()) {
        if (!EqualsIgnoreCase(name, key)) {
            kept.SetAt(name, value);
        }
    }
    return kept;
}

} // namespace

Installations Installations::WithDefault(const Installation& fallback) {
    Installations installations;
    installations.Set(kDefaultInstallation, fallback);
    return installations;
}

// A missing version yields the map's own default, and an empty text if that is missing too. A
// version present only in executables thus gets its own executable with the default directory and
// parameters.
Installation Installations::For(std::string_view version) const {
    auto pick = [version](const InfoMap& map) {
        return map.Get(version, map.Get(kDefaultInstallation, ""));
    };
    return {pick(executables), pick(directories), pick(parameters)};
}

void Installations::Set(std::string_view version, const Installation& installation) {
    executables.SetAt(version, installation.executable);
    directories.SetAt(version, installation.directory);
    parameters.SetAt(version, installation.parameters);
}

// True means the version is gone, not that it was there before: removing an unknown version also
// succeeds.
bool Installations::Remove(std::string_view version) {
    if (IsDefaultKey(version)) {
        return false;
    }
    executables = Without(executables, version);
    directories = Without(directories, version);
    parameters = Without(parameters, version);
    return true;
}

// Entries are added or replaced but not cleared, so versions already in the maps and absent from
// the store stay.
void LoadInstallations(Installations& installations, const SettingsStore& store,
                       std::string_view gameKey) {
    const std::array<std::pair<std::string_view, InfoMap*>, 3> maps{{
        {kExeNameValue, &installations.executables},
        {kInstallDirValue, &installations.directories},
        {kAdditionalParamsValue, &installations.parameters},
    }};
    for (const auto& [name, map] : maps) {
        // The current default is the fallback of the read, so a value missing from the store
        // leaves it as it was.
        map->SetAt(kDefaultInstallation,
                   store.ReadString(gameKey, name, map->Get(kDefaultInstallation, "")));
    }
    for (const auto& [name, map] : maps) {
        const std::string subKey = SettingsKey(gameKey, name);
        for (const std::string& version : store.ValueNames(subKey)) {
            // A value that yields no string is skipped and leaves the map untouched.
            if (std::optional<std::string> text = store.GetString(subKey, version)) {
                map->SetAt(Limited(version), Limited(*text));
            }
        }
    }
}

void SaveInstallations(const Installations& installations, SettingsStore& store,
                       std::string_view gameKey) {
    const std::array<std::pair<std::string_view, const InfoMap*>, 3> maps{{
        {kExeNameValue, &installations.executables},
        {kInstallDirValue, &installations.directories},
        {kAdditionalParamsValue, &installations.parameters},
    }};
    for (const auto& [name, map] : maps) {
        // Deletion comes before the writes below, which would otherwise be lost with their
        // sub-key.
        store.DeleteKey(SettingsKey(gameKey, name));
    }
    for (const auto& [name, map] : maps) {
        store.WriteString(gameKey, name, map->Get(kDefaultInstallation, ""));
    }
    for (const auto& [name, map] : maps) {
        const std::string subKey = SettingsKey(gameKey, name);
        for (const auto& [version, text] : map->Pairs()) {
            // The default was already written under the game's key, so it is kept out of the
            // sub-keys.
            if (!IsDefaultKey(version)) {
                store.WriteString(subKey, Limited(version), Limited(text));
            }
        }
    }
}

} // namespace tarnwick
