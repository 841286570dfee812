// The window's dialogs change what they edit and the window follows: Select Columns (from the
// list's layout as it is now), Edit filter tree, Settings and Configure Games.
#include "tests/window/window_support.h"
#include "ui/dialogs/configure_games_dialog.h"
#include "ui/dialogs/customise_filter_dialog.h"
#include "ui/dialogs/editable_tree.h"
#include "ui/dialogs/game_config_page.h"
#include "ui/dialogs/select_columns_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/views/filter_tree_model.h"
#include "ui/views/filter_view.h"
#include "ui/views/server_list_view.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace tarnwick::ui::test {
namespace {

// Drives the window's dialogs through their real widgets and then reads the frame, the views and
// the document to see that an accepted change arrived. Where a command opens the dialog,
// WithDialog takes two callbacks: one triggers the action, the other works the dialog and accepts
// it. The first-run tests cannot do that, because the dialog opens by itself, so they install a
// ModalAnswers handler before the window opens and wait for it to have run. Two helpers give the
// visible state as plain string lists: column titles in visual order without the hidden ones, and
// the filter tree's first level.
QStringList ShownTitles(CServerBrowserView& list) {
    QStringList titles;
    const QHeaderView* header = list.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            titles.push_back(list.Model()->headerData(logical, Qt::Horizontal).toString());
        }
    }
    return titles;
}

// The filter tree pane's entries under the game's root.
QStringList FilterEntries(CMainFrame& frame) {
    const FilterTreeModel& model =
        *PartOf<CFilterView>(frame, CMainFrame::kFilterTreeName)->Model();
    // Row 0 at the top is the game's root, so its children are the values of the first filter
    // level. Deeper levels are not read.
    const QModelIndex root = model.index(0, 0);
    QStringList entries;
    for (int row = 0; row < model.rowCount(root); ++row) {
        entries.push_back(model.data(model.index(row, 0, root)).toString());
    }
    return entries;
}

TEST_F(WindowTest, SelectColumnsStartsFromTheListsLayoutAndTheListFollowsIt) {
    Open();
    CServerBrowserView& list = *Frame().GetServerListView();
    // This list is the expected layout. It is changed in step with the header below, so the test
    // does not depend on the whole default column order.
    QStringList titles = ShownTitles(list);
    ASSERT_TRUE(titles.contains("Ping"));
    // The person drags Map to the front, where it lands behind the eye column that always shows
    // first; then hides Ping in the dialog.
    ASSERT_EQ(titles.front(), QString());
    const int map = Column("Map");
    // moveSection takes visual positions while Column gives a logical index, hence the conversion.
    // The move asks for position 0, but the expected list puts Map at 1, behind the untitled
    // column.
    list.horizontalHeader()->moveSection(list.horizontalHeader()->visualIndex(map), 0);
    titles.move(titles.indexOf("Map"), 1);
    EXPECT_EQ(ShownTitles(list), titles);
    WithDialog<CSelectColumnsDlg>(
        [&] { Frame().Action(CommandId::SelectColumns)->trigger(); },
        [](CSelectColumnsDlg& dialog) {
            auto* selected = dialog.findChild<QListWidget*>(QStringLiteral("selected"));
            // An exact match keeps other titles that merely contain the word out of the selection
            // that the button acts on.
            for (QListWidgetItem* item : selected->findItems("Ping", Qt::MatchExactly)) {
                item->setSelected(true);
            }
            // The button is found by its text. If none matched, nothing would be clicked, Ping
            // would stay and the last comparison would fail.
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == "<<") {
                    button->click();
                }
            }
            dialog.accept();
        });
    // The expected list still has Map at position 1. A dialog that started from the default layout
    // instead of the list's present one would put Map back on accept and fail the comparison.
    titles.removeAll("Ping");
    EXPECT_EQ(ShownTitles(list), titles);
}

