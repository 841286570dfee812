#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick::cli {

// tarnwick-cli query --game GAME [--json] ADDRESS... ; returns the exit status.
int RunQuery(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

} // namespace tarnwick::cli
