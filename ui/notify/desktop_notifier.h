#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <optional>

class QSystemTrayIcon;

namespace tarnwick::ui {

// Desktop notifications: the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), with a "Join" action, or, when no service answers, the tray
// icon's message. A notification that offers Join reports the person's click with its key.
class DesktopNotifier : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    // How a notification reached the person.
    enum class Route {
        Service, // the notification service took it
        Tray,    // no service answered: the tray icon's message
        None,    // neither: no service and no tray icon
    };
    Q_ENUM(Route)

    // tray: the fallback (not owned; may be null). bus: where the service is looked for.
    explicit DesktopNotifier(QSystemTrayIcon* tray, QObject* parent = nullptr,
                             const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Shows a notification titled summary; body is plain text (server names and the like, never
    // read as markup: escaped for a service that reads markup in bodies, given as it is to one
    // that does not). With a join key, the notification offers "Join" (clicking it does the
    // same), and JoinRequested(key) follows the person's choice. Returns at once; Shown tells
    // how it went.
    void Notify(const QString& summary, const QString& body, const QString& joinKey = {});

    // How long a service may take to answer before the tray shows the message instead.
    static constexpr int kServiceTimeoutMilliseconds = 3000;

signals:
    void Shown(tarnwick::ui::DesktopNotifier::Route route);
    void JoinRequested(const QString& joinKey);

private slots:
    // The service's signals; only those of the service that showed the notification count.
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    void SendNotify(const QString& summary, const QString& body, const QString& joinKey);
    void ShowInTray(const QString& summary, const QString& body, const QString& joinKey);

    QDBusConnection bus_;
    QPointer<QSystemTrayIcon> tray_;
    // Notifications that offer Join: their key, and the bus name of the service that took them.
    struct Pending {
        QString joinKey;
        QString service;
    };
    std::map<uint, Pending> pending_;
    // The key of the tray's latest message, which a click on it joins.
    QString trayJoinKey_;
    // Whether the service reads markup in a body (its "body-markup" capability); unknown until
    // the first notification asks.
    std::optional<bool> bodyMarkup_;
};

// Text for the body of a service that reads markup: "<b>" and "&amp;" are written out, and
// control characters become blanks.
QString NotificationBodyText(const QString& text);

} // namespace tarnwick::ui
