#pragma once

#include "app/cli/terminal_host.h"
#include "core/document/server_browser_doc.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {
class CountryLookup;
class PasswordStore;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::cli {

// What main hands to the commands that work through the document.
struct CliServices {
    SettingsStore& settings;
    PasswordStore& passwords;
    CountryLookup& countries;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive = false;  // standard input is a terminal
    bool showProgress = false; // standard error is a terminal
};

// A command that cannot be carried out for a reason outside the command line (exit status 1).
class CommandFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a command's arguments one by one.
class ArgReader {
public:
    explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
    bool Done() const { return next_ == args_.size(); }
    const std::string& Next() { return args_[next_++]; }
    // The value after the option just read; throws UsageError naming what it needs.
    const std::string& Value(const std::string& option, const char* needs);

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
};

// The options of every command on one game.
struct GameOptions {
    std::optional<GameId> game;
    std::optional<std::string> dataFolder;
    bool json = false;
};

// Takes --game, --data-dir and, when allowed, --json; false for any other argument.
bool TakeGameOption(const std::string& arg, ArgReader& reader, GameOptions& options,
                    bool allowJson);
// Reads a command's arguments: the game options, then the command's own options (take returns
// true when it took the option, reading any value from the reader), and returns the other
// words in order. An unknown option ("--" and more) is a UsageError.
std::vector<std::string>
ReadArguments(const std::vector<std::string>& args, GameOptions& options, bool allowJson,
              const std::function<bool(const std::string&, ArgReader&)>& take = {});
// The game, or a UsageError naming the command.
GameId RequireGame(const GameOptions& options, const char* command);

// What a command does with the game's list.
enum class ListUse {
    Read,   // shows it: a list file that could not be read fails the command
    Change, // changes and saves it: a list file that may not be replaced fails it at once
};

// The document of one terminal command: the game made current for this run (installed or not;
// "IsInstalled" and "CurrentGame" stay as they are), its settings and list file loaded from
// the same settings and data folder as the window's, and no setting written. A command that
// queries servers makes an InterruptCatcher first, so that Ctrl-C cancels like Cancel.
class DocumentRun {
public:
    // Throws CommandFailure when the data folder cannot be made, the game does not exist in
    // this run ("Quake3Supported" or "ETQWSupported" off), or the list file is of no use (use).
    // For a change, what the document reports as information (a success) is printed only once
    // the list is saved.
    DocumentRun(CliServices& services, GameId game, const std::optional<std::string>& dataFolder,
                std::vector<std::pair<GameId, MasterEndpoint>> endpoints = {},
                ListUse use = ListUse::Change);

    CServerBrowserDoc& Document() { return *document_; }
    TerminalHost& Host() { return host_; }
    MasterServer& Master() { return *document_->GetCurrentGame()->GetMasterServer(); }
    // Writes the game's list file, then prints what waited for it; throws CommandFailure (with
    // the file and the system's reason, and nothing of what waited) when it cannot.
    void SaveList();
    // The listed server at "host:port"; throws UsageError for a malformed address and
    // CommandFailure when the game's list does not hold it.
    GameServer& ListedServer(const std::string& address);

private:
    TerminalHost host_;
    std::filesystem::path folder_;
    std::unique_ptr<CServerBrowserDoc> document_;
};

} // namespace tarnwick::cli
