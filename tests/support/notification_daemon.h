#pragma once
// A notification daemon of a test's own: a private session bus, an X display and dunst on them,
// and dunstctl to read what arrived.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick::test {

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

inline QProcessEnvironment BusEnvironment(const QString& address, const QString& display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return environment;
}

// dunstctl on the bus: its output.
inline QByteArray Dunstctl(const QString& address, const QStringList& arguments) {
    QProcess control;
    control.setProcessEnvironment(BusEnvironment(address));
    control.start(QStringLiteral("dunstctl"), arguments);
    control.waitForFinished(5000);
    return control.readAllStandardOutput();
}

// Closes what the daemon shows and reads the newest notification of its history (which lists
// the newest first): a field's text by name.
inline std::function<QString(const char*)> Newest(const QString& address) {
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

inline bool Installed(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// dunst serving org.freedesktop.Notifications on a private bus, drawing on an X display of its
// own. Ready() says whether the service came up; Why() what is missing when the machine lacks a
// program.
class DunstDaemon {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";

    DunstDaemon() {
        for (const char* program : {"dbus-daemon", "Xvfb", "dunst", "dunstctl"}) {
            if (!Installed(program)) {
                missing_ = true;
                why_ = QString::fromLatin1(program) +
                       QStringLiteral(" is not installed (scripts/setup.sh installs it)");
                return;
            }
        }
        bus_ = std::make_unique<PrivateBus>();
        if (bus_->Address().isEmpty()) {
            why_ = QStringLiteral("no private bus");
            return;
        }
        display_ = std::make_unique<Daemon>(
            QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("640x480x24")});
        const QString number = display_->Started() ? display_->FirstLine() : QString();
        if (number.isEmpty()) {
            why_ = QStringLiteral("Xvfb gave no display");
            return;
        }
        dunst_ =
            std::make_unique<Daemon>(QStringLiteral("dunst"), QStringList{},
                                     BusEnvironment(bus_->Address(), QStringLiteral(":") + number));
        connection_ = bus_->Connect();
        if (!dunst_->Started() || !connection_.isConnected()) {
            why_ = QStringLiteral("dunst did not start");
            return;
        }
        for (int wait = 0; wait < 100 && !connection_.interface()->isServiceRegistered(
                                             QString::fromLatin1(kService));
             ++wait) {
            QTest::qWait(50);
        }
        if (!connection_.interface()->isServiceRegistered(QString::fromLatin1(kService))) {
            why_ = QStringLiteral("dunst never took the notification service");
        }
    }

    bool Ready() const { return why_.isEmpty(); }
    const QString& Why() const { return why_; }
    // A program it needs is not installed (a test skips then).
    bool Missing() const { return missing_; }
    PrivateBus& Bus() { return *bus_; }
    const QString& Address() const { return bus_->Address(); }
    QDBusConnection& Connection() { return connection_; }

private:
    QString why_;
    bool missing_ = false;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<Daemon> display_;
    std::unique_ptr<Daemon> dunst_;
    QDBusConnection connection_{QStringLiteral("no daemon")};
};

} // namespace tarnwick::test
