// tarnwick: the window program.
#include "platform/paths/data_folder.h"
#include "platform/process/open_file_limit.h"
#include "ui/icons/app_icon.h"
#include "ui/window/main_frame.h"
#include "ui/window/window_program.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    // A fast refresh keeps up to 1,000 sockets open.
    tarnwick::RaiseOpenFileLimit();

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QApplication::setWindowIcon(tarnwick::ui::ApplicationIcon());
    // The window ends the program when it has closed and saved, not when it is hidden in the
    // tray and a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tarnwick, a browser for Quake 3 and Doom 3 engine game servers."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Keep the server lists in <folder> (default: $TARNWICK_DATA_DIR, else "
                       "~/.local/share/Corvane/Tarnwick)."),
        QStringLiteral("folder"));
    parser.addOption(dataDir);
    parser.process(app);

    tarnwick::ui::WindowProgramOptions options;
    options.dataFolder = tarnwick::DataFolder(
        parser.isSet(dataDir) ? std::optional<std::string>(parser.value(dataDir).toStdString())
                              : std::nullopt);
    tarnwick::ui::WindowProgram program(options);
    // Not zero when something could not be saved at the close.
    QObject::connect(
        &program.Frame(), &tarnwick::ui::CMainFrame::Closed, &app,
        [&program] { QApplication::exit(program.Frame().ExitStatus()); }, Qt::QueuedConnection);
    program.Start();
    return QApplication::exec();
}
