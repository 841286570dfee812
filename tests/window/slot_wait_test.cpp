// Waiting for a free slot in the window: Connect on a full server asks, the status bar shows the
// wait with Cancel, the lab's server frees a slot and the game starts once; one wait at a time.

#include "core/history/history_file.h"
#include "lab/server_farm.h"
#include "tests/support/empty_lab_server.h"
#include "tests/support/recording_game.h"
#include "tests/window/window_support.h"
#include "ui/notify/desktop_notifier.h"

#include <QSignalSpy>
#include <chrono>

namespace tarnwick::ui::test {
namespace {

// Fixture with two lab servers that are both full, listed in an open window, and a recording game
// in place of a real one. Tests go through ConnectTo, which triggers the Connect action and
// answers its message boxes; they then change the farm's player counts and watch the waiter, the
// status bar, the request counts and the game's arguments file.
class SlotWaitWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"Full one", "Full two"}) {
            // Two humans on a server made for two leaves no free slot, so Connect has something to
            // wait for.
            farm_.SetHumans(farm_.Add(tarnwick::test::EmptyLabServer(2, name)), 2);
        }
        farm_.Start();
        Configure([this](SettingsStore& store) {
            game_ = std::make_unique<tarnwick::test::RecordingGame>(store);
        });
        Open();
        for (std::size_t i = 0; i < 2; ++i) {
            // The row is filled by hand to agree with the farm: two players, a and b, against
            // sv_maxclients 2.
            AddServer(farm_.PortOf(i),
                      {{"sv_hostname", i == 0 ? "Full one" : "Full two"}, {"sv_maxclients", "2"}},
                      {{"a"}, {"b"}});
        }
        Document().ApplyFilter();
        Document().UpdateAllViews(nullptr, HINT_SERVERS_CHANGED);
    }

    QLabel* Status() { return PartOf<QLabel>(Frame(), CMainFrame::kSlotWaitStatusName); }
    QPushButton* Cancel() { return PartOf<QPushButton>(Frame(), CMainFrame::kSlotWaitCancelName); }

    // Selects the row of the server named and triggers Connect, answering the questions in
    // turn (Yes to any beyond those given).
    void ConnectTo(const char* name, std::vector<bool> answers = {}) {
        SelectRows({RowOf(name)});
        std::size_t next = 0;
        // Has to exist before the trigger below, since the boxes open while the action runs. With
        // answers {true, false} the first box gets Yes, the second No and a third Yes again.
        // Modals that are not message boxes are declined with false.
        ModalAnswers answering([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                return false;
            }
            // Texts pile up over several calls, so a test that counts questions clears the list
            // first.
            questions_.push_back(box->text());
            const bool yes = next < answers.size() ? answers[next] : true;
            ++next;
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            return true;
        });
        Frame().Action(CommandId::Connect)->trigger();
    }
    int RowOf(const char* name) {
        for (int row = 0; row < List()->Model()->RowCount(); ++row) {
            if (List()->Model()->ServerAt(row)->GetName() == name) {
                return row;
            }
        }
        // No row has that name.
        return -1;
    }

    lab::ServerFarm farm_;
    std::unique_ptr<tarnwick::test::RecordingGame> game_;
    std::vector<QString> questions_;
};

