/*
 * Forwards to DisplayUtf8, so that callers here need only one header.
 */
#include "app/cli/display_text.h"

#include "core/text/utf8_text.h"

namespace tarnwick::cli {

std::string ToUtf8(std::string_view bytes) {
    return DisplayUtf8(bytes);
}

} // namespace tarnwick::cli
