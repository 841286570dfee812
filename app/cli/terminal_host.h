#pragma once

#include "core/document/ui_host.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

// The document's host for a terminal: information on standard output, warnings and errors as
// "tarnwick-cli: " lines on standard error (outside text made safe for the terminal), questions
// answered on the terminal, and progress as one line on standard error when that is a terminal.
// Ctrl-C while work runs cancels it like the progress window's Cancel.
class TerminalHost : public UiHost {
public:
    // interactive: questions may be asked on in/err; showProgress: err is a terminal.
    TerminalHost(std::istream& in, std::ostream& out, std::ostream& err, bool interactive,
                 bool showProgress);

    // The answer given to every question without asking (the --yes option).
    void AnswerWithoutAsking(std::optional<bool> answer) { answer_ = answer; }
    // Polled while work runs; true cancels the work (default: Ctrl-C was pressed).
    void SetCancelRequest(std::function<bool()> requested) {
        cancelRequested_ = std::move(requested);
    }

    // Information (a success such as "Successfully imported 3 servers") waits until the work is
    // saved: held from now on until ReleaseHeld prints it or DropHeld forgets it.
    void HoldInformation() { holding_ = true; }
    void ReleaseHeld();
    void DropHeld();

    void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
    // Says so on standard error and goes on without the list: no one is there to retry.
    SaveFailureChoice AskAfterFailedSave(const std::string& text) override;
    // A "tarnwick-cli: " line on standard error.
    void ShowStatus(const std::string& text) override;
    void RunProgress(ProgressJob& job) override;
    // A terminal run never posts it; there is no dialog to open.
    void PostConfigureGames() override {}

private:
    void PrintLines(std::ostream& stream, const std::string& prefix, const std::string& text);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool interactive_;
    bool showProgress_;
    std::optional<bool> answer_;
    bool holding_ = false;
    std::vector<std::string> held_;
    std::function<bool()> cancelRequested_;
};

} // namespace tarnwick::cli
