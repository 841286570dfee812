#pragma once

#include "core/settings/settings_store.h"

#include <memory>
#include <string>

class QSettings;

namespace tarnwick {

class MessageSink;

// The settings store on QSettings: organisation "Corvane", application "Tarnwick"; an INI file
// under the user's config directory on Linux, the registry key of that name on Windows. Key
// paths become groups ("Settings\Games\Quake 3" is "Settings/Games/Quake 3").
//
// QSettings reads "/" and "\" in a name as group separators and cannot hold an empty name or
// bytes that are not UTF-8, so key parts and value names are percent-encoded where needed
// ("%", "/", "\", control bytes and bytes from 0x7F up; the empty name is "%"); every other
// character is stored as it is. String values that are not valid UTF-8 are stored as bytes.
class QtSettingsStore : public SettingsStore {
public:
    // The user's store. messages (may be null) hears once when the settings cannot be saved.
    explicit QtSettingsStore(MessageSink* messages);
    // An INI file at the given path.
    QtSettingsStore(const std::string& iniFile, MessageSink* messages);
    ~QtSettingsStore() override;

    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    std::optional<int> GetInt(std::string_view key, std::string_view name) const override;
    std::optional<std::string> GetString(std::string_view key,
                                         std::string_view name) const override;
    void WriteInt(std::string_view key, std::string_view name, int value) override;
    void WriteString(std::string_view key, std::string_view name, std::string_view value) override;
    std::vector<std::string> ValueNames(std::string_view key) const override;
    std::vector<std::string> SubKeys(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void RemoveValue(std::string_view key, std::string_view name) override;
    bool Sync() override;

    // Where the settings live (a file path, or the registry path on Windows).
    std::string Location() const;

    // A file QSettings cannot read completely is rewritten with only what it understood, so
    // before the first write to such a file a copy of it is kept beside it, and messages hears
    // of it. The first save does this by itself; the window calls it at start, so that the
    // message comes then and not while it closes.
    void KeepCopyIfMalformed();

private:
    void Tell(const std::string& text);

    std::unique_ptr<QSettings> settings_;
    MessageSink* messages_;
    bool dirty_ = false;
    bool checkedFile_ = false;
    bool reportedSaveFailure_ = false;
};

// The encoding of one key part or value name, and back. Decoding leaves a malformed escape
// as it is.
std::string EncodeSettingsName(std::string_view name);
std::string DecodeSettingsName(std::string_view encoded);

} // namespace tarnwick
