/*
 * Drives the document's live refresh from a timer and shows its progress in the status bar. Follow
 * starts the timer; each Step then advances the refresh, passes on the servers written and, at the
 * end, hides the widgets and emits the result. Cancel only asks, so the end still comes through
 * Step.
 */
#include "ui/window/live_refresh_bar.h"

#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>

namespace tarnwick::ui {

LiveRefreshBar::LiveRefreshBar(CServerBrowserDoc& document, QStatusBar& bar, QObject* parent)
    : QObject(parent), document_(document), status_(MakePlainLabel(QString(), &bar)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), &bar)) {
    status_->setObjectName(QString::fromLatin1(kStatusName));
    cancel_->setObjectName(QString::fromLatin1(kCancelName));
    cancel_->setToolTip(QStringLiteral("Stop the refresh; the servers not yet queried keep "
                                       "what they said before"));
    bar.addWidget(status_);
    bar.addWidget(cancel_);
    status_->hide();
    cancel_->hide();
    timer_.setInterval(kIntervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &LiveRefreshBar::Step);
    connect(cancel_, &QPushButton::clicked, this, &LiveRefreshBar::Cancel);
}

QString LiveRefreshBar::ProgressText(int queried, int total) {
    const QLocale locale;
    return QStringLiteral("Queried %1 of %2 servers")
        .arg(locale.toString(queried), locale.toString(total));
}

void LiveRefreshBar::Follow() {
    status_->setText(StatusText());
    cancel_->setEnabled(true);
    status_->show();
    cancel_->show();
    timer_.start();
}

void LiveRefreshBar::Cancel() {
    if (document_.IsLiveRefreshing()) {
        document_.CancelLiveRefresh();
        // Stays disabled until the next Follow, so that one refresh is cancelled by one click.
        cancel_->setEnabled(false);
    }
}

QString LiveRefreshBar::StatusText() const {
    if (document_.IsContactingMaster()) {
        return ToDisplayText(CServerBrowserDoc::kContactingMaster);
    }
    return ProgressText(document_.LiveQueried(), document_.LiveTotal());
}

void LiveRefreshBar::Step() {
    // A timeout that comes during a step is dropped; the next one takes up its work.
    if (stepping_) {
        return;
    }
    const QScopedValueRollback busy(stepping_, true);
    if (!document_.IsLiveRefreshing()) {
        // Stopped elsewhere (the window's close): nothing is left to show.
        Hide();
        return;
    }
    // The figures before the step, so that the last rows shown are never ahead of them.
    const QString text = StatusText();
    CServerBrowserDoc::LiveStep step = document_.AdvanceLiveRefresh();
    // Written goes out before Ended, so that receivers have the last servers when the result
    // arrives.
    if (!step.written.empty()) {
        emit Written(step.written);
    }
    if (step.ended) {
        // Hidden before the signal: a receiver of Ended may call Follow again, and hiding
        // afterwards would stop the new timer.
        Hide();
        emit Ended(*step.ended);
        return;
    }
    status_->setText(text);
}

void LiveRefreshBar::Hide() {
    timer_.stop();
    status_->hide();
    cancel_->hide();
}

} // namespace tarnwick::ui
