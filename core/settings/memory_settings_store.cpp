/*
 * Keeps settings as a tree of nodes and serves reads and writes by walking it from the root along
 * the parts that SplitSettingsKey gives. Reads go through FindNode or FindValue and leave the tree
 * as it is, whereas writes go through MakeNode, which adds what is missing. Values keep the type
 * they were written with and are converted on reading.
 */
#include "core/settings/memory_settings_store.h"

namespace tarnwick {

// Gives null at the first missing part; a key without parts, such as "", yields the root. The
// pointer survives later insertions, because std::map does not move its nodes, but not deletion of
// the key or of a parent.
const MemorySettingsStore::Node* MemorySettingsStore::FindNode(std::string_view key) const {
    const Node* node = &root_;
    for (const std::string& part : SplitSettingsKey(key)) {
        auto child = node->children.find(part);
        if (child == node->children.end()) {
            return nullptr;
        }
        node = &child->second;
    }
    return node;
}

MemorySettingsStore::Node& MemorySettingsStore::MakeNode(std::string_view key) {
    Node* node = &root_;
    for (const std::string& part : SplitSettingsKey(key)) {
        // operator[] inserts an empty child where none exists, so lookups that must not add keys
        // use FindNode instead.
        node = &node->children[part];
    }
    return *node;
}

const MemorySettingsStore::Value* MemorySettingsStore::FindValue(std::string_view key,
                                                                 std::string_view name) const {
    const Node* node = FindNode(key);
    if (node == nullptr) {
        return nullptr;
    }
    auto value = node->values.find(name);
    return value == node->values.end() ? nullptr : &value->second;
}

std::optional<int> MemorySettingsStore::GetInt(std::string_view key, std::string_view name) const {
    const Value* value = FindValue(key, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const int* number = std::get_if<int>(value)) {
        return *number;
    }
    // The variant holds text here: "42" reads as 42, while "42x" gives nothing.
    return ParseSettingsInt(std::get<std::string>(*value));
}

std::optional<std::string> MemorySettingsStore::GetString(std::string_view key,
                                                          std::string_view name) const {
    const Value* value = FindValue(key, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const int* number = std::get_if<int>(value)) {
        return std::to_string(*number);
    }
    return std::get<std::string>(*value);
}

void MemorySettingsStore::WriteInt(std::string_view key, std::string_view name, int value) {
    // Replaces an earlier value of this name whatever its type, so an integer can take the place
    // of a string.
    MakeNode(key).values.insert_or_assign(std::string(name), value);
}

void MemorySettingsStore::WriteString(std::string_view key, std::string_view name,
                                      std::string_view value) {
    MakeNode(key).values.insert_or_assign(std::string(name), std::string(value));
}

std::vector<std::string> MemorySettingsStore::ValueNames(std::string_view key) const {
    std::vector<std::string> names;
    if (const Node* node = FindNode(key)) {
        for (const auto& entry : node->values) {
            names.push_back(entry.first);
        }
    }
    return names;
}

std::vector<std::string> MemorySettingsStore::SubKeys(std::string_view key) const {
    std::vector<std::string> names;
    if (const Node* node = FindNode(key)) {
        for (const auto& entry : node->children) {
            names.push_back(entry.first);
        }
    }
    return names;
}

void MemorySettingsStore::RemoveValue(std::string_view key, std::string_view name) {
    // MakeNode would create a missing key, which SubKeys would then list; after this check it only
    // finds the existing node, in a form that can be changed.
    if (FindNode(key) == nullptr) {
        return;
    }
    Node& node = MakeNode(key);
    if (const auto value = node.values.find(name); value != node.values.end()) {
        node.values.erase(value);
    }
}

void MemorySettingsStore::DeleteKey(std::string_view key) {
    std::vector<std::string> parts = SplitSettingsKey(key);
    // The root has no parent to be erased from, so it is replaced by an empty node, which clears
    // the whole store.
    if (parts.empty()) {
        root_ = Node{};
        return;
    }
    Node* parent = &root_;
    // Stops one part short to reach the parent: for "Settings\Games\X" it ends at "Games", whose
    // child "X" is then erased with its subtree.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto child = parent->children.find(parts[i]);
        if (child == parent->children.end()) {
            return;
        }
        parent = &child->second;
    }
    parent->children.erase(parts.back());
}

int MemorySettingsStore::CountValues() const {
    return CountValues(root_);
}

int MemorySettingsStore::CountValues(const Node& node) {
    int count = static_cast<int>(node.values.size());
    for (const auto& child : node.children) {
        count += CountValues(child.second);
    }
    return count;
}

} // namespace tarnwick
