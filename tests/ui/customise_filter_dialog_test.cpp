/*
 * Checks the dialog that edits a list of filter levels as a tree with one child per item, and the
 * tree control beneath it. The dialog shows the caller's levels below a fixed root named "Game"
 * and writes the vector back on OK, so each test keeps that vector alive longer than the dialog.
 * Single commands come first, then typing in place, then whole chains with OK or Cancel, and last
 * the moving of items on a bare tree.
 */
#include "tests/ui/dialog_support.h"
#include "ui/dialogs/customise_filter_dialog.h"
#include "ui/dialogs/editable_tree.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::Click;

// The tree as a chain of texts from the root down; fails when an item has two children.
std::vector<std::string> Chain(const CEditableTreeCtrl* tree) {
    std::vector<std::string> chain;
    // Unless there is exactly one root, the walk does not start and the chain comes back empty.
    const QTreeWidgetItem* item = tree->topLevelItemCount() == 1 ? tree->topLevelItem(0) : nullptr;
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    while (item != nullptr) {
        chain.push_back(item->text(0).toStdString());
        EXPECT_LE(item->childCount(), 1) << chain.back();
        // Items with a child must be expanded as well, so that the whole chain is visible to the
        // user.
        EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << chain.back();
        item = item->childCount() > 0 ? item->child(0) : nullptr;
    }
    return chain;
}