// The share of ping samples lost is a column of its own, hidden until the person shows it.
TEST_F(WindowTest, TheLossColumnIsHiddenUntilSelectColumnsShowsIt) {
    Open();
    GameServer* lossy = AddServer(27960, {{"sv_hostname", "lossy"}});
    // One of three samples lost is 33.3 percent, which the cell shows as "33 %". The samples are
    // set before ShowServers brings the servers into the list.
    lossy->pingSamples = {.sent = 3, .lost = 1, .min = 38, .max = 90};
    AddServer(27961, {{"sv_hostname", "steady"}});
    Master().CreateServer("127.0.0.1", 27962); // never queried
    ShowServers();
    CServerBrowserView& list = *Frame().GetServerListView();
    EXPECT_FALSE(ShownTitles(list).contains("Loss"));
    WithDialog<CSelectColumnsDlg>(
        [&] { Frame().Action(CommandId::SelectColumns)->trigger(); },
        [](CSelectColumnsDlg& dialog) {
            auto* available = dialog.findChild<QListWidget*>(QStringLiteral("available"));
            // A failed ASSERT in here leaves only this lambda, not the test, and the dialog is
            // then not accepted by it.
            ASSERT_NE(available, nullptr);
            const QList<QListWidgetItem*> loss = available->findItems("Loss", Qt::MatchExactly);
            ASSERT_EQ(loss.size(), 1);
            loss.front()->setSelected(true);
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == ">>") {
                    button->click();
                }
            }
            dialog.accept();
        });
    ASSERT_TRUE(ShownTitles(list).contains("Loss"));
    // Column numbers are logical, so this one serves as the model's column wherever the header
    // shows it.
    const int column = Column("Loss");
    ASSERT_GE(column, 0);
    QStringList cells;
    for (int row = 0; row < list.Model()->RowCount(); ++row) {
        const GameServer* server = list.ServerAt(row);
        // Each cell is joined to its server's name and the result is sorted, so the check does not
        // depend on the order of the rows.
        cells.push_back(QString::fromStdString(server->GetName()) + "=" +
                        list.Model()->index(row, column).data().toString());
    }
    cells.sort();
    // The bare "=" is the server never queried: no name and an empty cell, as distinct from the "0
    // %" of a server that lost nothing. It sorts first because "=" comes before the letters.
    EXPECT_EQ(cells, (QStringList{"=", "lossy=33 %", "steady=0 %"}));
    // The document's own column record must change too, not just the header. The check takes the
    // last column to be Loss, so a column added after it would need another lookup here.
    EXPECT_FALSE(Document().GetCurrentGame()->GetColumns().back().hidden) << "kept as shown";
}

TEST_F(WindowTest, EditFilterTreeRebuildsThePaneFromTheNewLevels) {
    Open();
    // The two servers differ in both mod and game type, so either level gives two entries and the
    // pane's text tells which level is on top.
    AddServer(27960, {{"sv_hostname", "A"}, {"gamename", "osp"}, {"g_gametype", "4"}});
    AddServer(27961, {{"sv_hostname", "B"}, {"gamename", "cpma"}, {"g_gametype", "1"}});
    ShowServers();
    const QStringList before = FilterEntries(Frame());
    const std::size_t levels = Document().GetCurrentGame()->GetFilterLevels().size();
    // With a single level, deleting it would leave none to move up under the root.
    ASSERT_GT(levels, 1u);
    // The first level goes; the next one takes its place under the root.
    WithDialog<CCustomiseFilterDlg>([&] { Frame().Action(CommandId::EditFilterTree)->trigger(); },
                                    [](CCustomiseFilterDlg& dialog) {
                                        QTreeWidgetItem* root = dialog.Tree()->topLevelItem(0);
                                        ASSERT_NE(root, nullptr);
                                        ASSERT_GT(root->childCount(), 0);
                                        // Delete takes no argument and works on the tree's
                                        // selection, so the item has to be selected first.
                                        dialog.Tree()->SelectItem(root->child(0));
                                        dialog.Delete();
                                        dialog.accept();
                                    });
    // One level fewer shows that the accepted dialog reached the document, and that the levels
    // below the deleted one were kept.
    EXPECT_EQ(Document().GetCurrentGame()->GetFilterLevels().size(), levels - 1);
    // The mods gave way to the game types.
    EXPECT_EQ(before, (QStringList{"cpma", "osp"}));
    EXPECT_EQ(FilterEntries(Frame()), (QStringList{"CTF", "Tourney"}));
}

