#pragma once

#include "core/text/terminal_text.h"

#include <string>
#include <string_view>

namespace tarnwick::cli {

// Wire texts are bytes: valid UTF-8 stays as it is, anything else reads as Latin-1.
std::string ToUtf8(std::string_view bytes);

// For a terminal, ToTerminalText and ToTerminalMessage (core/text/terminal_text.h).
using tarnwick::ToTerminalMessage;
using tarnwick::ToTerminalText;

} // namespace tarnwick::cli
