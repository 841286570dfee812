// The filter tree pane and the two selectors over the document's filter tree: a node the person
// selects filters the list, new values arrive as insertions, each game's position comes back,
// and the selectors list and choose.
#include "tests/window/window_support.h"
#include "ui/views/filter_view.h"
#include "ui/views/server_list_view.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

namespace tarnwick::ui::test {
namespace {

// Exercises the filter tree and the version selector with a few known servers, by real mouse
// clicks on tree nodes and by selector signals, and reads the outcome from the list's row count
// and the document's filters. Tests open the window, add servers and call ShowServers before they
// look up nodes. Nodes are found by their texts from the root down, and looked up afresh after a
// change, since rows move and a game switch replaces the tree. A model tester watches the tree's
// model throughout.
class FilterPane : public WindowTest {
protected:
    void Open() {
        WindowTest::Open();
        // In Fatal mode the first broken model rule ends the program. A test that opens the window
        // twice gets a new tester for the model of that run.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    CFilterView* Tree() { return FilterTreePane(); }
    FilterTreeModel* Model() { return Tree()->Model(); }
    // The index of a path of node texts below the root ("" for the root).
    QModelIndex At(const std::vector<QString>& path) {
        // An empty path skips the loop and returns the root. Texts are compared exactly, case
        // included.
        QModelIndex index = Model()->index(0, 0);
        for (const QString& text : path) {
            QModelIndex found;
            for (int row = 0; row < Model()->rowCount(index); ++row) {
                if (Model()->index(row, 0, index).data().toString() == text) {
                    found = Model()->index(row, 0, index);
                }
            }
            if (!found.isValid()) {
                // The function returns a value, so a fatal ASSERT cannot be used here. It records
                // the failure and hands back an invalid index, which callers may check.
                ADD_FAILURE() << "no node " << text.toStdString();
                return {};
            }
            index = found;
        }
        return index;
    }
    std::vector<QString> Children(const QModelIndex& parent) {
        std::vector<QString> texts;
        for (int row = 0; row < Model()->rowCount(parent); ++row) {
            texts.push_back(Model()->index(row, 0, parent).data().toString());
        }
        return texts;
    }
    void ClickNode(const QModelIndex& index) {
        // visualRect gives viewport coordinates, so a node scrolled out of view would be clicked
        // outside the visible area. Scrolling has to come first.
        Tree()->scrollTo(index);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                          Tree()->visualRect(index).center());
    }
    void AddServers() {
        AddServer(27960, {{"sv_hostname", "a"},
                          {"gamename", "osp"},
                          {"g_gametype", "0"},
                          {"mapname", "q3dm6"},
                          {"protocol", "68"}});
        // This server and the next share a mod and a game type. Their maps differ only in case and
        // their protocols differ, so they make one map node but two versions.
        AddServer(27961, {{"sv_hostname", "b"},
                          {"gamename", "baseq3"},
                          {"g_gametype", "0"},
                          {"mapname", "Q3DM6"},
                          {"protocol", "71"}});
        AddServer(27962, {{"sv_hostname", "c"},
                          {"gamename", "baseq3"},
                          {"g_gametype", "0"},
                          {"mapname", "q3dm6"},
                          {"protocol", "68"}});
        // Without a gamename this server falls under "<Unknown>". The four then split into 1 for
        // osp, 2 for baseq3 and 1 unknown, the row counts the tests expect.
        AddServer(27963, {{"sv_hostname", "d"}, {"g_gametype", "0"}, {"mapname", "q3dm1"}});
    }
    int ListRows() { return Frame().GetServerListView()->Model()->RowCount(); }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(FilterPane, ANodeTheTreeCutsShowsWholeInItsToolTip) {
    Open();
    const std::string longMap = "q3_a_map_whose_name_is_far_too_long_for_a_narrow_pane";
    AddServer(
        27960,
        {{"sv_hostname", "a"}, {"gamename", "osp"}, {"g_gametype", "0"}, {"mapname", longMap}});
    AddServer(27961,
              {{"sv_hostname", "b"}, {"gamename", "osp"}, {"g_gametype", "0"}, {"mapname", "dm6"}});
    ShowServers();
    // Nodes under a collapsed parent have no visual rectangle, so the tree is expanded and its
    // events are processed before anything is measured.
    Tree()->expandAll();
    QApplication::processEvents();
    const QModelIndex cut = At({"osp", "FFA", QString::fromStdString(longMap)});
    ASSERT_TRUE(cut.isValid());
    // The node must really be wider than its place, or the tool tip check would prove nothing. The
    // short name beside it shows the opposite case, with no tip.
    ASSERT_GT(Tree()->sizeHintForIndex(cut).width(), Tree()->visualRect(cut).width());
    EXPECT_EQ(ToolTipAt(*Tree(), cut), QString::fromStdString(longMap));
    EXPECT_EQ(ToolTipAt(*Tree(), At({"osp", "FFA", "dm6"})), QString());
}

TEST_F(FilterPane, GroupsTheServersByTheGamesLevels) {
    Open();
    AddServers();
    ShowServers();
    const QModelIndex root = Model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), "Quake 3");
    EXPECT_TRUE(Tree()->isExpanded(root));
    // The nodes are sorted by text, not by arrival: osp was added first but comes last, and "<"
    // sorts before the letters.
    EXPECT_EQ(Children(root), (std::vector<QString>{"<Unknown>", "baseq3", "osp"}));
    // One game type below baseq3, and below it the map values that differ only in case share a
    // node.
    const QModelIndex baseq3 = At({"baseq3"});
    ASSERT_EQ(Model()->rowCount(baseq3), 1);
    const std::vector<QString> maps = Children(Model()->index(0, 0, baseq3));
    ASSERT_EQ(maps.size(), 1u);
    // Lower case is compared because either spelling may name the shared node.
    EXPECT_EQ(maps[0].toLower(), "q3dm6");
}

TEST_F(FilterPane, ASelectedNodeFiltersTheListAndTheRootShowsAll) {
    Open();
    AddServers();
    ShowServers();
    ASSERT_EQ(ListRows(), 4);
    Tree()->expandAll();
    // The recorder is a local object, so it has to leave the document again before the test ends.
    tarnwick::test::RecorderView recorder;
    Document().AddView(&recorder);
    ClickNode(At({"baseq3"}));
    EXPECT_EQ(ListRows(), 2);
    // The "?" is the fallback for a missing condition, so a filter that was never set cannot pass
    // as a value.
    EXPECT_EQ(Document().GetFilterConditions().Get("gamename", "?"), "baseq3");
    ASSERT_FALSE(recorder.hints.empty());
    EXPECT_EQ(recorder.hints.back(), HINT_FILTER_CHANGED);
    // The tree view itself must be named as the sender of the change.
    EXPECT_EQ(recorder.senders.back(), Document().FilterTreeView());
    ClickNode(At({"<Unknown>"}));
    EXPECT_EQ(ListRows(), 1);
    ClickNode(At({}));
    EXPECT_EQ(ListRows(), 4);
    Document().RemoveView(&recorder);
}

TEST_F(FilterPane, NewValuesArriveAsInsertionsWithoutAReset) {
    Open();
    AddServers();
    ShowServers();
    ClickNode(At({"osp"}));
    // The spies start after the first fill of the tree, so they count just what the new server
    // causes.
    QSignalSpy resets(Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
    AddServer(27964, {{"sv_hostname", "e"}, {"gamename", "cpma"}});
    Document().UpdateAllViews(nullptr, HINT_SERVERS_REFRESHED);
    EXPECT_EQ(resets.count(), 0);
    // One server can add nodes on several levels, so the number of insertions is not fixed.
    EXPECT_GE(inserted.count(), 1);
    // The new node goes in before osp, which moves from row 2 to row 3. The selection must
    // therefore follow the node and not its row number.
    EXPECT_EQ(Children(Model()->index(0, 0)),
              (std::vector<QString>{"<Unknown>", "baseq3", "cpma", "osp"}));
    // The person's node stays selected.
    EXPECT_EQ(Tree()->currentIndex(), At({"osp"}));
}

TEST_F(FilterPane, EachGamesPositionComesBack) {
    Configure([](SettingsStore& store) { tarnwick::test::MarkInstalled(store, GAME_WARSOW); });
    tarnwick::test::ListMaster empty("WSWServers.xml");
    // The empty list is on disk before the window opens, so switching to Warsow finds a server
    // list of its own.
    SaveList(empty, DataFolder(), nullptr);
    Open();
    AddServers();
    ShowServers();
    ClickNode(At({"baseq3"}));
    ASSERT_EQ(ListRows(), 2);
    Frame().Action(CommandId::GameWarsow)->trigger();
    EXPECT_EQ(Model()->index(0, 0).data().toString(), "Warsow");
    Frame().Action(CommandId::GameQuake3)->trigger();
    EXPECT_EQ(Tree()->currentIndex(), At({"baseq3"}));
    // Qt keeps the current index and the selection apart, so both have to be restored.
    EXPECT_TRUE(Tree()->selectionModel()->isSelected(At({"baseq3"})));
    EXPECT_EQ(ListRows(), 2);

    // And from one run to the next.
    Close();
    // No servers are added after this second opening: the two rows must come from the saved list
    // together with the restored position.
    Open();
    EXPECT_EQ(Tree()->currentIndex(), At({"baseq3"}));
    EXPECT_EQ(ListRows(), 2);
}

TEST_F(FilterPane, SelectorsListSortedValuesAndFilterByTheChoice) {
    Open();
    AddServers();
    ShowServers();
    QComboBox* versions = VersionSelector();
    // Three entries are the one for all versions plus two distinct ones, although there are four
    // servers: two share protocol 68 and the one without a protocol adds no entry.
    ASSERT_EQ(versions->count(), 3);
    EXPECT_EQ(versions->itemText(0), "<All versions>");
    // The versions as the servers' records name them, sorted.
    EXPECT_EQ(versions->itemText(1), "Protocol 71");
    EXPECT_EQ(versions->itemText(2), "Q3 1.32");
    versions->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends when a person chooses, so the test
    // emits it itself.
    emit versions->activated(1);
    EXPECT_EQ(Document().GetProtocolFilter(), "Protocol 71");
    EXPECT_EQ(ListRows(), 1);
    versions->setCurrentIndex(0);
    emit versions->activated(0);
    EXPECT_EQ(Document().GetProtocolFilter(), "");
    // Going back to the first entry takes the filter off, and the list grows from 1 row to all 4.
    EXPECT_EQ(ListRows(), 4);
}

} // namespace
} // namespace tarnwick::ui::test
