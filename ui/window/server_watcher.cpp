#include "ui/window/server_watcher.h"

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/history/play_history.h"
#include "core/masters/master_server.h"
#include "core/players/buddy_list.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_layout.h"
#include "core/settings/settings_store.h"
#include "ui/text/display_text.h"

#include <QApplication>
#include <QThreadPool>
#include <set>
#include <vector>

namespace tarnwick::ui {

namespace {

int Bounded(int seconds) {
    return seconds <= 0 ? 0 : std::clamp(seconds, kMinWatchInterval, kWatchInterval.max);
}

} // namespace

// One round: the servers asked, each on a record of its own that only the worker touches until
// the round comes back.
struct ServerWatcher::Round {
    struct Asked {
        GameId game;
        const GameDefinition* definition;
        std::string key; // "host:port", as the watch or the buddies' memory names it
        std::shared_ptr<GameServer> record;
    };
    std::vector<Asked> asked;
    RefreshSettings settings;
    RefreshProgress progress;
    // Cleared when the watcher goes or drops the round (interface thread only).
    ServerWatcher* watcher = nullptr;
};

ServerWatcher::ServerWatcher(CServerBrowserDoc& document, SettingsStore& settings, QObject* parent)
    : QObject(parent), document_(document), settings_(settings),
      interval_(ReadWatchInterval(settings)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ServerWatcher::RunRound);
}

ServerWatcher::~ServerWatcher() {
    Stop();
}

void ServerWatcher::Start() {
    started_ = true;
    Schedule(0);
}

void ServerWatcher::Stop() {
    started_ = false;
    timer_.stop();
    if (roundOut_ != nullptr) {
        roundOut_->watcher = nullptr;
        roundOut_->progress.cancel = true;
        roundOut_.reset();
    }
}

void ServerWatcher::SetInterval(int seconds) {
    const int before = interval_;
    interval_ = Bounded(seconds);
    WriteSetting(settings_, kWatchInterval, interval_);
    if (!started_ || interval_ == before) {
        return;
    }
    if (interval_ == 0) {
        timer_.stop();
    } else if (before == 0) {
        Schedule(0);
    } else {
        Schedule(interval_ * 1000);
    }
}

void ServerWatcher::Schedule(int milliseconds) {
    if (started_ && interval_ > 0) {
        timer_.start(milliseconds);
    }
}

ServerWatcher::Book& ServerWatcher::BookOf(const GameDefinition& game) const {
    const auto found = books_.find(game.GetGameId());
    if (found != books_.end()) {
        return found->second;
    }
    Book& book = books_[game.GetGameId()];
    for (WatchedServer& watch : ReadWatches(settings_, game.GetName())) {
        const std::string key = watch.AddressKey();
        book.emplace(key, std::move(watch));
    }
    return book;
}

const WatchedServer* ServerWatcher::Find(const GameDefinition& game,
                                         const std::string& addressKey) const {
    const Book& book = BookOf(game);
    const auto found = book.find(addressKey);
    return found != book.end() ? &found->second : nullptr;
}

void ServerWatcher::Watch(const GameDefinition& game, const WatchedServer& watch) {
    WriteWatch(settings_, game.GetName(), watch);
    BookOf(game)[watch.AddressKey()] = watch;
}

void ServerWatcher::Unwatch(const GameDefinition& game, const std::string& addressKey) {
    Book& book = BookOf(game);
    const auto found = book.find(addressKey);
    if (found == book.end()) {
        return;
    }
    RemoveWatch(settings_, game.GetName(), found->second.host, found->second.port);
    book.erase(found);
    alerts_.Forget(std::to_string(static_cast<int>(game.GetGameId())) + ' ' + addressKey);
    latest_.erase({game.GetGameId(), addressKey});
}

const GameServer* ServerWatcher::Latest(const GameDefinition& game,
                                        const std::string& addressKey) const {
    const auto found = latest_.find({game.GetGameId(), addressKey});
    return found != latest_.end() ? found->second.get() : nullptr;
}

