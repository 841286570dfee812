#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick::cli {

// A command line that cannot be carried out; the message names the problem in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int kExitAllAnswered = 0;
constexpr int kExitSomeSilent = 1;
constexpr int kExitUsage = 2;

} // namespace tarnwick::cli
