/*
 * Drives the settings dialog as a form over a SettingsValues that the test owns: the constructor
 * fills the widgets from it, and OK writes them back into the same object while Cancel leaves it
 * alone. The values must therefore outlive the dialog. Widgets are found by caption, by class or
 * by object name, so captions and the order of creation are part of what these tests rely on. The
 * later tests feed in numbers beyond the permitted ranges and check where they end up.
 */
#include "tests/ui/dialog_support.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/widgets/colour_button.h"
#include "ui/widgets/colour_value.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::Button;
using test::Click;

// The cast gives null when the button with this caption is not a check box, which the layout test
// asserts against before the other tests use the result unchecked.
QCheckBox* Box(const QWidget* dialog, const QString& text) {
    return qobject_cast<QCheckBox*>(Button(dialog, text));
}

// One caption for each of the seven switches that the OK test compares. Some end in a colon and
// some do not; the lookup uses them as written here.
const QString kBoxes[] = {
    QStringLiteral("Minimise to systray:"),  QStringLiteral("Minimise on startup:"),
    QStringLiteral("Minimise on connect:"),  QStringLiteral("Close on connect:"),
    QStringLiteral("Shade alternate rows:"), QStringLiteral("Fast refresh"),
    QStringLiteral("Use ICMP ping"),
};

TEST(SettingsDialog, LayoutTextsAndTheSlider) {
    SettingsValues values;
    CSettingsDlg dialog(values);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
    std::vector<QString> groups;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        groups.push_back(group->title());
    }
    // The titles come in the order in which the groups were created, and the blank at the end of
    // each is part of the text.
    EXPECT_EQ(groups,
              (std::vector<QString>{QStringLiteral("General "), QStringLiteral("Appearance "),
                                    QStringLiteral("Server Query ")}));
    for (const QString& text : kBoxes) {
        QCheckBox* box = Box(&dialog, text);
        ASSERT_NE(box, nullptr);
        // Right to left puts the tick box after its caption.
        EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft) << text.toStdString();
    }
    std::vector<QString> labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        labels.push_back(label->text());
    }
    // "1" and "20" mark the ends of the slider. Each text is merely searched for, so further
    // labels or another order do no harm.
    for (const QString& text :
         {QStringLiteral("Favourites colour:"), QStringLiteral("Full colour:"),
          QStringLiteral("Query multiple servers:"), QStringLiteral("1"), QStringLiteral("20")}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end())
            << text.toStdString();
    }
    const QSlider* slider = dialog.findChild<QSlider*>();
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(slider->value(), 20); // the right end
}

TEST(SettingsDialog, FastRefreshDisablesTheQueryCount) {
    // Both starting states are tried, as the slider has to be right when the dialog opens and also
    // follow the box. With fast on, the slider starts disabled and one click enables it.
    for (const bool fast : {true, false}) {
        SettingsValues values;
        values.fastRefresh = fast;
        CSettingsDlg dialog(values);
        auto* slider = dialog.findChild<QSlider*>();
        EXPECT_EQ(slider->isEnabled(), !fast);
        Box(&dialog, QStringLiteral("Fast refresh"))->click();
        EXPECT_EQ(slider->isEnabled(), fast);
    }
}

