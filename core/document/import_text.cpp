#include "core/document/import_text.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {
namespace {

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && IsBlankOrControl(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsBlankOrControl(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool IsPort(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port >= 1 && port <= 65535;
}

bool IsWellFormed(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view host = line.substr(0, colon);
    constexpr std::size_t kLongestName = 253; // what DNS can carry
    return !host.empty() && host.size() <= kLongestName &&
           std::all_of(host.begin(), host.end(), IsHostCharacter) && IsPort(line.substr(colon + 1));
}

} // namespace

std::string WellFormedAddressLines(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        if (IsWellFormed(line)) {
            kept.append(line).push_back('\n');
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return kept;
}

} // namespace tarnwick
