/*
 * Polls one game server on a timer and reports when a slot opens or the server stops answering.
 * Each tick refreshes the status text and, when a query is due, hands a fresh record to a pool
 * thread. The result is posted back to the application's thread, where it updates the wait and
 * replaces the latest record. A shared link carries the waiter's address across and is read and
 * cleared there, not on the worker.
 */
#include "ui/window/slot_waiter.h"

#include "core/games/game_definition.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "ui/text/display_text.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace tarnwick::ui {

namespace {

// The status line's clock moves and due queries go out on this beat.
constexpr int kTickMilliseconds = 250;

// A record of the same class for the same server, with what it said last.
std::shared_ptr<GameServer> CopyOf(GameId game, const GameServer& server) {
    std::shared_ptr<GameServer> copy = CreateServer(game, server.GetHost(), server.GetPort());
    if (copy != nullptr) {
        copy->info = server.info;
        copy->players = server.players;
        copy->bots = server.bots;
        copy->ping = server.ping;
        copy->password = server.password;
    }
    return copy;
}

} // namespace

SlotWaiter::SlotWaiter(const GameDefinition& game, const GameServer& server, QObject* parent)
    : QObject(parent), game_(game), gameId_(game.GetGameId()), host_(server.GetHost()),
      port_(server.GetPort()), name_(WaitedServerName(server)),
      latest_(CopyOf(game.GetGameId(), server)), wait_(SlotWait::Clock::now()),
      link_(std::make_shared<Link>(Link{this})) {
    ticker_.setInterval(kTickMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, &SlotWaiter::Tick);
    ticker_.start();
    // The zero delay runs the first tick from the event loop, after the creator has had a chance
    // to connect the signals; the interval alone would hold it back by 250 ms.
    QTimer::singleShot(0, this, &SlotWaiter::Tick);
}

SlotWaiter::~SlotWaiter() {
    // A result still on its way holds the link too, so it finds null here instead of a dangling
    // pointer.
    link_->waiter = nullptr;
}

QString SlotWaiter::StatusText() const {
    return ToDisplayText(SlotWaitStatus(name_, wait_.Elapsed(SlotWait::Clock::now())));
}

void SlotWaiter::Tick() {
    if (wait_.GetState() != SlotWait::State::Waiting) {
        return;
    }
    emit StatusChanged(StatusText());
    if (wait_.QueryDue(SlotWait::Clock::now())) {
        SendQuery();
    }
}

void SlotWaiter::SendQuery() {
    // Each query asks with a fresh record, which only the worker touches until it hands it back.
    std::shared_ptr<GameServer> asked = CreateServer(gameId_, host_, port_);
    // Returning before QuerySent leaves the wait unchanged, as nothing went out.
    if (asked == nullptr) {
        return;
    }
    wait_.QuerySent(SlotWait::Clock::now());
    // The task captures the record and the link, not this, because the waiter may be destroyed
    // while Query is still running.
    QThreadPool::globalInstance()->start([asked, link = link_] {
        const bool answered = asked->Query();
        // Posted to the application object, since the waiter may already be gone; the null check
        // then runs on the thread that destroys waiters and cannot race with the destructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asked, link, answered] {
                if (link->waiter != nullptr) {
                    link->waiter->OnQueryEnded(asked, answered);
                }
            },
            Qt::QueuedConnection);
    });
}

void SlotWaiter::OnQueryEnded(const std::shared_ptr<GameServer>& asked, bool answered) {
    // No answer is passed as nullopt, which keeps silence apart from a server that answered but is
    // full.
    const SlotWait::State state =
        wait_.QueryEnded(SlotWait::Clock::now(),
                         answered ? std::optional(HasFreeSlot(*asked, game_)) : std::nullopt);
    if (answered) {
        // The asked record was made from game, host and port alone, so the password must be
        // carried over before it replaces the old one.
        asked->password = latest_ != nullptr ? latest_->password : std::string();
        latest_ = asked;
        name_ = WaitedServerName(*asked);
        emit StatusChanged(StatusText());
    }
    if (state == SlotWait::State::SlotOpen) {
        ticker_.stop();
        emit SlotOpened();
    } else if (state == SlotWait::State::Silent) {
        ticker_.stop();
        emit FellSilent();
    }
}

} // namespace tarnwick::ui
