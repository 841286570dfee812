#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QTreeWidgetItem;

namespace tarnwick::ui {

class CEditableTreeCtrl;

// "Customise Filter": the chain of filter-tree levels as a tree, root "Game", each level the
// only child of the one before. Add puts "<somevar>" below the selected item (above its former
// child) and edits it; Edit edits the selected level; Delete removes it and hangs its child on
// its parent. OK writes the chain back as the levels; Cancel changes nothing.
class CCustomiseFilterDlg : public QDialog {
    Q_OBJECT
public:
    CCustomiseFilterDlg(std::vector<std::string>& levels, QWidget* parent = nullptr);

    CEditableTreeCtrl* Tree() const { return tree_; }

    void Add();
    void Edit();
    void Delete();

    // Enter and Escape during an edit end the edit, not the dialog.
    void accept() override;
    void reject() override;

private:
    std::vector<std::string>& levels_;
    CEditableTreeCtrl* tree_;
    QTreeWidgetItem* root_;
};

} // namespace tarnwick::ui
