#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace tarnwick::ui {

// "Find Server": the text to look for in the listed servers, "Case sensitive" and "Name only".
// Find confirms the dialog; it waits while the text is empty.
class CFindServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindServerDlg(QWidget* parent = nullptr);

    // As shown on screen, to compare with the cells as the list shows them.
    QString Text() const;
    bool IsCaseSensitive() const;
    bool IsNameOnly() const;

    void accept() override;

private:
    QLineEdit* text_;
    QCheckBox* caseSensitive_;
    QCheckBox* nameOnly_;
};

} // namespace tarnwick::ui
