// SIGTERM and SIGINT close the window as Exit does, so that the window's settings and the lists
// are saved; while a refresh runs, the first waits for it and a second cancels it.
#include "core/document/progress_job.h"
#include "tests/window/window_support.h"
#include "ui/host/progress_dialog.h"

#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <csignal>
#include <fstream>

namespace tarnwick::ui::test {
namespace {

using tarnwick::test::ReadFile;

class Termination : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        catchSignals_ = true;
    }
};

TEST_F(Termination, EitherSignalClosesTheWindowAndSavesWhatItKeeps) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        Open();
        Master().CreateServer("127.0.0.1", 27999);
        ShowServers();
        Frame().OuterSplitter()->setSizes({270, 600});
        const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
        ASSERT_EQ(::raise(signalNumber), 0);
        QTRY_COMPARE(closed.count(), 1);
        EXPECT_FALSE(Frame().isVisible());
        // The program ends as it does after Exit.
        program_.reset();

        QtSettingsStore store(SettingsFile(), nullptr);
        EXPECT_EQ(ReadSetting(store, kFilterTreeWidth), 270);
        EXPECT_NE(ReadFile(DataFolder() / "Q3Servers.xml").find("27999"), std::string::npos);
        std::filesystem::remove(SettingsFile());
    }
}

TEST_F(Termination, DuringARefreshTheFirstSignalWaitsAndASecondCancels) {
    // Silent servers keep the queries waiting for their three seconds.
    tarnwick::test::Quake3Lab lab(std::vector<lab::Behaviour>(20, lab::Behaviour::Silent));
    Open();
    for (std::size_t i = 0; i < lab.servers.size(); ++i) {
        Master().CreateServer("127.0.0.1", lab.PortOf(i));
    }
    ShowServers();
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    struct Seen {
        bool cancelledAfterFirst = true;
        bool openAfterFirst = false;
        bool cancelledAfterSecond = false;
    } seen;
    const QObject scope;
    QObject::connect(
        &program_->Host(), &QtUiHost::ProgressShown, &scope, [&](CProgressDlg* dialog) {
            QTimer::singleShot(100, dialog, [] { ::raise(SIGTERM); });
            QTimer::singleShot(400, dialog, [&, dialog] {
                seen.cancelledAfterFirst = program_->Host().RunningJob()->IsCancelled();
                seen.openAfterFirst = dialog->isVisible() && closed.count() == 0;
                ProgressJob* job = program_->Host().RunningJob();
                ::raise(SIGTERM);
                seen.cancelledAfterSecond = QTest::qWaitFor([job] { return job->IsCancelled(); });
            });
        });
    Frame().Action(CommandId::RefreshVisible)->trigger();
    EXPECT_FALSE(seen.cancelledAfterFirst);
    EXPECT_TRUE(seen.openAfterFirst);
    EXPECT_TRUE(seen.cancelledAfterSecond);
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_EQ(program_->Host().RunningProgress(), nullptr);
}

// A settings file that cannot be read completely is told of as the window starts; a signal then
// closes the window at once, with no box to wait on, and its settings are saved.
TEST_F(Termination, ASettingsFileOfGarbageIsToldAtStartAndASignalClosesWithoutWaiting) {
    Configure();
    {
        std::ofstream file(SettingsFile(), std::ios::app);
        file << "\n[broken\n\x01\x02 garbage = = =\n";
    }
    std::vector<QString> boxes;
    {
        ModalAnswers answers;
        Open();
        boxes = answers.messages;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The settings file ") +
                                    QString::fromStdString(SettingsFile()) +
                                    " could not be read completely"))
        << boxes[0].toStdString();

    Frame().OuterSplitter()->setSizes({250, 600});
    const ModalAnswers later;
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_TRUE(later.messages.empty());
    EXPECT_EQ(Frame().ExitStatus(), 0);
    program_.reset();
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_EQ(ReadSetting(store, kFilterTreeWidth), 250);
}

} // namespace
} // namespace tarnwick::ui::test
