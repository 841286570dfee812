/*
 * Exercises four small dialogs without a document or a network: each is built from plain values,
 * operated through its widgets and then asked for its result. Two concerns recur. Text from
 * outside has to be shown literally and returned byte for byte, even if it is not UTF-8, and a
 * dialog that needs a text must not be confirmed while its field is empty.
 */
#include "tests/ui/dialog_support.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/favourites_dialog.h"
#include "ui/dialogs/find_server_dialog.h"
#include "ui/dialogs/password_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::Button;
using test::Click;
using test::IsEnabled;

// Besides tags and placeholders this holds [*], which Qt replaces in window titles as the mark of
// a modified document.
const std::string kHostile = "<b>bold</b><img src=\"x\"> %1 %n [*]";

std::vector<QString> LabelTexts(const QWidget* dialog) {
    std::vector<QString> texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts.push_back(label->text());
    }
    return texts;
}

// Gives the first label whose whole text matches, or null, so callers assert before they look at
// its format.
const QLabel* LabelShowing(const QWidget* dialog, const QString& text) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

TEST(PasswordDialog, ShowsTheServerLiterallyAndGivesTheMaskedText) {
    CPasswordDlg dialog("10.0.0.5", 27960, kHostile, "stored");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password"));
    const QLabel* address = LabelShowing(&dialog, QStringLiteral("10.0.0.5:27960"));
    ASSERT_NE(address, nullptr);
    const QLabel* name = LabelShowing(&dialog, QString::fromStdString(kHostile));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.PasswordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.PasswordField()->text(), QStringLiteral("stored"));
    EXPECT_EQ(dialog.Password(), "stored");

    // An empty password, a very long one and one with blanks, quotes, a semicolon and a non-ASCII
    // letter must come back without trimming, shortening or substitution.
    for (const QString& typed : {QString(), QString(10000, QLatin1Char('p')),
                                 QStringLiteral("  spaces \" and ; %1 \u00E9")}) {
        dialog.PasswordField()->setText(typed);
        EXPECT_EQ(dialog.Password(), typed.toStdString());
    }
}

TEST(PasswordDialog, AStoredPasswordThatIsNotUtf8ComesBackUnchanged) {
    // The lone byte 0xE4 is not valid UTF-8, so the field shows it as the Latin-1 letter. An
    // untouched field has to give back that single byte, not the two bytes 0xC3 0xA4 that
    // converting the shown text would produce.
    const std::string stored = "p\xE4ss";
    CPasswordDlg dialog("host", 1, "name", stored);
    EXPECT_EQ(dialog.PasswordField()->text(), QStringLiteral(u"p\u00E4ss"));
    EXPECT_EQ(dialog.Password(), stored);
}

TEST(FavouritesDialog, SortedEditableGroupsAndANameIsNeeded) {
    // The groups arrive unsorted, and one is in Latin-1: its 0xE9 appears in the list as the UTF-8
    // pair 0xC3 0xA9 and sorts after "zz".
    CFavouritesDlg dialog({"clan", "Best", "\xE9t\xE9", "zz"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Favourites"));
    QComboBox* group = dialog.GroupField();
    EXPECT_TRUE(group->isEditable());
    std::vector<std::string> entries;
    for (int i = 0; i < group->count(); ++i) {
        entries.push_back(group->itemText(i).toStdString());
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Best", "clan", "zz", "\xC3\xA9t\xC3\xA9"}));
    // No group is preselected, which is why OK starts disabled.
    EXPECT_EQ(group->currentText(), QString());
    // Looks the button up anew at each call, so it reports the state after the latest edit.
    const auto ok = [&] {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
    };
    EXPECT_FALSE(ok());

    // Chosen: the group's own bytes, even when they are not UTF-8.
    group->setCurrentIndex(3);
    EXPECT_TRUE(ok());
    EXPECT_EQ(dialog.GroupName(), "\xE9t\xE9");
    // Typed: as typed, blanks and all.
    group->setEditText(QStringLiteral("   "));
    EXPECT_TRUE(ok());
    EXPECT_EQ(dialog.GroupName(), "   ");
    group->setEditText(QString::fromStdString(kHostile));
    EXPECT_EQ(dialog.GroupName(), kHostile);
    // Clearing the field disables OK again, whereas the three blanks above counted as a name.
    group->setEditText(QString());
    EXPECT_FALSE(ok());
}

TEST(FindServerDialog, FindConfirmsWithTheTextAndBothOptions) {
    CFindServerDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find Server"));
    EXPECT_EQ(dialog.Text(), QString());
    EXPECT_FALSE(dialog.IsCaseSensitive());
    EXPECT_FALSE(dialog.IsNameOnly());
    auto* text = dialog.findChild<QLineEdit*>();
    // With nothing to look for, Find waits (Enter too).
    EXPECT_FALSE(IsEnabled(&dialog, QStringLiteral("Find")));
    // Enter on an empty field must not slip past the disabled button; the dialog was shown first
    // so that isVisible() can tell.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(text, QStringLiteral("Clan %1"));
    EXPECT_TRUE(IsEnabled(&dialog, QStringLiteral("Find")));
    Button(&dialog, QStringLiteral("Case sensitive"))->click();
    // Enter in the text field is Find.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), QStringLiteral("Clan %1"));
    EXPECT_TRUE(dialog.IsCaseSensitive());
    EXPECT_FALSE(dialog.IsNameOnly());

    // A second dialog with the other option ticked, confirmed by the button instead of Enter,
    // shows that the two options are kept apart.
    CFindServerDlg other;
    Button(&other, QStringLiteral("Name only"))->click();
    QTest::keyClicks(other.findChild<QLineEdit*>(), QStringLiteral("x"));
    Click(&other, QStringLiteral("Find"));
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_TRUE(other.IsNameOnly());
}

TEST(AboutDialog, IconVersionAndCredits) {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Tarnwick"));
    const std::vector<QString> texts = LabelTexts(&dialog);
    // Searches for a part of a label's text, so the credits may be spread over labels or stand
    // within longer sentences.
    const auto shows = [&](const QString& part) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const QString& text) { return text.contains(part); });
    };
    EXPECT_TRUE(shows(QStringLiteral("Tarnwick Version 1.2")));
    EXPECT_TRUE(shows(QStringLiteral("IP database:")));
    EXPECT_TRUE(shows(QStringLiteral("ip-location-db")));
    EXPECT_TRUE(shows(QStringLiteral("CC BY 4.0")));
    EXPECT_TRUE(shows(QStringLiteral("Mark James")));
    EXPECT_FALSE(shows(QStringLiteral("GeoLite"))); // not the data we ship
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    // The icon is recognised as a label with a pixmap; one such label is enough.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return !label->pixmap().isNull(); }));
    Click(&dialog, QStringLiteral("OK"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarnwick::ui
