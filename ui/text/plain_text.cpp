#include "ui/text/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace tarnwick::ui {

QLabel* MakePlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString PlainToolTip(const QString& text) {
    // Escaped and wrapped in a paragraph, so the tool tip is always read as markup that holds
    // nothing but the text.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void SetPlainWindowTitle(QWidget* window, const QString& title) {
    // A doubled marker is Qt's way of writing one literal "[*]".
    QString literal = title;
    literal.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->setWindowTitle(literal);
}

QMessageBox* ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    auto* box =
        new QMessageBox(icon, QStringLiteral("Tarnwick"), QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

} // namespace tarnwick::ui
