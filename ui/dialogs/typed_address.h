#pragma once

#include <string>
#include <string_view>

namespace tarnwick::ui {

// A server as typed into Add Server: a host, optionally followed by ":" and a port.
struct TypedAddress {
    std::string host; // the text before the first ":", blanks around it removed
    int port = 0;     // 0 when none is given or it has no digits: the game's default port
    bool portOutOfRange = false; // the port reads as a number outside 0 to 65535
};

// The part after the first ":" is the port, read like atoi: leading digits count, anything
// from the first non-digit on is ignored, and no digits read as 0. An IPv6 address is written
// whole, "2001:db8::7", or in brackets, "[2001:db8::7]:27960", and then the port is what
// follows "]:".
TypedAddress ReadTypedAddress(std::string_view text);

} // namespace tarnwick::ui