// Gives null when the text is missing and also when it occurs more than once, so a doubtful match
// is not picked silently. The search has to be recursive because all levels lie below the root.
QTreeWidgetItem* Find(const CEditableTreeCtrl* tree, const std::string& text) {
    const auto found =
        tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

std::string Selected(const CEditableTreeCtrl* tree) {
    const QTreeWidgetItem* item = tree->SelectedItem();
    return item != nullptr ? item->text(0).toStdString() : "(none)";
}

// Gives null when no line edit is open at the current item. An editor lasts for one edit, so fetch
// it again after each Add or Edit.
QLineEdit* Editor(const CEditableTreeCtrl* tree) {
    return qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
}

TEST(CustomiseFilterDialog, ChainEdits) {
    // Add puts the new item between the selected one and its child. Delete lets the child move up
    // and selects it, or selects the parent when there is no child. The root can be added to but
    // not edited or deleted, and without a selection no command does anything.
    const struct {
        const char* command;
        const char* selected; // nullptr: nothing selected
        std::vector<std::string> chain;
        std::string selectedAfter;
        bool editing;
    } cases[] = {
        {"Add", "Game", {"Game", "<somevar>", "A", "B"}, "<somevar>", true},
        {"Add", "A", {"Game", "A", "<somevar>", "B"}, "<somevar>", true},
        {"Add", "B", {"Game", "A", "B", "<somevar>"}, "<somevar>", true},
        {"Delete", "A", {"Game", "B"}, "B", false},
        {"Delete", "B", {"Game", "A"}, "A", false},
        {"Edit", "A", {"Game", "A", "B"}, "A", true},
        {"Edit", "Game", {"Game", "A", "B"}, "Game", false},
        {"Delete", "Game", {"Game", "A", "B"}, "Game", false},
        {"Add", nullptr, {"Game", "A", "B"}, "(none)", false},
        {"Edit", nullptr, {"Game", "A", "B"}, "(none)", false},
        {"Delete", nullptr, {"Game", "A", "B"}, "(none)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + (c.selected ? c.selected : "nothing"));
        std::vector<std::string> levels{"A", "B"};
        CCustomiseFilterDlg dialog(levels);
        dialog.show();
        CEditableTreeCtrl* tree = dialog.Tree();
        const QAbstractItemModelTester tester(
            tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(Chain(tree), (std::vector<std::string>{"Game", "A", "B"}));
        EXPECT_EQ(tree->SelectedItem(), nullptr) << "nothing is selected on opening";
        if (c.selected != nullptr) {
            tree->SelectItem(Find(tree, c.selected));
        }
        Click(&dialog, QString::fromLatin1(c.command));
        EXPECT_EQ(tree->IsEditing(), c.editing);
        EXPECT_EQ(Chain(tree), c.chain);
        EXPECT_EQ(Selected(tree), c.selectedAfter);
        EXPECT_EQ(levels, (std::vector<std::string>{"A", "B"})) << "nothing changes before OK";
    }
}

TEST(CustomiseFilterDialog, InPlaceEditsEndWithEnterOrEscapeAndOkWritesTheChain) {
    std::vector<std::string> levels{"gamename", "mapname"};
    CCustomiseFilterDlg dialog(levels);
    dialog.show();
    CEditableTreeCtrl* tree = dialog.Tree();

    // Add a level and type its key; Enter ends the edit and leaves the dialog open.
    tree->SelectItem(Find(tree, "gamename"));
    Click(&dialog, QStringLiteral("Add"));
    QLineEdit* editor = Editor(tree);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("<somevar>"));
    editor->setText(QStringLiteral("g_gametype"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The end of an edit can arrive through the event queue, so pending events are handled before
    // the state is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree->IsEditing());
    // The key must be used up by the editor. If it reached the dialog, it could press the default
    // button and close it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Chain(tree), (std::vector<std::string>{"Game", "gamename", "g_gametype", "mapname"}));

    // Escape cancels an edit, and only the edit.
    tree->SelectItem(Find(tree, "mapname"));
    Click(&dialog, QStringLiteral("Edit"));
    editor = Editor(tree);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("dropped"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Chain(tree).back(), "mapname");

    // OK during an edit keeps the typed text; a second OK closes with the chain written.
    Click(&dialog, QStringLiteral("Edit"));
    // Escape left "mapname" selected, so Edit opens the same item again.
    Editor(tree)->setText(QStringLiteral("map name with blanks %1 <b>"));
    Click(&dialog, QStringLiteral("OK"));
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(dialog.isVisible());
    Click(&dialog, QStringLiteral("OK"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The root is not a level and is missing from the result.
    EXPECT_EQ(levels,
              (std::vector<std::string>{"gamename", "g_gametype", "map name with blanks %1 <b>"}));
}

TEST(CustomiseFilterDialog, OkAndCancelOnWholeChains) {
    // A lone E9 byte is not valid UTF-8. Converting it to a QString as UTF-8 and back would change
    // it, so an untouched level cannot simply be read back from the item's text.
    const std::string latin1 = "caf\xE9";
    const struct {
        std::vector<std::string> levels;
        std::vector<std::string> deleted;
        bool ok;
        std::vector<std::string> after;
    } cases[] = {
        // Only the root left: no levels.
        {{"a", "b"}, {"a", "b"}, true, {}},
        {{"a", "b"}, {"a", "b"}, false, {"a", "b"}},
        // An untouched level keeps its bytes, even when they are not UTF-8.
        {{latin1, "", "b"}, {"b"}, true, {latin1, ""}},
        {{}, {}, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> levels = c.levels;
        CCustomiseFilterDlg dialog(levels);
        for (const std::string& level : c.deleted) {
            // Find needs each deleted text to be unique in the tree. Delete is called directly, so
            // the dialog does not have to be shown.
            dialog.Tree()->SelectItem(Find(dialog.Tree(), level));
            dialog.Delete();
        }
        Click(&dialog, c.ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        EXPECT_EQ(levels, c.after);
    }
}

TEST(EditableTree, MovingRefusesToHangAnItemBelowItself) {
    CEditableTreeCtrl tree;
    // Each item is created under its parent and belongs to the tree, which deletes them all. The
    // result is the chain root, a, b, c.
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("root")});
    auto* a = new QTreeWidgetItem(root, {QStringLiteral("a")});
    auto* b = new QTreeWidgetItem(a, {QStringLiteral("b")});
    auto* c = new QTreeWidgetItem(b, {QStringLiteral("c")});
    // c lies below a, so this move would cut both off from the root in a loop.
    EXPECT_FALSE(CEditableTreeCtrl::MoveItem(a, c));
    EXPECT_FALSE(CEditableTreeCtrl::MoveItem(a, nullptr));
    EXPECT_FALSE(CEditableTreeCtrl::MoveItem(nullptr, a));
    // Moving an item onto itself, or to the parent it already has, counts as success and leaves it
    // in place.
    EXPECT_TRUE(CEditableTreeCtrl::MoveItem(a, a));
    EXPECT_TRUE(CEditableTreeCtrl::MoveItem(b, a));
    EXPECT_EQ(b->parent(), a);
    EXPECT_TRUE(CEditableTreeCtrl::MoveItem(b, root));
    EXPECT_EQ(b->parent(), root);
    // b is added after a, the child already there, and takes c along with it.
    EXPECT_EQ(root->indexOfChild(b), 1);
    EXPECT_EQ(c->parent(), b);
    EXPECT_TRUE(b->isExpanded());
}

} // namespace
} // namespace tarnwick::ui
