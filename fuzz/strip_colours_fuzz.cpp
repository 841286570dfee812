// Any text through both colour rules; the result never grows, and the colour runs join to it.
#include "core/servers/strip_colours.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto rule : {tarnwick::ColourRule::Quake3, tarnwick::ColourRule::Doom3}) {
        const std::string plain = tarnwick::StripColours(text, rule);
        if (plain.size() > text.size()) {
            std::abort();
        }
        std::string joined;
        for (const tarnwick::ColouredText& run : tarnwick::SplitColours(text, rule)) {
            if (run.text.empty()) {
                std::abort();
            }
            joined += run.text;
        }
        if (joined != plain) {
            std::abort();
        }
    }
    return 0;
}
