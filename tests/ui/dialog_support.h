#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarnwick::ui::test {

// The button showing the text (mnemonic marks aside) among the widget's children in its own
// window (not in a dialog opened over it).
inline QAbstractButton* Button(const QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->window() == root->window() && button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

inline void Click(const QWidget* root, const QString& text) {
    if (QAbstractButton* button = Button(root, text)) {
        button->click();
    }
}

inline bool IsEnabled(const QWidget* root, const QString& text) {
    const QAbstractButton* button = Button(root, text);
    return button != nullptr && button->isEnabled();
}

// Lets closed dialogs that delete themselves go.
inline void DeleteClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text of the message box open over the widget, closed; "" when none is open.
inline QString TakeMessage(const QWidget* owner) {
    for (QMessageBox* box : owner->findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            const QString text = box->text();
            box->accept();
            DeleteClosed();
            return text;
        }
    }
    return {};
}

} // namespace tarnwick::ui::test
