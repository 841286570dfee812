// Desktop notifications through a real notification daemon (dunst, on an X display and a private
// session bus of the test's own) and, without one, through the tray icon.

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

// A program the test starts and stops; its first line of output, when it prints one, tells
// where it serves.
class Daemon {
public:
    Daemon(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.start();
    }
    ~Daemon() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool Started() { return process_.waitForStarted(5000); }
    // The first line it prints, or "" when none comes in time.
    QString FirstLine() {
        for (int wait = 0; wait < 100 && !process_.canReadLine(); ++wait) {
            process_.waitForReadyRead(100);
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

// A session bus of the test's own. It starts no service on demand: the system's session bus
// would start the installed notification daemon at the first call.
class PrivateBus {
public:
    PrivateBus()
        : config_(WriteConfig(folder_)),
          daemon_(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config_, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")}) {
        if (daemon_.Started()) {
            address_ = daemon_.FirstLine();
        }
    }
    ~PrivateBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return address_; }
    // A connection to it under a name of this process's own.
    QDBusConnection Connect(const QString& name = QStringLiteral("notifier-test-bus")) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    static QString WriteConfig(const QTemporaryDir& folder) {
        const QString path = folder.filePath(QStringLiteral("bus.conf"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:dir=" +
                       folder.path().toUtf8() +
                       "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        }
        return path;
    }

    QTemporaryDir folder_;
    QString config_;
    Daemon daemon_;
    QString address_;
    std::vector<QString> names_;
};

QProcessEnvironment BusEnvironment(const QString& address, const QString& display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return environment;
}

// dunstctl on the bus: its output.
QByteArray Dunstctl(const QString& address, const QStringList& arguments) {
    QProcess control;
    control.setProcessEnvironment(BusEnvironment(address));
    control.start(QStringLiteral("dunstctl"), arguments);
    control.waitForFinished(5000);
    return control.readAllStandardOutput();
}

// Closes what the daemon shows and reads the newest notification of its history (which lists
// the newest first): a field's text by name.
std::function<QString(const char*)> Newest(const QString& address) {
    Dunstctl(address, {QStringLiteral("close-all")});
    QJsonArray history;
    for (int wait = 0; wait < 50 && history.isEmpty(); ++wait) {
        QTest::qWait(50);
        history = QJsonDocument::fromJson(Dunstctl(address, {QStringLiteral("history")}))
                      .object()
                      .value(QStringLiteral("data"))
                      .toArray()
                      .at(0)
                      .toArray();
    }
    const QJsonObject newest = history.at(0).toObject();
    return [newest](const char* name) {
        return newest.value(QString::fromLatin1(name))
            .toObject()
            .value(QStringLiteral("data"))
            .toString();
    };
}

bool Installed(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

using Route = DesktopNotifier::Route;

Route ShownRoute(QSignalSpy& shown) {
    if (shown.isEmpty() && !shown.wait(DesktopNotifier::kServiceTimeoutMilliseconds + 2000)) {
        ADD_FAILURE() << "the notification was never shown";
        return Route::None;
    }
    return shown.takeFirst().at(0).value<Route>();
}

TEST(DesktopNotifier, ADaemonShowsItAndItsJoinComesBackOnce) {
    for (const char* program : {"dbus-daemon", "Xvfb", "dunst", "dunstctl"}) {
        if (!Installed(program)) {
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
        }
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    Daemon display(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("640x480x24")});
    ASSERT_TRUE(display.Started());
    const QString number = display.FirstLine();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display";
    Daemon dunst(QStringLiteral("dunst"), {},
                 BusEnvironment(bus.Address(), QStringLiteral(":") + number));
    ASSERT_TRUE(dunst.Started());
    QDBusConnection connection = bus.Connect();
    ASSERT_TRUE(connection.isConnected());
    for (int wait = 0; wait < 100 && !connection.interface()->isServiceRegistered(
                                         QString::fromLatin1(DesktopNotifier::kService));
         ++wait) {
        QTest::qWait(50);
    }
    ASSERT_TRUE(connection.interface()->isServiceRegistered(
        QString::fromLatin1(DesktopNotifier::kService)));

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
