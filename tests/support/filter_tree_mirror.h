/*
 * Replays FilterTree events onto a separate tree of texts. A reset copies the whole tree again,
 * while an insertion adds just the one announced child, so a missed or misplaced event leaves the
 * two different. Matches() then compares them recursively. Selection, expansion and selector
 * events do not touch the copy; they are recorded for the test to inspect.
 */
#pragma once

// A copy of a filter tree kept up to date only through its listener, the way an item model
// adapter follows it; after every change it must equal the tree.

#include "core/document/filter_tree.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

class MirrorListener : public FilterTreeListener {
public:
    struct Node {
        std::string text;
        std::vector<Node> children;
    };

    // Copies the tree as it stands but does not register itself as a listener. It keeps a
    // reference, so the tree must outlive it.
    explicit MirrorListener(const FilterTree& tree) : tree_(tree) { Copy(); }

    void OnTreeAboutToReset() override { ++resets; }
    void OnTreeReset() override { Copy(); }
    void OnNodeAboutToBeInserted(const FilterNode& parent, int row) override {
        Node& mirror = Find(parent);
        // Announced before it happens: both still have the old children.
        EXPECT_EQ(static_cast<int>(mirror.children.size()), parent.ChildCount());
        EXPECT_LE(row, parent.ChildCount());
        pending_ = true;
    }
    void OnNodeInserted(const FilterNode& parent, int row) override {
        EXPECT_TRUE(pending_);
        pending_ = false;
        Node& mirror = Find(parent);
        // The new node starts without children, even if the tree's child has some; those need
        // insertion events of their own.
        mirror.children.insert(mirror.children.begin() + row, {parent.Child(row)->Text(), {}});
        ++insertions;
    }
    void OnSelectionSet(const FilterNode* node) override { selections.push_back(node); }
    void OnNodeExpanded(const FilterNode& node) override { expanded.push_back(&node); }
    void OnSelectorChanged(Selector selector) override { selectorChanges.push_back(selector); }

    bool Matches() const {
        if (!tree_.Root()) {
            return !root_.has_value();
        }
        return root_ && Same(*root_, *tree_.Root());
    }

    int resets = 0;
    int insertions = 0;
    std::vector<const FilterNode*> selections;
    std::vector<const FilterNode*> expanded;
    std::vector<Selector> selectorChanges;

private:
    static Node CopyOf(const FilterNode& node) {
        Node copy{node.Text(), {}};
        for (int i = 0; i < node.ChildCount(); ++i) {
            copy.children.push_back(CopyOf(*node.Child(i)));
        }
        return copy;
    }
    void Copy() {
        root_.reset();
        if (tree_.Root()) {
            root_ = CopyOf(*tree_.Root());
        }
    }
    // The mirror of a node, found by the rows from the root down.
    Node& Find(const FilterNode& node) {
        std::vector<int> rows;
        // Prepending while climbing gives root-first order: the child at row 2 of the root's child
        // at row 1 yields {1, 2}. The root yields no rows and so maps to root_, which must hold a
        // value.
        for (const FilterNode* n = &node; n->Parent() != nullptr; n = n->Parent()) {
            rows.insert(rows.begin(), n->Row());
        }
        Node* mirror = &*root_;
        for (int row : rows) {
            mirror = &mirror->children.at(static_cast<std::size_t>(row));
        }
        return *mirror;
    }
    static bool Same(const Node& mirror, const FilterNode& node) {
        if (mirror.text != node.Text() ||
            static_cast<int>(mirror.children.size()) != node.ChildCount()) {
            return false;
        }
        for (int i = 0; i < node.ChildCount(); ++i) {
            // Also checks the tree's own row and parent links, which Find() relies on.
            if (node.Child(i)->Row() != i || node.Child(i)->Parent() != &node ||
                !Same(mirror.children[static_cast<std::size_t>(i)], *node.Child(i))) {
                return false;
            }
        }
        return true;
    }

    const FilterTree& tree_;
    std::optional<Node> root_;
    bool pending_ = false;
};

} // namespace tarnwick::test
