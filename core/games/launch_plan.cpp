/*
 * Works out the command that joins a server, or the reason for not joining it. BuildLaunchPlan
 * checks the mod, the password, the address and the additional parameters in that order, and the
 * first one that fails ends the work with a refusal. After the checks it describes the same launch
 * twice, as one command line and as a list of arguments, so a change to one form usually needs the
 * same change in the other. The small character tests decide which texts may go into either form.
 */
#include "core/games/launch_plan.h"

#include "core/games/command_words.h"
#include "core/games/game_definition.h"
#include "core/servers/game_server.h"
#include "core/transport/address_text.h"

namespace tarnwick {

namespace {

// Plain comparisons do not depend on the locale, and bytes above 0x7F fail whether char is signed
// or not.
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsPlainNameChar(char c) {
    return IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.';
}

// Server text quoted in a message, cut so a hostile server cannot flood the message box.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 64;
    std::string quoted = "\"";
    quoted += text.substr(0, kShown);
    // A text of 64 characters is shown whole; one of 65 loses its last character and gains the
    // dots.
    if (text.size() > kShown) {
        quoted += "...";
    }
    quoted += '"';
    return quoted;
}

// Splits at spaces and drops empty pieces: "a  b" gives "a" and "b", because the second space is
// found with end equal to start.
void AppendWords(std::vector<std::string>& arguments, std::string_view token) {
    std::size_t start = 0;
    while (start < token.size()) {
        std::size_t end = token.find(' ', start);
        if (end == std::string_view::npos) {
            end = token.size();
        }
        if (end > start) {
            arguments.emplace_back(token.substr(start, end - start));
        }
        start = end + 1;
    }
}

} // namespace

bool IsPlainModName(std::string_view mod) {
    // ".." is refused anywhere in the name, so "a..b" fails as well. Slashes fail the character
    // test below, which keeps the name to a single folder.
    if (mod.empty() || mod == "." || mod.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : mod) {
        if (!IsPlainNameChar(c)) {
            return false;
        }
    }
    return true;
}

bool IsPlainHost(std::string_view host) {
    // The first character is stricter than the rest, so a host cannot begin with "-" and look like
    // an option. An IPv6 address fails here because of its colons; BuildLaunchPlan tests for that
    // form separately.
    if (host.empty() || !IsAsciiAlnum(host.front())) {
        return false;
    }
    for (char c : host) {
        if (!IsPlainNameChar(c)) {
            return false;
        }
    }
    return true;
}

bool IsSafePassword(std::string_view password) {
    for (char c : password) {
        // Where char is signed, a byte such as 0xE9 is negative and would count as below 0x20. The
        // cast lets such letters through. An empty password passes too.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '+' || c == ';' || c == '"') {
            return false;
        }
    }
    return true;
}

std::string ProgramPath(std::string_view directory, std::string_view executable) {
#ifdef _WIN32
    std::string path(directory);
    path += '\\';
    path += executable;
    return path;
#else
    // With no directory the executable is returned as configured and may be relative. Otherwise
    // exactly one slash is ensured at the join: "/opt/game" and "/opt/game/" give the same path.
    if (directory.empty() || (!executable.empty() && executable.front() == '/')) {
        return std::string(executable);
    }
    std::string path(directory);
    if (path.back() != '/') {
        path += '/';
    }
    path += executable;
    return path;
#endif
}

std::string LaunchFailedMessage(std::string_view program) {
    std::string message = "Failed to launch ";
    message += program;
    message += "\nCheck the game configuration settings.";
    return message;
}

// The plan is set only at the end, so the result holds either a plan or a refusal, not both.
LaunchPlanResult BuildLaunchPlan(const GameDefinition& game, const GameServer& server) {
    LaunchPlanResult result;

    // The mod: none when the server runs the game's own.
    const std::string defaultMod = server.GetDefaultMod();
    // A server that does not name a mod counts as running the default one, which gives no token.
    const std::string mod = server.info.Get(game.GetModKey(), defaultMod);
    std::string modToken;
    if (!EqualsIgnoreCase(mod, defaultMod)) {
        modToken = "+set fs_game " + mod;
        // An empty mod means the game's own folder: the token then sets nothing.
        if (!mod.empty() && !IsPlainModName(mod)) {
            result.refusal = "The server's mod " + Quoted(mod) +
                             " is not a plain folder name, so Tarnwick will not pass it to the "
                             "game.\nNothing was started.";
            return result;
        }
    }

    std::string passwordToken;
    if (!server.password.empty()) {
        if (!IsSafePassword(server.password)) {
            result.refusal = "The password stored for this server contains \"+\", \";\", a "
                             "quote or a line end, which the game would take as console "
                             "commands.\nChange the password and connect again. Nothing was "
                             "started.";
            return result;
        }
        passwordToken = "+set password \"" + server.password + "\"";
    }

    if (!IsPlainHost(server.GetHost()) && !IsIPv6Address(server.GetHost())) {
        result.refusal = "The server address " + Quoted(server.GetHost()) +
                         " is not a plain host name and port, so Tarnwick will not pass it to "
                         "the game.\nNothing was started.";
        return result;
    }
    const std::string address = server.GetAddressKey();

    // The version is the server's "protocol" text; when that has no entry, For falls back to the
    // default installation.
    const Installation installation = game.GetInstallations().For(server.info.Get("protocol", ""));
    // These words come from the game's settings rather than from the server, so they are split but
    // not held to the character rules above.
    std::optional<std::vector<std::string>> parameters = SplitCommandWords(installation.parameters);
    if (!parameters) {
        result.refusal = "The additional parameters of " + game.GetName() +
                         " have a quote that is not closed.\nCheck the game configuration "
                         "settings.";
        return result;
    }

    LaunchPlan plan;
    plan.program = ProgramPath(installation.directory, installation.executable);
    plan.workingDirectory = installation.directory;
    plan.firstProcessorOnly = game.IsForceNoSMP();
    const std::string_view connectToken = game.GetConnectToken();
    // Empty tokens still leave their separators: with neither mod nor password, three spaces stand
    // between the executable and the connect token.
    plan.commandLine = installation.executable + " " + modToken + " " + passwordToken + " " +
                       std::string(connectToken) + " " + address + " " + installation.parameters;

    plan.arguments.push_back(installation.executable);
    // An empty mod that differs from the default leaves "+set fs_game " in the command line but
    // adds no arguments here.
    if (!modToken.empty() && !mod.empty()) {
        plan.arguments.insert(plan.arguments.end(), {"+set", "fs_game", mod});
    }
    if (!passwordToken.empty()) {
        // The password is an argument of its own, so it goes in without the quotes that
        // passwordToken needs in the single line.
        plan.arguments.insert(plan.arguments.end(), {"+set", "password", server.password});
    }
    AppendWords(plan.arguments, connectToken);
    plan.arguments.push_back(address);
    // The parameters come last, after the address, as in commandLine.
    for (std::string& word : *parameters) {
        plan.arguments.push_back(std::move(word));
    }
    result.plan = std::move(plan);
    return result;
}

} // namespace tarnwick
