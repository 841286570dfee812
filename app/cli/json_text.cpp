#include "app/cli/json_text.h"

#include <cstdio>

namespace tarnwick::cli {

std::string JsonText(const nlohmann::ordered_json& value, int indent) {
    const std::string dumped = value.dump(indent);
    // Outside strings a JSON text holds only printable ASCII, so every DEL and every C1
    // character (C2 80 to C2 9F in valid UTF-8) is inside a string, where a \u escape means
    // the same character.
    std::string text;
    text.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const auto code = static_cast<unsigned char>(dumped[i]);
        unsigned escaped = 0;
        if (code == 0x7F) {
            escaped = code;
        } else if (code == 0xC2 && i + 1 < dumped.size() &&
                   static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
            escaped = static_cast<unsigned char>(dumped[++i]);
        }
        if (escaped == 0) {
            text.push_back(dumped[i]);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", escaped);
        text += escape;
    }
    return text;
}

} // namespace tarnwick::cli
