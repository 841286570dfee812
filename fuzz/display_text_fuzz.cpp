// Any bytes to display text: the result is always valid UTF-8; a valid input is kept as it is,
// any other grows by its Latin-1 letters.
#include "core/text/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = tarnwick::DisplayUtf8(bytes);
    if (!tarnwick::IsValidUtf8(shown)) {
        std::abort();
    }
    if (tarnwick::IsValidUtf8(bytes) ? shown != bytes : shown.size() <= bytes.size()) {
        std::abort();
    }
    return 0;
}
