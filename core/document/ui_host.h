#pragma once

#include <string>

namespace tarnwick {

class ProgressJob;

// How a message reads to the person: the window picks the box's icon from it, the terminal
// writes information to standard output and the rest to standard error.
enum class MessageKind { Information, Warning, Error };

// What the person chose when a list could not be saved: try again, go on without it (what
// changed since the last save is lost), or stop what was under way (the close).
enum class SaveFailureChoice { Retry, Discard, Cancel };

// The document's only way to reach a person. The window implements it with message boxes and a
// modal progress dialog, tarnwick-cli with the terminal, tests with a recorder. The document
// calls it on the interface thread only; messages that arise on a worker thread (the ETQW list
// server's "error" reply) are held and handed over there once the work has ended.
class UiHost {
public:
    virtual ~UiHost() = default;

    // Shows a text the person must read; an empty title means the program's name.
    virtual void ShowMessage(const std::string& text, const std::string& title,
                             MessageKind kind) = 0;
    // Asks a Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Says that a list could not be saved (the text names the file and the reason) and asks
    // what to do: Retry, Discard changes or Cancel.
    virtual SaveFailureChoice AskAfterFailedSave(const std::string& text) = 0;
    // A passing note where the person looks anyway (the window's status bar), not worth a box.
    virtual void ShowStatus(const std::string& text) = 0;
    // Shows the job's progress ("Queried %d of %d servers" while Total() is above 0, else the
    // job's initial text, with a bar of 0 to 1000 updated every 100 ms) and its Cancel, which
    // calls job.Cancel(). Accepts no other input meanwhile and returns only when the job has
    // ended.
    virtual void RunProgress(ProgressJob& job) = 0;
    // Opens the Configure Games dialog once the interface runs (posted, not shown at once).
    virtual void PostConfigureGames() = 0;
};

} // namespace tarnwick
