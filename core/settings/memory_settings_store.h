/*
 * Declares a settings store whose data lives only as long as the object, as a tree of nodes with
 * values and sub-keys. The public methods take key paths, and the private helpers turn these into
 * a node or value of the tree.
 */
#pragma once

#include "core/settings/settings_store.h"

#include <map>
#include <string>
#include <variant>

namespace tarnwick {

// A settings store held in memory, for tests and for runs that must leave the user's settings
// alone.
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<int> GetInt(std::string_view key, std::string_view name) const override;
    std::optional<std::string> GetString(std::string_view key,
                                         std::string_view name) const override;
    void WriteInt(std::string_view key, std::string_view name, int value) override;
    void WriteString(std::string_view key, std::string_view name, std::string_view value) override;
    std::vector<std::string> ValueNames(std::string_view key) const override;
    std::vector<std::string> SubKeys(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void RemoveValue(std::string_view key, std::string_view name) override;
    // There is nothing outside memory to write, so this succeeds at once.
    bool Sync() override { return true; }

    // Number of values in the whole tree.
    int CountValues() const;

private:
    using Value = std::variant<int, std::string>;
    // Values and sub-keys sit in separate maps, so one name can serve as both. std::less<> lets
    // find take a string_view without building a string.
    struct Node {
        std::map<std::string, Value, std::less<>> values;
        std::map<std::string, Node, std::less<>> children;
    };

    const Node* FindNode(std::string_view key) const;
    Node& MakeNode(std::string_view key);
    const Value* FindValue(std::string_view key, std::string_view name) const;
    static int CountValues(const Node& node);

    Node root_;
};

} // namespace tarnwick
