#include "query_command.h"
#include "usage_error.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-cli query --game GAME [--json] ADDRESS...   (ADDRESS is host:port; - reads "
    "them from standard input)\n";

} // namespace

int main(int argc, char** argv) {
    using namespace tarnwick::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << kUsage;
        return args.empty() ? kExitUsage : 0;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "query") {
            return RunQuery(args, std::cin, std::cout, std::cerr);
        }
        throw UsageError("unknown command \"" + command + "\": use query");
    } catch (const UsageError& error) {
        std::cerr << "tarnwick-cli: " << error.what() << '\n';
        return kExitUsage;
    }
}
