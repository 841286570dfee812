#pragma once

#include "core/servers/info_map.h"
#include "core/settings/settings_store.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The installation used when no version matches.
inline constexpr std::string_view kDefaultInstallation = "<default>";
// Longest version text and value stored per version (the registry's 260-byte buffers).
inline constexpr std::size_t kMaxInstallationText = 259;

struct Installation {
    std::string executable;
    std::string directory;
    std::string parameters;
};

// A game's installations: three maps from protocol-version text (lower case; "<default>"
// always present) to executable name, install directory and additional parameters.
struct Installations {
    InfoMap executables;
    InfoMap directories;
    InfoMap parameters;

    // The three maps holding only the "<default>" entry.
    static Installations WithDefault(const Installation& fallback);

    // The installation for a server's version text; each part falls back on its own to
    // "<default>".
    Installation For(std::string_view version) const;
    // Adds or replaces the version's entry in all three maps.
    void Set(std::string_view version, const Installation& installation);
    // Removes the version from all three maps; "<default>" cannot be removed (false).
    bool Remove(std::string_view version);

    bool operator==(const Installations&) const = default;
};

// Reads the "<default>" entries from "ExeName", "InstallDir" and "AdditionalParams" under the
// game's key (the current entries as defaults), then adds every value of the three sub-keys
// of those names, names and texts cut to kMaxInstallationText.
void LoadInstallations(Installations& installations, const SettingsStore& store,
                       std::string_view gameKey);
// Deletes the three sub-keys, so no removed version survives, and writes the maps back.
void SaveInstallations(const Installations& installations, SettingsStore& store,
                       std::string_view gameKey);

} // namespace tarnwick
