#pragma once

#include "core/base/game_id.h"
#include "core/players/buddy_alerts.h"
#include "core/watch/watch_alerts.h"
#include "core/watch/watch_list.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tarnwick {
class CServerBrowserDoc;
class GameDefinition;
class GameServer;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::ui {

// Keeps watch on the watched servers of every installed game while the window runs (also hidden
// in the tray): every "Settings\WatchInterval" seconds a round queries them on a worker thread,
// each on a record of its own made for the round, and hands the finished records back to the
// interface thread, which writes each answer into the listed record and says which conditions
// rose (WatchAlerts: once per rise, flapping quiet for ten minutes). While buddy alerts are on,
// a round also asks the listed servers where a refresh last saw a buddy, and every answer it
// has then counts for the buddies' arrivals (BuddyAlerts' rule and memory, shared with the
// window's refreshes and the terminal). No round starts while the document is busy (a
// person's refresh) or a modal window is open; it waits for them to end.
// Also keeps the watches themselves, read from the settings once per game and written through.
class ServerWatcher : public QObject {
    Q_OBJECT
public:
    // How long a round that may not start waits before it looks again.
    static constexpr int kRetryMilliseconds = 1000;

    // Reads the interval; rounds begin with Start.
    ServerWatcher(CServerBrowserDoc& document, SettingsStore& settings, QObject* parent = nullptr);
    ~ServerWatcher() override;
    ServerWatcher(const ServerWatcher&) = delete;
    ServerWatcher& operator=(const ServerWatcher&) = delete;

    // The first round at once, then one every interval.
    void Start();
    // No more rounds; one that is out is dropped when it ends.
    void Stop();
    // Seconds between rounds: 0 stops watching, 1 to 9 become 10. Stored, and the next round is
    // an interval from now (at once when watching starts again).
    void SetInterval(int seconds);
    int Interval() const { return interval_; }
    bool IsRoundOut() const { return roundOut_ != nullptr; }
    // A round now, as the timer starts one (it waits while the document is busy or a modal
    // window is open; none while one is out or watching is stopped).
    void RunRound();

    // The game's watch on a server, or null.
    const WatchedServer* Find(const GameDefinition& game, const std::string& addressKey) const;
    // Adds or changes the watch (written to the settings).
    void Watch(const GameDefinition& game, const WatchedServer& watch);
    void Unwatch(const GameDefinition& game, const std::string& addressKey);
    // The server's latest answer to a round (a record of the watcher's own), or null.
    const GameServer* Latest(const GameDefinition& game, const std::string& addressKey) const;

signals:
    // A round went out with this many servers; and came back with this many answers.
    void RoundStarted(int servers);
    void RoundEnded(int answered);
    // A listed record took an answer.
    void ServerUpdated(tarnwick::GameServer* record);
    // Some of a watched server's conditions became true: what to say ("3 players on NAME (MAP)",
    // wire bytes as UTF-8 or Latin-1 made display text), and the server.
    void ConditionRose(tarnwick::GameId game, const QString& addressKey, const QString& text);
    // A round's answers showed a buddy's arrival to tell of.
    void BuddyArrived(const tarnwick::BuddyArrival& arrival);

private:
    struct Round;
    using Book = std::map<std::string, WatchedServer>;

    Book& BookOf(const GameDefinition& game) const;
    void Schedule(int milliseconds);
    void TakeRound(const std::shared_ptr<Round>& round);

    CServerBrowserDoc& document_;
    SettingsStore& settings_;
    int interval_;
    bool started_ = false;
    QTimer timer_;
    WatchAlerts alerts_;
    // The game's watches by address key (keyed by game id), read on first use.
    mutable std::map<GameId, Book> books_;
    // The latest answers, by game and address key.
    std::map<std::pair<GameId, std::string>, std::shared_ptr<GameServer>> latest_;
    std::shared_ptr<Round> roundOut_;
};

} // namespace tarnwick::ui