TEST_F(WindowTest, SettingsChangeTheWindowAndAreKept) {
    Open();
    WithDialog<CSettingsDlg>([&] { Frame().Action(CommandId::Settings)->trigger(); },
                             [](CSettingsDlg& dialog) {
                                 BoxTitled(dialog, "Shade alternate rows:")->setChecked(false);
                                 BoxTitled(dialog, "Close on connect:")->setChecked(true);
                                 BoxTitled(dialog, "Minimise to systray:")->setChecked(true);
                                 dialog.accept();
                             });
    // These checks run while the window is still open: the settings have to take effect at once,
    // without a restart.
    EXPECT_FALSE(Shading()->IsEnabled());
    EXPECT_FALSE(List()->IsShadingAlternateRows());
    EXPECT_TRUE(SettingTicked("Close on connect:"));
    EXPECT_TRUE(SettingTicked("Minimise to systray:"));
    Close();
    // A second store reads the same file after the window has closed, so the values compared are
    // those that outlast the window. Ticked boxes are kept as 1 and unticked ones as 0.
    QtSettingsStore store(SettingsFile(), nullptr);
    EXPECT_EQ(ReadSetting(store, kShadeAlternateRows), 0);
    EXPECT_EQ(ReadSetting(store, kCloseOnConnect), 1);
    EXPECT_EQ(ReadSetting(store, kMinimiseToSysTray), 1);
}

TEST_F(WindowTest, ConfigureGamesMovesToTheFirstInstalledGameWhenTheCurrentOneGoes) {
    // The second game is marked before the window opens, so that there is an installed game to
    // move to when Quake 3 goes.
    Configure([](SettingsStore& store) { tarnwick::test::MarkInstalled(store, GAME_DOOM3); });
    Open();
    ASSERT_EQ(Frame().windowTitle(), "Quake 3 - Tarnwick");
    WithDialog<CConfigureGamesDlg>([&] { Frame().Action(CommandId::ConfigureGames)->trigger(); },
                                   [](CConfigureGamesDlg& dialog) {
                                       for (CGameConfigPage* page : dialog.Pages()) {
                                           if (page->Game().GetGameId() == GAME_QUAKE3) {
                                               // Only the pages looked at are written.
                                               dialog.Tabs()->setCurrentWidget(page);
                                               BoxTitled(*page, "Installed")->setChecked(false);
                                           }
                                       }
                                       dialog.accept();
                                   });
    // This has to be an ASSERT because the next line dereferences the game.
    ASSERT_NE(Document().GetCurrentGame(), nullptr);
    EXPECT_EQ(Document().GetCurrentGame()->GetGameId(), GAME_DOOM3);
    EXPECT_EQ(Frame().windowTitle(), "Doom 3 - Tarnwick");
}

