/*
 * Checks that text from outside reaches the screen as the characters it holds. The first test
 * feeds raw bytes to ToDisplayText and compares the string it makes of them. The others pass one
 * string full of markup, placeholders and entities through each helper, then read it back from the
 * label, tool tip, window or message box that shows it.
 */
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"

#include <QLabel>
#include <QTextDocument>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace tarnwick::ui {
namespace {

// A server name that would draw, link or fill placeholders if it were read as anything but
// plain text.
const QString kHostile = QStringLiteral("<b>bold</b><img src=\"x\"> %1 %n [*] &amp;");

TEST(DisplayText, Utf8AsUtf8AndOtherBytesAsLatin1) {
    const struct {
        std::string bytes;
        QString shown;
    } cases[] = {
        {"", QString()},
        {"^1Clan|Server", QStringLiteral("^1Clan|Server")},
        {"caf\xC3\xA9", QStringLiteral(u"caf\u00E9")},
        {"caf\xE9", QStringLiteral(u"caf\u00E9")},
        {"\xF0\x9F\x8E\xAE", QString::fromUtf8("\xF0\x9F\x8E\xAE")},
        {"\xC3\xA9\xFF", QStringLiteral(u"\u00C3\u00A9\u00FF")}, // one bad byte: all Latin-1
        // Control characters are dropped, DEL and C1 controls too; lines and tabs stay.
        {std::string("a\0b", 3), QStringLiteral("ab")},
        {"\x1B[2Jname\x7F\x01\x1F", QStringLiteral("[2Jname")},
        {"\xC2\x9B"
         "31mred\xC2\x85",
         QStringLiteral("31mred")}, // UTF-8 C1 controls
        {"\x9B"
         "31m\xE9",
         QStringLiteral(u"31m\u00E9")}, // Latin-1 C1 control
        {"two\nlines\tand a tab", QStringLiteral("two\nlines\tand a tab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(ToDisplayText(c.bytes), c.shown);
    }
    // The way back writes UTF-8, so a name that arrived as Latin-1 bytes does not return to those
    // bytes.
    EXPECT_EQ(FromDisplayText(QStringLiteral(u"caf\u00E9")), "caf\xC3\xA9");
}

TEST(PlainText, LabelsToolTipsTitlesAndMessagesShowOutsideTextLiterally) {
    std::unique_ptr<QLabel> label(MakePlainLabel(kHostile));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), kHostile);

    QTextDocument tip;
    tip.setHtml(PlainToolTip(kHostile));
    EXPECT_EQ(tip.toPlainText(), kHostile);
    // Qt guesses whether a tool tip is rich text. The helper's result must pass that guess, or its
    // escapes would be shown as they stand.
    EXPECT_TRUE(Qt::mightBeRichText(PlainToolTip(kHostile)));

    QWidget window;
    SetPlainWindowTitle(&window, kHostile);
    // windowHandle() is null until the native window exists, and winId() creates it. The title is
    // read there because QWidget treats "[*]" in a title as its mark for unsaved changes.
    window.winId();
    EXPECT_EQ(window.windowHandle()->title(), kHostile);

    EXPECT_EQ(FillMessage(QStringLiteral("Unable to open %1 to import servers"), kHostile),
              QStringLiteral("Unable to open ") + kHostile + QStringLiteral(" to import servers"));
    // Filling one placeholder after the other would give "%2 and %2" and then "b and b"; a value
    // that looks like a placeholder must stay as it is.
    EXPECT_EQ(FillMessage(QStringLiteral("%1 and %2"), QStringLiteral("%2"), QStringLiteral("b")),
              QStringLiteral("%2 and b"));
}

TEST(PlainText, MessageBoxIsPlainAndWindowModal) {
    QWidget owner;
    QMessageBox* box = ShowPlainMessage(&owner, QMessageBox::Warning, kHostile);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), kHostile);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    // Closing deletes the box, so it must not be used after this.
    box->accept();
}

} // namespace
} // namespace tarnwick::ui
