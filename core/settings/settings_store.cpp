/*
 * Joins and splits backslash key paths and parses integers held as text.
 */
#include "core/settings/settings_store.h"

#include <charconv>

namespace tarnwick {

std::string SettingsKey(std::string_view parent, std::string_view child) {
    // An empty part adds no backslash, so joining a child to the root "" gives just the child.
    if (parent.empty()) {
        return std::string(child);
    }
    if (child.empty()) {
        return std::string(parent);
    }
    std::string key(parent);
    key += '\\';
    key += child;
    return key;
}

std::vector<std::string> SplitSettingsKey(std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos) {
            end = key.size();
        }
        // Drops empty parts, so doubled or outer backslashes do no harm and "" gives no parts at
        // all.
        if (end > start) {
            parts.emplace_back(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::optional<int> ParseSettingsInt(std::string_view text) {
    // std::from_chars takes a minus but no plus, so the plus is removed first; without the inner
    // check "+-5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace tarnwick
