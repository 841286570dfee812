#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameDefinition;
class GameServer;

// How a game is started to join a server, worked out without starting anything.
struct LaunchPlan {
    std::string program;          // the file that is run: the install directory and executable
    std::string workingDirectory; // the install directory
    // The argument vector; arguments[0] is the executable name as configured. Each word of the
    // join tokens is one argument and an empty token gives none.
    std::vector<std::string> arguments;
    // The same as one line: "exe mod password connect host:port params", empty tokens keeping
    // their spaces. Shown to the user and passed whole where the system takes one line.
    std::string commandLine;
    bool firstProcessorOnly = false; // bind the game to one processor ("ForceNoSMP")
};

struct LaunchPlanResult {
    std::optional<LaunchPlan> plan;
    std::string refusal; // why there is no plan, for the user
};

// The plan for joining the server with the game's installation for the server's version.
// Server text reaches the game's command line only when the game cannot take it for console
// commands: the engines join their arguments and split them again at "+" and line ends (and
// run ";"-separated commands), so a mod must be a plain folder name, the host a plain host
// name or address and the stored password free of "+", ";", quotes and control characters.
// Otherwise there is no plan, and the refusal says why.
LaunchPlanResult BuildLaunchPlan(const GameDefinition& game, const GameServer& server);

// "Failed to launch %s\nCheck the game configuration settings."
std::string LaunchFailedMessage(std::string_view program);

// Letters, digits, "_", "-" and "."; not empty, not "." and without "..".
bool IsPlainModName(std::string_view mod);
// Letters, digits, "_", "-" and ".", beginning with a letter or digit.
bool IsPlainHost(std::string_view host);
bool IsSafePassword(std::string_view password);
// The executable in the directory; an absolute executable stands alone.
std::string ProgramPath(std::string_view directory, std::string_view executable);

} // namespace tarnwick