TEST_F(WindowTest, FirstRunOpensConfigureGamesAndTheGameMarkedInstalledBecomesCurrent) {
    // Nothing but the masters (on loopback, where nothing answers) and an empty data folder.
    {
        // The block ends the store's life, after its Sync, before the window opens the same
        // settings file.
        QtSettingsStore store(SettingsFile(), nullptr);
        tarnwick::test::PointMastersAt(store, 9);
        store.Sync();
    }
    bool opened = false;
    QString titleWhileConfiguring;
    QString emptyListWhileConfiguring;
    int tabWhileConfiguring = -1;
    QPoint offCentre;
    const GameDefinition* currentWhileConfiguring = nullptr;
    // The handler is in place before Open because the dialog comes without a command. It captures
    // the locals above by reference; declared after them, it is destroyed before they are.
    ModalAnswers answers([&](QWidget* modal) {
        auto* dialog = qobject_cast<CConfigureGamesDlg*>(modal);
        // Other modal widgets are declined, and so is a second Configure Games dialog, which would
        // otherwise overwrite the values recorded from the first.
        if (dialog == nullptr || opened) {
            return false;
        }
        opened = true;
        // The state is recorded here and checked later, since accepting the dialog changes the
        // title, the current game and the list's text.
        titleWhileConfiguring = Frame().windowTitle();
        currentWhileConfiguring = Document().GetCurrentGame();
        emptyListWhileConfiguring = Frame().GetServerListView()->EmptyListText();
        // The tab has to be read before the loop below switches to the Quake 3 page.
        tabWhileConfiguring = dialog->Tabs()->currentIndex();
        // Centred over the window, which is maximised: over the screen's work area, where the
        // window is about to be even if the window manager has not made it so yet.
        offCentre = dialog->geometry().center() - Frame().screen()->availableGeometry().center();
        for (CGameConfigPage* page : dialog->Pages()) {
            if (page->Game().GetGameId() == GAME_QUAKE3) {
                dialog->Tabs()->setCurrentWidget(page);
                BoxTitled(*page, "Installed")->setChecked(true);
            }
        }
        dialog->accept();
        return true;
    });
    Open(false);
    // The dialog opens by itself once the window's event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
    EXPECT_EQ(titleWhileConfiguring, "Tarnwick");
    EXPECT_EQ(currentWhileConfiguring, nullptr);
    // No game was found: the first page, and the empty list says what to do.
    EXPECT_EQ(tabWhileConfiguring, 0);
    EXPECT_EQ(emptyListWhileConfiguring,
              QStringLiteral(u"No game is installed yet: choose Game > Configure Games\u2026"));
    // The Manhattan length adds both offsets: 2 across and 2 down pass, 3 and 2 do not. The small
    // allowance covers the rounding of centres to whole pixels.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
    EXPECT_TRUE(Frame().isMaximized());
    // A second wait is needed because the flag is set at the start of the handler, before the
    // dialog is accepted and the document gets its game.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().GetCurrentGame() != nullptr; }, 5000));
    EXPECT_EQ(Document().GetCurrentGame()->GetGameId(), GAME_QUAKE3);
    EXPECT_EQ(Frame().windowTitle(), "Quake 3 - Tarnwick");
    EXPECT_EQ(Frame().GetServerListView()->EmptyListText(), QString());
}

// A game found installed on the first run is the page Configure Games opens on; without any
// game after it, the list keeps saying what to do.
TEST_F(WindowTest, FirstRunOpensOnTheDetectedGamesPage) {
    {
        QtSettingsStore store(SettingsFile(), nullptr);
        tarnwick::test::PointMastersAt(store, 9);
        store.Sync();
    }
    const std::filesystem::path bin = folder_ / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path program = bin / "ioquake3";
    tarnwick::test::WriteFile(program, "#!/bin/sh\n");
    // The file needs execute permission to count as a program; its content is just the shell line.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The search path must name the folder before Open, because the window looks for games during
    // its first run.
    searchPath_ = bin.string();
    QString shownGame;
    ModalAnswers answers([&](QWidget* modal) {
        auto* dialog = qobject_cast<CConfigureGamesDlg*>(modal);
        // The title doubles as the flag for having answered: it is empty until the first Configure
        // Games dialog has been seen.
        if (dialog == nullptr || !shownGame.isEmpty()) {
            return false;
        }
        // The current tab's index also picks the page below, which relies on tabs and pages being
        // in the same order.
        shownGame = dialog->Tabs()->tabText(dialog->Tabs()->currentIndex());
        // Unticked again: no game is installed after it.
        BoxTitled(*dialog->Pages()[static_cast<std::size_t>(dialog->Tabs()->currentIndex())],
                  "Installed")
            ->setChecked(false);
        dialog->accept();
        return true;
    });
    Open(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownGame.isEmpty(); }, 5000));
    EXPECT_EQ(shownGame, "Quake 3");
    // The title is set before the dialog is accepted, so the test also waits until no modal widget
    // is left. Otherwise the checks below could see the state from before the choice took effect.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    // The program is still on the search path, but the unticked box decides: detection alone does
    // not make a game current.
    EXPECT_EQ(Document().GetCurrentGame(), nullptr);
    EXPECT_EQ(Frame().windowTitle(), "Tarnwick");
    EXPECT_FALSE(Frame().GetServerListView()->EmptyListText().isEmpty());
}

} // namespace
} // namespace tarnwick::ui::test
