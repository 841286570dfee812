/*
 * Connects the document's messages, questions and progress to the terminal's streams. Information
 * goes to the output stream, or into a held list until the caller releases or drops it; everything
 * else goes to the error stream, so the output stays usable by a script. Questions are settled by
 * a preset answer, by a plain no, or by reading a line, in that order.
 */
#include "app/cli/terminal_host.h"

#include "app/cli/display_text.h"
#include "app/cli/interrupt.h"
#include "core/document/progress_job.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace tarnwick::cli {

TerminalHost::TerminalHost(std::istream& in, std::ostream& out, std::ostream& err, bool interactive,
                           bool showProgress)
    : in_(in), out_(out), err_(err), interactive_(interactive), showProgress_(showProgress),
      cancelRequested_(&InterruptCatcher::Caught) {}

void TerminalHost::PrintLines(std::ostream& stream, const std::string& prefix,
                              const std::string& text) {
    stream << PrefixedTerminalLines(prefix, text);
}

void TerminalHost::ShowMessage(const std::string& text, const std::string& title,
                               MessageKind kind) {
    // Holding applies to information alone: warnings and errors are printed at once, even ahead of
    // older held texts.
    if (kind == MessageKind::Information && holding_) {
        held_.push_back(text);
        return;
    }
    if (kind == MessageKind::Information) {
        PrintLines(out_, "", text);
        return;
    }
    PrintLines(err_, "tarnwick-cli: ", title.empty() ? text : title + ": " + text);
}

void TerminalHost::ReleaseHeld() {
    holding_ = false;
    for (const std::string& text : held_) {
        PrintLines(out_, "", text);
    }
    held_.clear();
}

void TerminalHost::DropHeld() {
    holding_ = false;
    held_.clear();
}

SaveFailureChoice TerminalHost::AskAfterFailedSave(const std::string& text) {
    PrintLines(err_, "tarnwick-cli: ", text);
    return SaveFailureChoice::Discard;
}

void TerminalHost::ShowStatus(const std::string& text) {
    PrintLines(err_, "tarnwick-cli: ", text);
}

bool TerminalHost::AskYesNo(const std::string& text) {
    if (answer_) {
        err_ << "tarnwick-cli: " << ToTerminalText(text) << ' ' << (*answer_ ? "yes" : "no")
             << '\n';
        return *answer_;
    }
    if (!interactive_) {
        err_ << "tarnwick-cli: " << ToTerminalText(text)
             << " no (no terminal to answer on; --yes answers yes)\n";
        return false;
    }
    err_ << ToTerminalText(text) << " [y/N] " << std::flush;
    const InterruptCatcher::Ordinary ordinary;
    std::string line;
    std::getline(in_, line);
    // The first character decides: "yes" and "Y" agree, while " y" does not. An empty line or the
    // end of the input leaves the text empty and means no.
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

void TerminalHost::RunProgress(ProgressJob& job) {
    const InterruptCatcher::Listening listening;
    bool shown = false;
    while (true) {
        // An empty function never cancels. Once the job is cancelled it is not asked again, but
        // the loop goes on until the job has ended.
        if (cancelRequested_ && cancelRequested_() && !job.IsCancelled()) {
            job.Cancel();
        }
        // Waits before drawing, so a job that ends within the first 100 ms shows no progress line.
        if (job.WaitFor(std::chrono::milliseconds(100))) {
            break;
        }
        if (!showProgress_) {
            continue;
        }
        char line[96];
        if (job.Total() > 0) {
            std::snprintf(line, sizeof line, "Queried %d of %d servers", job.Queried(),
                          job.Total());
        } else {
            // The text is passed as an argument, so a percent sign in it is not read as a format;
            // snprintf cuts it to 95 bytes.
            std::snprintf(line, sizeof line, "%s", job.InitialText().c_str());
        }
        err_ << '\r' << line << (job.IsCancelled() ? " (cancelling)" : "") << "\x1b[K"
             << std::flush;
        shown = true;
    }
    if (shown) {
        err_ << "\r\x1b[K" << std::flush;
    }
}

} // namespace tarnwick::cli
