#pragma once

#include "core/document/server_browser_doc.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;

namespace tarnwick {
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

// The status bar's part of a live refresh: "Contacting master server..." while the master's list
// is fetched, then "Queried 2,931 of 3,672 servers", with a Cancel button. While the document's
// live refresh runs it takes the finished servers every interval, so that thousands of answers
// cost a few list updates, and hands them on.
class LiveRefreshBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMilliseconds = 100;
    static constexpr const char* kStatusName = "liveRefreshStatus";
    static constexpr const char* kCancelName = "liveRefreshCancel";

    LiveRefreshBar(CServerBrowserDoc& document, QStatusBar& bar, QObject* parent = nullptr);

    // Shows the progress and takes the finished servers until the refresh ends.
    void Follow();
    bool IsFollowing() const { return timer_.isActive(); }
    // Asks the refresh to stop; the servers not yet done keep their data.
    void Cancel();

    // "Queried 2,931 of 3,672 servers", the numbers grouped as the locale groups them.
    static QString ProgressText(int queried, int total);

signals:
    // Records the document has just written.
    void Written(const std::vector<GameServer*>& servers);
    // The refresh has ended (also after a cancel); the document applied its filter.
    void Ended(const RefreshResult& result);

private:
    void Step();
    void Hide();
    // What the status shows now: the master contact, or the queries' progress.
    QString StatusText() const;

    CServerBrowserDoc& document_;
    QLabel* status_;
    QPushButton* cancel_;
    QTimer timer_;
    // Set while a step runs: a message it shows keeps the events going, and the timer with them.
    bool stepping_ = false;
};

} // namespace tarnwick::ui
