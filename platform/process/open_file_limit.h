#pragma once

#include <cstdint>

namespace tarnwick {

// Raises this process's soft limit of open files to its hard limit, since a fast refresh keeps
// up to 1,000 sockets open and many desktops start programs with a soft limit of 1,024.
// Returns the soft limit now in force (0 when it cannot be read).
std::uint64_t RaiseOpenFileLimit();

} // namespace tarnwick
