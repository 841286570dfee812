// The main window's wait for a free slot: started by Connect on a full server, shown in the
// status bar with Cancel, and joined as Connect joins once a slot opens.
#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/watch/slot_wait.h"
#include "ui/host/qt_ui_host.h"
#include "ui/notify/desktop_notifier.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/window/main_frame.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tarnwick::ui {

namespace {

// How soon a slot that opened while other work ran is joined after that work ends.
constexpr int kJoinRetryMilliseconds = 250;

} // namespace

void CMainFrame::StartSlotWait(const GameServer& server) {
    const GameDefinition* game = document_.GetCurrentGame();
    if (game == nullptr) {
        return;
    }
    if (slotWaiter_ != nullptr) {
        // One wait at a time.
        const std::string question = "Tarnwick is waiting for a slot on " + slotWaiter_->Name() +
                                     ". Wait for a slot on " + WaitedServerName(server) +
                                     " instead?";
        if (!host_.AskYesNo(question) || closeRequested_ || slotWaiter_ == nullptr) {
            return;
        }
        EndSlotWait();
    }
    slotWaiter_ = std::make_unique<SlotWaiter>(*game, server);
    connect(slotWaiter_.get(), &SlotWaiter::StatusChanged, waitStatus_, &QLabel::setText);
    connect(slotWaiter_.get(), &SlotWaiter::SlotOpened, this, &CMainFrame::JoinWaitedServer);
    connect(slotWaiter_.get(), &SlotWaiter::FellSilent, this, [this] {
        const std::string name = slotWaiter_->Name();
        EndSlotWait();
        ShowPlainMessage(this, QMessageBox::Warning, ToDisplayText(SlotWaitSilenceMessage(name)));
    });
    waitStatus_->setText(slotWaiter_->StatusText());
    waitStatus_->show();
    waitCancel_->show();
}

void CMainFrame::EndSlotWait() {
    waitStatus_->hide();
    waitCancel_->hide();
    waitStatus_->clear();
    // It may be the one whose signal got us here.
    if (slotWaiter_ != nullptr) {
        slotWaiter_.release()->deleteLater();
    }
}

void CMainFrame::JoinWaitedServer() {
    if (slotWaiter_ == nullptr || closed_) {
        return;
    }
    // A refresh writes records on its own thread, and the list's records may not be read then.
    if (document_.IsBusy()) {
        QTimer::singleShot(kJoinRetryMilliseconds, this, &CMainFrame::JoinWaitedServer);
        return;
    }
    const GameDefinition* game = document_.GetCurrentGame();
    if (game != &slotWaiter_->Game()) {
        EndSlotWait();
        return;
    }
    // The listed record joins when there is one (its password, its place in recently played);
    // else the wait's own answer does.
    const GameServer* listed =
        game->GetMasterServer()->FindServer(slotWaiter_->Host(), slotWaiter_->Port());
    const GameServer& joined = listed != nullptr ? *listed : slotWaiter_->Latest();
    const QString name = ToDisplayText(slotWaiter_->Name());
    const bool started = document_.Connect(joined);
    EndSlotWait();
    if (started) {
        notifier_->Notify(QStringLiteral("Tarnwick: a slot opened on ") + name,
                          QStringLiteral("Joining ") + name);
        AfterConnect();
    }
}

} // namespace tarnwick::ui
