/*
 * Checks the conversion between stored colour numbers and QColor, then drives a colour button
 * through a cancelled and an accepted choice. The button is judged by its reported colour, the
 * pixels of its icon and its change signal, so a stale swatch is noticed too.
 */
#include "ui/widgets/colour_button.h"
#include "ui/widgets/colour_value.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

TEST(ColourValue, RoundTripsBlueGreenRedValues) {
    EXPECT_EQ(ColourFromValue(0x0000FF), QColor(Qt::red));
    EXPECT_EQ(ColourFromValue(0xFF0000), QColor(Qt::blue));
    // Red is in the lowest byte: 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(ColourFromValue(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ColourFromValue(0xFF123456), QColor(0x56, 0x34, 0x12)); // the top byte is unused
    for (const std::uint32_t value : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF0000u, 0x3B291Fu}) {
        EXPECT_EQ(ValueFromColour(ColourFromValue(value)), value);
    }
    // A colour held as hue, saturation and value must be converted to RGB first; hue 0 at full
    // strength is pure red.
    EXPECT_EQ(ValueFromColour(QColor::fromHsv(0, 255, 255)), 0x0000FFu);
}

// The colour the button's swatch shows in its middle.
QColor Swatch(ColourButton& button) {
    const QPixmap icon = button.icon().pixmap(button.iconSize());
    return icon.toImage().pixelColor(icon.width() / 2, icon.height() / 2);
}

TEST(ColourButton, ShowsItsColourAndTakesTheChosenOne) {
    ColourButton button{QColor(Qt::red)};
    button.show();
    EXPECT_EQ(Swatch(button), QColor(Qt::red));
    QSignalSpy changed(&button, &ColourButton::ColourChanged);

    // Cancelled: nothing changes.
    QTest::mouseClick(&button, Qt::LeftButton);
    QColorDialog* chooser = button.OpenChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentColor(), QColor(Qt::red));
    chooser->setCurrentColor(Qt::green);
    chooser->reject();
    // Deferred deletes wait for an event loop, which the test does not run here, so they are sent
    // by hand before the chooser is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button.OpenChooser(), nullptr);
    EXPECT_EQ(button.Colour(), QColor(Qt::red));
    EXPECT_EQ(changed.count(), 0);

    // Chosen: the button takes the colour and shows it.
    QTest::mouseClick(&button, Qt::LeftButton);
    chooser = button.OpenChooser();
    ASSERT_NE(chooser, nullptr);
    // The new chooser starts from the button's red, not from the green left in the cancelled one.
    EXPECT_EQ(chooser->currentColor(), QColor(Qt::red));
    chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
    chooser->accept();
    EXPECT_EQ(button.Colour(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(Swatch(button), QColor(0x12, 0x34, 0x56));
    ASSERT_EQ(changed.count(), 1);

    button.SetColour(Qt::blue);
    EXPECT_EQ(Swatch(button), QColor(Qt::blue));
}

} // namespace
} // namespace tarnwick::ui
