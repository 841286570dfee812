// Desktop notifications through a real notification daemon (dunst, on an X display and a private
// session bus of the test's own) and, without one, through the tray icon.

#include "tests/support/notification_daemon.h"
#include "ui/notify/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarnwick::ui {
namespace {

using namespace tarnwick::test;

using Route = DesktopNotifier::Route;

Route ShownRoute(QSignalSpy& shown) {
    if (shown.isEmpty() && !shown.wait(DesktopNotifier::kServiceTimeoutMilliseconds + 2000)) {
        ADD_FAILURE() << "the notification was never shown";
        return Route::None;
    }
    return shown.takeFirst().at(0).value<Route>();
}

TEST(DesktopNotifier, ADaemonShowsItAndItsJoinComesBackOnce) {
    DunstDaemon daemon;
    if (daemon.Missing()) {
        GTEST_SKIP() << daemon.Why().toStdString();
    }
    ASSERT_TRUE(daemon.Ready()) << daemon.Why().toStdString();
    PrivateBus& bus = daemon.Bus();
    QDBusConnection& connection = daemon.Connection();

    QSystemTrayIcon tray;
    DesktopNotifier notifier(&tray, nullptr, connection);
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);
    QSignalSpy joins(&notifier, &DesktopNotifier::JoinRequested);
    notifier.Notify(QStringLiteral("Tarnwick: 3 players on [FTW] Fragfest (q3dm17)"),
                    QStringLiteral("<b>bold</b> & \x1B]0;title\x07"), QStringLiteral("join-key"));
    EXPECT_EQ(ShownRoute(shown), Route::Service);
    EXPECT_TRUE(Dunstctl(bus.Address(), {QStringLiteral("count"), QStringLiteral("displayed")})
                    .startsWith("1"));

    // Another client on the bus cannot click Join in the daemon's name.
    QDBusConnection other = bus.Connect(QStringLiteral("notifier-test-forger"));
    for (uint id = 0; id < 10; ++id) {
        QDBusMessage forged = QDBusMessage::createSignal(
            QString::fromLatin1(DesktopNotifier::kPath),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        forged << id << QStringLiteral("join");
        other.send(forged);
    }
    QTest::qWait(300);
    EXPECT_TRUE(joins.isEmpty());

    // The person clicks it: the daemon invokes its default action, which joins.
    Dunstctl(bus.Address(), {QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(joins.wait(5000));
    EXPECT_EQ(joins.takeFirst().at(0).toString(), QStringLiteral("join-key"));
    QTest::qWait(300);
    EXPECT_TRUE(joins.isEmpty()) << "one click joins once";

    // What arrived: the summary as given, the body's markup written out, no control character.
    const auto field = Newest(bus.Address());
    EXPECT_EQ(field("summary"), QStringLiteral("Tarnwick: 3 players on [FTW] Fragfest (q3dm17)"));
    EXPECT_EQ(field("body"), QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp;  ]0;title "));
    EXPECT_EQ(field("appname"), QStringLiteral("Tarnwick"));

    // Without a key, nothing to join.
    notifier.Notify(QStringLiteral("Tarnwick"), QStringLiteral("news"));
    EXPECT_EQ(ShownRoute(shown), Route::Service);
    const auto plain = Newest(bus.Address());
    EXPECT_EQ(plain("body"), QStringLiteral("news"));
    EXPECT_TRUE(joins.isEmpty());
}

TEST(DesktopNotifier, WithoutADaemonTheTrayShowsItAndItsClickJoins) {
    if (!Installed("dbus-daemon")) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    QDBusConnection connection = bus.Connect();
    ASSERT_TRUE(connection.isConnected());

    QSystemTrayIcon tray;
    DesktopNotifier notifier(&tray, nullptr, connection);
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);
    QSignalSpy joins(&notifier, &DesktopNotifier::JoinRequested);
    notifier.Notify(QStringLiteral("Tarnwick: a slot is free"), QStringLiteral("Fragfest"),
                    QStringLiteral("join-key"));
    EXPECT_EQ(ShownRoute(shown), Route::Tray);
    emit tray.messageClicked();
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins.takeFirst().at(0).toString(), QStringLiteral("join-key"));
    emit tray.messageClicked();
    EXPECT_TRUE(joins.isEmpty()) << "a message joins once";

    // No bus at all, and no tray: nothing shows, and the caller hears so.
    DesktopNotifier alone(nullptr, nullptr, QDBusConnection(QStringLiteral("not connected")));
    QSignalSpy none(&alone, &DesktopNotifier::Shown);
    alone.Notify(QStringLiteral("Tarnwick"), QStringLiteral("news"), QStringLiteral("key"));
    EXPECT_EQ(ShownRoute(none), Route::None);
}

} // namespace
} // namespace tarnwick::ui
