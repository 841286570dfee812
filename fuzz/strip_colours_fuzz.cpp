// Any text through both colour rules; the result never grows.
#include "core/servers/strip_colours.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto rule : {tarnwick::ColourRule::Quake3, tarnwick::ColourRule::Doom3}) {
        if (tarnwick::StripColours(text, rule).size() > text.size()) {
            std::abort();
        }
    }
    return 0;
}
