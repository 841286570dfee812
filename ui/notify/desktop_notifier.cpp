/*
 * Sends notifications over D-Bus without waiting for the answer and falls back to the tray icon
 * when the bus or the service fails. Notify first learns whether the service reads markup,
 * SendNotify then makes the call, and ShowInTray takes over on an error at either step. Join keys
 * wait in pending_ by notification id, or in trayJoinKey_ for the tray, until a click brings them
 * back through JoinRequested. Replies and signals arrive through the Qt event loop, so one must be
 * running.
 */
#include "ui/notify/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace tarnwick::ui {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kTrayMilliseconds = 10000;
// The desktop entry (and icon) the service may show the notification with.
const QString kDesktopEntry = QStringLiteral("org.corvane.Tarnwick");

// Each control character, line breaks and tabs included, becomes one blank, so the length stays
// the same.
QString WithoutControls(const QString& text) {
    QString plain = text;
    for (QChar& c : plain) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return plain;
}

} // namespace

QString NotificationBodyText(const QString& text) {
    // Read as markup, "<" would open a tag and "&" an entity.
    return WithoutControls(text).toHtmlEscaped();
}

DesktopNotifier::DesktopNotifier(QSystemTrayIcon* tray, QObject* parent, const QDBusConnection& bus)
    : QObject(parent), bus_(bus), tray_(tray) {
    if (bus_.isConnected()) {
        // The empty service name lets the signal in from any sender, which is why the slots
        // compare the sender themselves.
        bus_.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
        bus_.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QStringLiteral("NotificationClosed"), this,
                     SLOT(OnNotificationClosed(uint, uint)));
    }
    if (tray_ != nullptr) {
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            // The tray's click carries no id, so the latest message's key stands for it. The key
            // is emptied before the signal goes out, so a second click joins nothing.
            if (!trayJoinKey_.isEmpty()) {
                emit JoinRequested(std::exchange(trayJoinKey_, QString()));
            }
        });
    }
}

void DesktopNotifier::Notify(const QString& summary, const QString& body, const QString& joinKey) {
    if (!bus_.isConnected()) {
        ShowInTray(summary, body, joinKey);
        return;
    }
    // Tests whether the answer is known, not what it is: a service without markup also goes
    // straight to SendNotify.
    if (bodyMarkup_) {
        SendNotify(summary, body, joinKey);
        return;
    }
    // The first notification asks the service whether it reads markup in the body, which decides
    // how outside text is written there.
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("GetCapabilities"));
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(ask, kServiceTimeoutMilliseconds), this);
    // The texts are captured by value, since the reply comes after Notify has returned.
    // Notifications sent before the first answer each ask for themselves.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, joinKey] {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *watcher;
                // A timeout arrives as an error too. bodyMarkup_ is left unset here, so the next
                // notification can ask again.
                if (reply.isError()) {
                    ShowInTray(summary, body, joinKey);
                    return;
                }
                bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
                SendNotify(summary, body, joinKey);
            });
}

void DesktopNotifier::SendNotify(const QString& summary, const QString& body,
                                 const QString& joinKey) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // "default" is what a click on the notification itself invokes.
    const QStringList actions = joinKey.isEmpty()
                                    ? QStringList()
                                    : QStringList{QStringLiteral("default"), QStringLiteral("Join"),
                                                  QStringLiteral("join"), QStringLiteral("Join")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // Order and types must match the service's Notify call, hence the explicit uint and int. 0
    // replaces no earlier notification, and -1 leaves the display time to the service. Were the
    // markup answer unknown, the body would be escaped.
    call << QStringLiteral("Tarnwick") << uint(0) << kDesktopEntry << WithoutControls(summary)
         << (bodyMarkup_.value_or(true) ? NotificationBodyText(body) : WithoutControls(body))
         << actions << hints << int(-1);
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, kServiceTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, joinKey] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    // The service may have gone: ask it anew next time.
                    bodyMarkup_.reset();
                    ShowInTray(summary, body, joinKey);
                    return;
                }
                // Kept under the id the service gave, together with the replying connection's own
                // bus name, because later signals carry that name as their sender and not the
                // well-known kService.
                if (!joinKey.isEmpty()) {
                    pending_[reply.value()] = {joinKey, reply.reply().service()};
                }
                emit Shown(Route::Service);
            });
}

void DesktopNotifier::ShowInTray(const QString& summary, const QString& body,
                                 const QString& joinKey) {
    // tray_ is a QPointer, so this also catches an icon deleted since construction.
    if (tray_ == nullptr) {
        emit Shown(Route::None);
        return;
    }
    // Overwritten even by an empty key, or a click on this message would join the one before it.
    trayJoinKey_ = joinKey;
    // The tray's message is plain text.
    tray_->showMessage(WithoutControls(summary), WithoutControls(body),
                       QSystemTrayIcon::Information, kTrayMilliseconds);
    emit Shown(Route::Tray);
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = pending_.find(id);
    // Any client on the bus may send this signal: only the service's own counts.
    if (found == pending_.end() || !calledFromDBus() ||
        message().service() != found->second.service) {
        return;
    }
    if (action == QStringLiteral("join") || action == QStringLiteral("default")) {
        // A copy, because erase destroys the entry. Erasing before the signal means a repeated
        // action finds nothing left to join.
        const QString joinKey = found->second.joinKey;
        pending_.erase(found);
        emit JoinRequested(joinKey);
    }
}

// Drops the key of a closed notification, so pending_ does not keep it; if Join was chosen first,
// the entry is already gone.
void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    const auto found = pending_.find(id);
    if (found != pending_.end() && calledFromDBus() &&
        message().service() == found->second.service) {
        pending_.erase(found);
    }
}

} // namespace tarnwick::ui