TEST_F(SlotWaitWindow, AFullServerIsJoinedOnceASlotOpens) {
    // The spy is attached before connecting so that no notification can be missed.
    QSignalSpy notified(Frame().Notifier(), &DesktopNotifier::Shown);
    // Taken before the first query can go out, so the measured time is never shorter than the span
    // of the queries.
    const auto begin = std::chrono::steady_clock::now();
    ConnectTo("Full one");
    ASSERT_EQ(questions_,
              std::vector<QString>{QString::fromLatin1(CMainFrame::kServerFullQuestion.data())});
    ASSERT_NE(Frame().Waiter(), nullptr);
    EXPECT_TRUE(Status()->isVisible());
    EXPECT_TRUE(Cancel()->isVisible());
    // The prefix stops before the last digit of the seconds, so it matches from 0:00 to 0:09.
    EXPECT_TRUE(Status()->text().startsWith(QStringLiteral("Waiting for a slot on Full one - 0:0")))
        << Status()->text().toStdString();
    // The label includes the server's name, which must not be rendered as markup.
    EXPECT_EQ(Status()->textFormat(), Qt::PlainText);
    // The window goes on working meanwhile.
    EXPECT_TRUE(Frame().Action(CommandId::CopyIP)->isEnabled());
    // A second request shows that a full answer leads to another query instead of ending the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return farm_.RequestCount(0) >= 2; }, 10000));
    EXPECT_FALSE(std::filesystem::exists(game_->Arguments())) << "no game while it is full";

    // One human out of two opens a single slot.
    farm_.SetHumans(0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().Waiter() == nullptr; }, 10000));
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(game_->WaitForArguments(), "+connect\n" + farm_.AddressOf(0) + "\n");
    EXPECT_FALSE(Status()->isVisible());
    EXPECT_FALSE(Cancel()->isVisible());
    // Never two queries within a second.
    const int requests = farm_.RequestCount(0);
    // The cast drops the fraction: after 3.4 seconds the limit is 1 + 3 = 4 queries, the first at
    // once and one for each full second.
    EXPECT_LE(requests, 1 + std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    // Long enough for two more queries at one a second, so a wait still running would show in the
    // count.
    QTest::qWait(2500);
    EXPECT_EQ(farm_.RequestCount(0), requests) << "the wait is over";
    EXPECT_FALSE(std::filesystem::exists(game_->Arguments())) << "the game starts once";
    // The signal may already have come, and wait() only reports a new one, so the size is checked
    // first.
    ASSERT_TRUE(notified.size() == 1 || notified.wait(5000));
    EXPECT_EQ(notified.size(), 1);
    const HistoryLoad history = LoadHistory(DataFolder(), nullptr);
    ASSERT_EQ(history.history.Records().size(), 1u);
    EXPECT_EQ(history.history.Records()[0].port, farm_.PortOf(0));
}

TEST_F(SlotWaitWindow, OneWaitAtATimeAndCancelEndsIt) {
    ConnectTo("Full one");
    ASSERT_NE(Frame().Waiter(), nullptr);
    EXPECT_EQ(Frame().Waiter()->Port(), farm_.PortOf(0));
    // A second wait asks first; No keeps the first.
    questions_.clear();
    // Yes to waiting brings up the second question, and No to that one leaves the first wait
    // alone.
    ConnectTo("Full two", {true, false});
    ASSERT_EQ(questions_.size(), 2u);
    EXPECT_EQ(questions_[1],
              QStringLiteral("Tarnwick is waiting for a slot on Full one. Wait for a slot on Full "
                             "two instead?"));
    ASSERT_NE(Frame().Waiter(), nullptr);
    EXPECT_EQ(Frame().Waiter()->Port(), farm_.PortOf(0));
    // No to waiting joins the full server all the same, and the wait goes on.
    ConnectTo("Full two", {false});
    EXPECT_EQ(game_->WaitForArguments(), "+connect\n" + farm_.AddressOf(1) + "\n");
    ASSERT_NE(Frame().Waiter(), nullptr);
    EXPECT_EQ(Frame().Waiter()->Port(), farm_.PortOf(0));

    // Yes replaces it.
    ConnectTo("Full two", {true, true});
    ASSERT_NE(Frame().Waiter(), nullptr);
    EXPECT_EQ(Frame().Waiter()->Port(), farm_.PortOf(1));
    // The new wait is really querying the second server, not just holding its port.
    ASSERT_TRUE(QTest::qWaitFor([&] { return farm_.RequestCount(1) >= 1; }, 5000));

    Cancel()->click();
    QApplication::processEvents();
    EXPECT_EQ(Frame().Waiter(), nullptr);
    EXPECT_FALSE(Status()->isVisible());
    // Both servers are summed, so a query left over from the replaced wait would count too.
    const int asked = farm_.RequestCount(0) + farm_.RequestCount(1);
    farm_.SetHumans(1, 0);
    QTest::qWait(2500);
    EXPECT_LE(farm_.RequestCount(0) + farm_.RequestCount(1), asked + 1)
        << "at most the query that was out";
    EXPECT_FALSE(std::filesystem::exists(game_->Arguments()));
}

// Closing the window ends the wait: no query follows, and no game starts when a slot opens.
TEST_F(SlotWaitWindow, ClosingTheWindowEndsTheWait) {
    ConnectTo("Full one");
    ASSERT_NE(Frame().Waiter(), nullptr);
    // Makes sure the wait is under way before the window closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return farm_.RequestCount(0) >= 1; }, 5000));
    Close();
    const int asked = farm_.RequestCount(0);
    farm_.SetHumans(0, 0);
    QTest::qWait(2500);
    EXPECT_LE(farm_.RequestCount(0), asked + 1) << "at most the query that was out";
    EXPECT_FALSE(std::filesystem::exists(game_->Arguments()));
}

} // namespace
} // namespace tarnwick::ui::test
