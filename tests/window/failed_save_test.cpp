// A list the window cannot save when it closes: the person chooses Retry, Discard changes or
// Cancel; a close that a signal asked for asks nobody, writes the line to standard error and
// ends with exit status 1.
#include "tests/support/file_size_limit.h"
#include "tests/window/window_support.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <optional>
#include <sstream>

namespace tarnwick::ui::test {
namespace {

using tarnwick::test::FileSizeLimit;
using tarnwick::test::ReadFile;

class FailedSave : public WindowTest {
protected:
    // More servers than a 16 KB file holds; the window's settings file stays below that.
    void OpenWithALargeList() {
        Open();
        for (int i = 0; i < 1000; ++i) {
            Master().CreateServer("127.0.2." + std::to_string(i % 250), 20000 + i);
        }
        ShowServers();
    }
    std::string Failure() const {
        return "Tarnwick could not save the server list of Quake 3 to " +
               (DataFolder() / "Q3Servers.xml").string() + ": File too large.";
    }
    std::size_t SavedServers() const {
        tarnwick::test::ListMaster saved;
        LoadList(saved, DataFolder(), nullptr, nullptr);
        return saved.Servers().size();
    }
    // The window with that list, closing as a signal asks: what it says goes to Said().
    void OpenForSignals() {
        catchSignals_ = true;
        OpenWithALargeList();
        program_->Host().SetUnattendedOutput(said_);
    }
    std::string Said() const { return said_.str(); }

    static constexpr rlim_t kLimit = 16 * 1024;

private:
    std::ostringstream said_;
};

// Answers the failed-save box with the button given (and does what first says before that).
ModalAnswers Answer(QMessageBox::StandardButton button, std::vector<QString>& texts,
                    std::vector<QStringList>& buttons, std::function<void()> first = {}) {
    return ModalAnswers([&texts, &buttons, button, first](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            return false;
        }
        texts.push_back(box->text());
        QStringList labels;
        for (QAbstractButton* shown : box->buttons()) {
            labels.push_back(shown->text());
        }
        labels.sort();
        buttons.push_back(labels);
        if (first) {
            first();
        }
        box->button(button)->click();
        return true;
    });
}

TEST_F(FailedSave, CancelKeepsTheWindowOpenAndRetrySavesOnceThereIsRoom) {
    OpenWithALargeList();
    std::optional<FileSizeLimit> limit(kLimit);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    std::vector<QString> texts;
    std::vector<QStringList> buttons;
    {
        const ModalAnswers cancel = Answer(QMessageBox::Cancel, texts, buttons);
        Frame().Action(CommandId::Exit)->trigger();
    }
    EXPECT_EQ(texts, std::vector<QString>{QString::fromStdString(Failure())});
    const QStringList labels = {"Cancel", "Discard changes", "Retry"};
    EXPECT_EQ(buttons, std::vector<QStringList>{labels});
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(Frame().Action(CommandId::RefreshAllServers)->isEnabled()) << "the window works on";

    texts.clear();
    {
        const ModalAnswers retry =
            Answer(QMessageBox::Retry, texts, buttons, [&limit] { limit.reset(); });
        Frame().Action(CommandId::Exit)->trigger();
    }
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(Frame().ExitStatus(), 0);
    EXPECT_EQ(SavedServers(), 1000u);
}

TEST_F(FailedSave, DiscardChangesClosesWithoutTheListAndTheExitStatusSaysSo) {
    Open();
    const std::string before = ReadFile(DataFolder() / "Q3Servers.xml");
    for (int i = 0; i < 1000; ++i) {
        Master().CreateServer("127.0.2." + std::to_string(i % 250), 20000 + i);
    }
    const FileSizeLimit limit(kLimit);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    std::vector<QString> texts;
    std::vector<QStringList> buttons;
    {
        const ModalAnswers discard = Answer(QMessageBox::Discard, texts, buttons);
        Frame().Action(CommandId::Exit)->trigger();
    }
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(Frame().ExitStatus(), 1);
    EXPECT_EQ(ReadFile(DataFolder() / "Q3Servers.xml"), before);
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_EQ(ReadSetting(store, kCurrentGame), GAME_QUAKE3) << "the settings are saved";
}

TEST_F(FailedSave, ASignalAsksNobodyAndSaysItOnStandardError) {
    OpenForSignals();
    const FileSizeLimit limit(kLimit);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    std::vector<QString> boxes;
    const ModalAnswers anyBox([&boxes](QWidget* modal) {
        boxes.push_back(modal->windowTitle());
        return false;
    });
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Said(), "tarnwick: " + Failure() + "\n");
    EXPECT_EQ(Frame().ExitStatus(), 1);
}

// A signal that comes while the person looks at the failed-save box closes it: the close goes
// on as a signal's does.
TEST_F(FailedSave, ASignalWhileTheBoxIsOpenEndsTheClose) {
    OpenForSignals();
    const FileSizeLimit limit(kLimit);
    const QSignalSpy closed(&Frame(), &CMainFrame::Closed);
    int boxes = 0;
    const ModalAnswers signalInstead([&boxes](QWidget* modal) {
        if (qobject_cast<QMessageBox*>(modal) != nullptr && boxes++ == 0) {
            ::raise(SIGTERM);
        }
        return true;
    });
    Frame().Action(CommandId::Exit)->trigger();
    QTRY_COMPARE(closed.count(), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Said(), "tarnwick: " + Failure() + "\n");
    EXPECT_EQ(Frame().ExitStatus(), 1);
}

} // namespace
} // namespace tarnwick::ui::test
