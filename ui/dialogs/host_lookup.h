#pragma once

#include <QFuture>
#include <optional>
#include <string>

namespace tarnwick::ui {

// Looks a host up on a thread of its own, so that the window keeps painting while the
// resolver waits for the network. The result is the first IPv4 address in dotted form, or
// nothing when the host has none; an address text resolves to itself.
QFuture<std::optional<std::string>> LookUpIPv4(std::string host);

} // namespace tarnwick::ui
