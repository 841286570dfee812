#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace tarnwick::cli {

// One line of standard input as a password, never from the command line where other users can
// read it. On a terminal the prompt goes to err and what is typed does not show. The line end
// (and a carriage return before it) is not part of the password.
std::string ReadPasswordLine(std::istream& in, std::ostream& err, bool interactive,
                             std::string_view prompt);

} // namespace tarnwick::cli