void ServerWatcher::RunRound() {
    if (!started_ || interval_ == 0 || roundOut_ != nullptr) {
        return;
    }
    // A person's refresh or a modal window comes first; the round waits for it.
    if (document_.IsListLocked() || QApplication::activeModalWidget() != nullptr) {
        Schedule(kRetryMilliseconds);
        return;
    }
    auto round = std::make_shared<Round>();
    // Buddies are looked for again where they were last seen, while their alerts are on.
    const bool buddies = ReadFlag(settings_, kBuddyAlerts) && !ReadBuddies(settings_).empty();
    for (const auto& game : document_.Games()) {
        if (!game->IsInstalled()) {
            continue;
        }
        const MasterServer& master = *game->GetMasterServer();
        std::set<std::string> keys;
        const auto ask = [&](const std::string& key, const std::string& host, int port) {
            if (!keys.insert(key).second) {
                return; // watched, and a buddy was seen there: asked once
            }
            const GameServer* listed = master.FindServer(host, static_cast<std::uint16_t>(port));
            std::shared_ptr<GameServer> record =
                CreateServer(game->GetGameId(), host, static_cast<std::uint16_t>(port),
                             listed != nullptr ? listed->info.Get("nationality", "") : "");
            if (record != nullptr) {
                round->asked.push_back({game->GetGameId(), game.get(), key, std::move(record)});
            }
        };
        for (const auto& [key, watch] : BookOf(*game)) {
            ask(key, watch.host, watch.port);
        }
        if (!buddies) {
            continue;
        }
        for (const std::string& key : ServersWhereBuddiesWereSeen(settings_, game->GetGameId())) {
            // Only servers still listed: one deleted from the list is nobody's business.
            if (const auto split = SplitAddress(key);
                split && master.FindServer(split->first,
                                           static_cast<std::uint16_t>(split->second)) != nullptr) {
                ask(key, split->first, split->second);
            }
        }
    }
    if (round->asked.empty()) {
        Schedule(interval_ * 1000);
        return;
    }
    round->settings = MakeRefreshSettings(document_.GetQuerySettings(), nullptr);
    round->settings.pingSamples = 1; // a watch round polls; samples belong to a refresh
    round->watcher = this;
    roundOut_ = round;
    emit RoundStarted(static_cast<int>(round->asked.size()));
    QThreadPool::globalInstance()->start([round] {
        std::vector<GameServer*> queue;
        for (const Round::Asked& asked : round->asked) {
            queue.push_back(asked.record.get());
        }
        RunRefresh(queue, round->settings, round->progress);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [round] {
                if (round->watcher != nullptr) {
                    round->watcher->TakeRound(round);
                }
            },
            Qt::QueuedConnection);
    });
}

void ServerWatcher::TakeRound(const std::shared_ptr<Round>& round) {
    roundOut_.reset();
    round->watcher = nullptr;
    // While a person's refresh runs its engine writes the list's records, and its answers are
    // the newer: the round's answers then only count for the alerts.
    const bool write = !document_.IsListLocked();
    const auto now = WatchAlerts::Clock::now();
    int answered = 0;
    // Every answer, watched or not, shows who is on that server now.
    std::map<GameId, std::vector<const GameServer*>> answers;
    for (Round::Asked& asked : round->asked) {
        if (asked.record->LastOutcome() != QueryOutcome::Answered) {
            continue;
        }
        ++answered;
        answers[asked.game].push_back(asked.record.get());
        if (GameServer* listed = asked.definition->GetMasterServer()->FindServer(
                asked.record->GetHost(), asked.record->GetPort());
            listed != nullptr && write) {
            listed->TakeAnswer(*asked.record);
            emit ServerUpdated(listed);
        }
        // A watch removed while the round was out says nothing more.
        const WatchedServer* watch = Find(*asked.definition, asked.key);
        if (watch == nullptr) {
            continue;
        }
        latest_[{asked.game, asked.key}] = asked.record;
        const WatchRise rise =
            alerts_.Answered(std::to_string(static_cast<int>(asked.game)) + ' ' + asked.key,
                             ConditionsHeld(*watch, *asked.record, *asked.definition), now);
        if (rise.Any()) {
            emit ConditionRose(asked.game, QString::fromStdString(asked.key),
                               ToDisplayText(WatchRiseText(rise, *asked.record)));
        }
    }
    const std::int64_t seconds = PlayTimeNow();
    for (const auto& [game, servers] : answers) {
        for (const BuddyArrival& arrival : NoteBuddyArrivals(settings_, game, servers, seconds)) {
            emit BuddyArrived(arrival);
        }
    }
    if (!answers.empty()) {
        // What was told is on disk at once, for a tarnwick-cli refresh meanwhile.
        settings_.Sync();
    }
    emit RoundEnded(answered);
    Schedule(interval_ * 1000);
}

} // namespace tarnwick::ui
