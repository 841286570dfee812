#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The per-user settings store, with the registry's meaning: keys are backslash paths such as
// "Settings\Games\Quake 3\Columns" (the root is ""), each holding named integer and string
// values and sub-keys. Names are kept byte for byte; a store that cannot hold a name as it is
// encodes it reversibly.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored value, or nothing when it is absent or not of the asked type. A text is an
    // integer only when it is a whole decimal 32-bit number; an integer read as a string gives
    // its decimal text (an INI file keeps no types, so both stores agree).
    virtual std::optional<int> GetInt(std::string_view key, std::string_view name) const = 0;
    virtual std::optional<std::string> GetString(std::string_view key,
                                                 std::string_view name) const = 0;

    virtual void WriteInt(std::string_view key, std::string_view name, int value) = 0;
    virtual void WriteString(std::string_view key, std::string_view name,
                             std::string_view value) = 0;

    // Names of the values directly under the key, and of its direct sub-keys; empty for a
    // missing key.
    virtual std::vector<std::string> ValueNames(std::string_view key) const = 0;
    virtual std::vector<std::string> SubKeys(std::string_view key) const = 0;
    // Removes the key with its values and everything below it; a missing key is no error.
    virtual void DeleteKey(std::string_view key) = 0;
    // Removes one value, so that it reads as absent again; a sub-key of the same name stays, and
    // a missing value is no error.
    virtual void RemoveValue(std::string_view key, std::string_view name) = 0;

    // Makes the writes so far permanent. False when they could not be stored; the store tells
    // the user once and keeps the values in memory.
    virtual bool Sync() = 0;

    int ReadInt(std::string_view key, std::string_view name, int fallback) const {
        return GetInt(key, name).value_or(fallback);
    }
    std::string ReadString(std::string_view key, std::string_view name,
                           std::string_view fallback) const {
        std::optional<std::string> value = GetString(key, name);
        return value ? std::move(*value) : std::string(fallback);
    }
};

// Joins key path parts with backslashes.
std::string SettingsKey(std::string_view parent, std::string_view child);
// The non-empty parts of a backslash key path.
std::vector<std::string> SplitSettingsKey(std::string_view key);
// A whole decimal 32-bit integer with an optional sign, nothing else around it.
std::optional<int> ParseSettingsInt(std::string_view text);

} // namespace tarnwick