TEST(SettingsDialog, OkWritesEveryValueBackAndCancelNone) {
    const SettingsValues start;
    for (const bool ok : {true, false}) {
        SettingsValues values = start;
        CSettingsDlg dialog(values);
        // Flipping each box gives a value that differs from the start whatever the default is, so
        // one that is not written back shows up.
        for (const QString& text : kBoxes) {
            Box(&dialog, text)->click();
        }
        dialog.findChild<QSlider*>()->setValue(1);
        // Without a name this finds the first spin box, which has to be the watch interval; the
        // one for the ping samples is fetched by its object name.
        QSpinBox* watch = dialog.findChild<QSpinBox*>();
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->value(), 60);
        watch->setValue(300);
        auto* samples = dialog.findChild<QSpinBox*>(QStringLiteral("pingSamples"));
        ASSERT_NE(samples, nullptr);
        EXPECT_EQ(samples->value(), 3);
        EXPECT_EQ(samples->minimum(), 1);
        EXPECT_EQ(samples->maximum(), 10);
        samples->setValue(1);
        // The order matters below: 0 is the favourites colour and 1 the full colour.
        const QList<ColourButton*> colours = dialog.findChildren<ColourButton*>();
        ASSERT_EQ(colours.size(), 2);
        EXPECT_EQ(colours[0]->Colour(), ColourFromValue(start.favouritesColour));
        EXPECT_EQ(colours[1]->Colour(), ColourFromValue(start.fullColour));
        // The desktop's colour chooser, starting at the button's colour.
        colours[1]->click();
        // The chooser is still open after click() returns, so it does not block, and the test can
        // operate it like a user.
        ASSERT_NE(colours[1]->OpenChooser(), nullptr);
        EXPECT_EQ(colours[1]->OpenChooser()->currentColor(), QColor(Qt::red));
        colours[1]->OpenChooser()->setCurrentColor(QColor(0x10, 0x20, 0x30));
        colours[1]->OpenChooser()->accept();
        test::DeleteClosed();
        colours[0]->SetColour(QColor(Qt::green));

        Click(&dialog, ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        if (!ok) {
            // Cancel comes after the same edits as OK, and the whole structure must still equal
            // the start.
            EXPECT_EQ(values, start);
            continue;
        }
        EXPECT_EQ(values.minimiseToSysTray, !start.minimiseToSysTray);
        EXPECT_EQ(values.minimiseOnStartup, !start.minimiseOnStartup);
        EXPECT_EQ(values.minimiseOnConnect, !start.minimiseOnConnect);
        EXPECT_EQ(values.closeOnConnect, !start.closeOnConnect);
        EXPECT_EQ(values.shadeAlternateRows, !start.shadeAlternateRows);
        EXPECT_EQ(values.fastRefresh, !start.fastRefresh);
        EXPECT_EQ(values.useICMPPing, !start.useICMPPing);
        EXPECT_EQ(values.queryServerCount, 1);
        // The stored value keeps red in the lowest byte: red 0x10, green 0x20 and blue 0x30 give
        // 0x302010. Pure green reads the same in either byte order, so this line is the one that
        // pins it.
        EXPECT_EQ(values.fullColour, 0x302010u);
        EXPECT_EQ(values.favouritesColour, 0x00FF00u);
        EXPECT_EQ(values.watchInterval, 300);
        EXPECT_EQ(values.pingSamples, 1);
    }
}

// Watching: "Never" for 0, and never more often than every 10 s.
TEST(SettingsDialog, WatchIntervalIsOffOrTenSecondsToAnHour) {
    // From 1 to 9 the interval is raised, as 3 becomes 10, whereas 0 stays 0 because it means off.
    // The upper end is an hour, so 9000 becomes 3600.
    const struct {
        int typed;
        int kept;
    } cases[] = {{0, 0}, {3, 10}, {10, 10}, {3600, 3600}, {9000, 3600}};
    for (const auto& test : cases) {
        SettingsValues values;
        CSettingsDlg dialog(values);
        QSpinBox* watch = dialog.findChild<QSpinBox*>();
        watch->setValue(test.typed);
        if (test.typed == 0) {
            EXPECT_EQ(watch->text(), QStringLiteral("Never"));
        }
        Click(&dialog, QStringLiteral("OK"));
        EXPECT_EQ(values.watchInterval, test.kept) << test.typed;
    }
}

TEST(SettingsDialog, QueryCountsOutsideTheRangeShowAtItsEnds) {
    // A stored count can lie outside the slider's 1 to 20: 0 and -3 show as 1, 99 shows as 20, and
    // 7 is left as it is.
    for (const auto& [stored, shown] : {std::pair{0, 1}, {-3, 1}, {7, 7}, {99, 20}}) {
        SettingsValues values;
        values.queryServerCount = stored;
        CSettingsDlg dialog(values);
        EXPECT_EQ(dialog.findChild<QSlider*>()->value(), shown) << stored;
    }
}

} // namespace
} // namespace tarnwick::ui
