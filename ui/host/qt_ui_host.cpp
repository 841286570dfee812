/*
 * Shows messages, questions and progress on screen or, when unattended, writes messages and
 * questions to a stream and answers without waiting. Questions test the mode before the box opens
 * and again after it closes, since it can change while the box runs its event loop. RunProgress
 * blocks in the dialog's loop while the job reports its end from its own thread through a queued
 * call; progress_ and serial_ tie that call to the right dialog.
 */
#include "ui/host/qt_ui_host.h"

#include "core/document/progress_job.h"
#include "core/text/terminal_text.h"
#include "ui/host/progress_dialog.h"
#include "ui/text/display_text.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <iostream>

namespace tarnwick::ui {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the three kinds. Having no default case lets a compiler warn
    // when a kind is added.
    return QMessageBox::NoIcon;
}

// A box that shows its text literally, whatever it holds.
void SetPlainText(QMessageBox& box, const std::string& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(ToDisplayText(text));
}

} // namespace

QtUiHost::QtUiHost(QObject* parent) : QObject(parent), unattendedOutput_(&std::cerr) {}

void QtUiHost::WriteUnattended(const std::string& text) {
    *unattendedOutput_ << PrefixedTerminalLines("tarnwick: ", text) << std::flush;
}

// An open modal window comes first, so a new box appears above it and not behind it. Without one,
// the main window serves, and it may be null.
QWidget* QtUiHost::DialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return mainWindow_;
}

void QtUiHost::ShowMessage(const std::string& text, const std::string& title, MessageKind kind) {
    if (unattended_) {
        WriteUnattended(title.empty() ? text : title + ": " + text);
        return;
    }
    QMessageBox box(IconOf(kind), title.empty() ? QStringLiteral("Tarnwick") : ToDisplayText(title),
                    QString(), QMessageBox::Ok, DialogParent());
    SetPlainText(box, text);
    box.exec();
}

bool QtUiHost::AskYesNo(const std::string& text) {
    if (unattended_) {
        WriteUnattended(text + " No");
        return false;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tarnwick"), QString(),
                    QMessageBox::Yes | QMessageBox::No, DialogParent());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    SetPlainText(box, text);
    // If the mode became unattended while the box was open, the answer is No, whichever button
    // exec reports.
    return box.exec() == QMessageBox::Yes && !unattended_;
}

// Both unattended cases end in the last two lines: no box was shown, or the mode changed while it
// was open. Either way the answer is Discard.
SaveFailureChoice QtUiHost::AskAfterFailedSave(const std::string& text) {
    if (!unattended_) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarnwick"), QString(),
                        QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel,
                        DialogParent());
        // Only the caption changes; exec still reports the button as QMessageBox::Discard.
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard changes"));
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
        SetPlainText(box, text);
        const int chosen = box.exec();
        // A signal that came while the box was open closes it; the close goes on unattended.
        if (!unattended_) {
            return chosen == QMessageBox::Retry     ? SaveFailureChoice::Retry
                   : chosen == QMessageBox::Discard ? SaveFailureChoice::Discard
                                                    : SaveFailureChoice::Cancel;
        }
    }
    WriteUnattended(text);
    return SaveFailureChoice::Discard;
}

// Without a main window, or with one that is not a QMainWindow, the text is dropped.
void QtUiHost::ShowStatus(const std::string& text) {
    if (auto* window = qobject_cast<QMainWindow*>(mainWindow_.data())) {
        window->statusBar()->showMessage(ToDisplayText(text));
    }
}

void QtUiHost::RunProgress(ProgressJob& job) {
    CProgressDlg dialog(job, DialogParent());
    // A queued end can arrive after its dialog has gone and another has opened. The first job's
    // callback carries 1; if serial_ is 2 by then, it leaves the second dialog alone.
    const unsigned serial = ++serial_;
    progress_ = &dialog;
    job_ = &job;
    // The end is announced on the job's thread; the dialog is closed on this one, and only if it
    // is still the one shown for this job.
    job.OnFinished([this, serial] {
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (progress_ != nullptr && serial == serial_) {
                    progress_->Finish();
                }
            },
            Qt::QueuedConnection);
    });
    QWidget* busy = mainWindow_;
    if (busy != nullptr) {
        busy->setCursor(Qt::BusyCursor);
    }
    emit ProgressShown(&dialog);
    dialog.exec();
    if (busy != nullptr) {
        busy->unsetCursor();
    }
    // The dialog is a local object, so the pointer must not outlive this call; a late end then
    // finds null and does nothing.
    progress_ = nullptr;
    job_ = nullptr;
}

// Queued, so the handler runs from the event loop after the caller has returned. Whether one is
// set is tested at that moment, not when the call is posted.
void QtUiHost::PostConfigureGames() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (configureGames_) {
                configureGames_();
            }
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick::ui
