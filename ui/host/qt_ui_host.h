#pragma once

#include "core/document/ui_host.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <iosfwd>

class QWidget;

namespace tarnwick::ui {

class CProgressDlg;

// The document's way to a person in the window: message boxes (their icon by the message's
// kind, titled "Tarnwick" unless the message names a title), the Yes/No question, the modal
// "Please wait..." window over a nested event loop (the windows keep painting but take no other
// input until the work ends), and Configure Games posted to run once the event loop is free.
// Every box and window opens over the active modal window, else over the main window.
// Unattended (a close that a signal asked for), nothing waits on a person: what a box would show
// goes to standard error as "tarnwick: " lines, a question is answered No, and a failed save is
// discarded.
class QtUiHost : public QObject, public UiHost {
    Q_OBJECT
public:
    explicit QtUiHost(QObject* parent = nullptr);

    // The window dialogs open over when no modal window is active (may be null).
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // What the posted Configure Games command runs.
    void SetConfigureGamesCommand(std::function<void()> command) {
        configureGames_ = std::move(command);
    }

    // From now on nothing waits on a person; a box open now gives way when it closes.
    void SetUnattended() { unattended_ = true; }
    bool IsUnattended() const { return unattended_; }
    // Where unattended messages go (standard error unless a test says otherwise).
    void SetUnattendedOutput(std::ostream& output) { unattendedOutput_ = &output; }

    void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
    // "Retry", "Discard changes" and "Cancel" under the text (Retry the default, Escape Cancel).
    SaveFailureChoice AskAfterFailedSave(const std::string& text) override;
    // In the main window's status bar, until the next prompt replaces it.
    void ShowStatus(const std::string& text) override;
    void RunProgress(ProgressJob& job) override;
    void PostConfigureGames() override;

    // The progress window while work runs, else null.
    CProgressDlg* RunningProgress() const { return progress_; }
    // The job while work runs, else null.
    ProgressJob* RunningJob() const { return job_; }

signals:
    // The progress window is open (for those who follow the work, such as tests).
    void ProgressShown(CProgressDlg* dialog);

private:
    QWidget* DialogParent() const;
    void WriteUnattended(const std::string& text);

    QPointer<QWidget> mainWindow_;
    std::function<void()> configureGames_;
    CProgressDlg* progress_ = nullptr;
    ProgressJob* job_ = nullptr;
    unsigned serial_ = 0;
    bool unattended_ = false;
    std::ostream* unattendedOutput_;
};

} // namespace tarnwick::ui
