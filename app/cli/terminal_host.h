#pragma once

#include "core/document/ui_host.h"

#include <functional>
#include <iosfwd>
#include <optional>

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

    void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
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
    std::function<bool()> cancelRequested_;
};

} // namespace tarnwick::cli
