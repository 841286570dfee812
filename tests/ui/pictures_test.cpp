/*
 * Checks the drawn icons and the country flags by looking at their pixels. Measure boils a picture
 * down to its opaque pixels, its colours and whether its corners are clear, and the icon tests set
 * lower bounds on these, so that a blank or flat picture fails while artwork can still be
 * adjusted. Flags are compared pixel for pixel with the strip they are cut from.
 */
#include "core/country/country_lookup.h"
#include "ui/icons/app_icon.h"
#include "ui/icons/flag_pictures.h"
#include "ui/icons/list_icons.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace tarnwick::ui {
namespace {

// Opaque pixels and distinct colours of a picture.
struct Coverage {
    int opaque = 0;
    std::set<QRgb> colours;
    bool cornersClear = true;
};

Coverage Measure(const QImage& image) {
    Coverage coverage;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Mostly opaque pixels only: the faint ones along smoothed edges would otherwise
            // inflate both the area and the number of colours.
            if (qAlpha(pixel) > 200) {
                ++coverage.opaque;
                coverage.colours.insert(pixel);
            }
        }
    }
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(argb.width() - 1, 0), QPoint(0, argb.height() - 1),
          QPoint(argb.width() - 1, argb.height() - 1)}) {
        // One corner that is not fully transparent is enough to turn this false for good.
        coverage.cornersClear &= qAlpha(argb.pixel(corner)) == 0;
    }
    return coverage;
}

TEST(ListIcons, PadlockAndPunkBusterAreDistinctTwelvePixelPictures) {
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap padlock = PadlockPixmap(ratio);
        const QPixmap punkBuster = PunkBusterPixmap(ratio);
        for (const QPixmap& icon : {padlock, punkBuster}) {
            EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(12, 12));
            EXPECT_EQ(icon.size(), QSize(12, 12) * ratio);
            const Coverage coverage = Measure(icon.toImage());
            // The bound grows with the area: 30 of 144 pixels at ratio 1, 120 of 576 at ratio 2.
            EXPECT_GE(coverage.opaque, 30 * ratio * ratio);
            EXPECT_GE(coverage.colours.size(), 3u);
            EXPECT_TRUE(coverage.cornersClear);
        }
        EXPECT_NE(padlock.toImage(), punkBuster.toImage());
    }
}

TEST(ApplicationIcon, SharpAtEveryUsualSize) {
    const QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 22, 32, 48, 256}) {
        const QPixmap pixmap = icon.pixmap(size, size);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        const Coverage coverage = Measure(pixmap.toImage());
        // At least half the square, for instance 128 of 256 pixels at size 16.
        EXPECT_GE(coverage.opaque, size * size / 2) << size;
        EXPECT_GE(coverage.colours.size(), 8u) << size;
        EXPECT_TRUE(coverage.cornersClear) << size; // rounded corners
    }
}

TEST(FlagPictures, OnePicturePerFlagIndexCutFromTheStrip) {
    const FlagPictures flags;
    ASSERT_EQ(flags.Count(), CountryLookup::kCodeCount);
    // QImage comparison takes the pixel format into account, so both sides are converted to the
    // same one.
    const QImage strip =
        QImage(QStringLiteral(":/tarnwick/flags.png")).convertToFormat(QImage::Format_ARGB32);
    for (const std::string_view code : {"de", "fr", "us", "gb"}) {
        const int index = CountryLookup::FlagIndexOf(code);
        ASSERT_GE(index, 0);
        const QPixmap flag = flags.Flag(index);
        ASSERT_EQ(flag.size(), QSize(18, 12));
        // Flags lie side by side, 18 pixels wide: index 3 starts at x = 54.
        EXPECT_EQ(flag.toImage().convertToFormat(QImage::Format_ARGB32),
                  strip.copy(index * 18, 0, 18, 12));
    }
    EXPECT_NE(flags.Flag(CountryLookup::FlagIndexOf("de")).toImage(),
              flags.Flag(CountryLookup::FlagIndexOf("fr")).toImage());
    // The count itself is one past the last valid index.
    for (const int none : {-1, CountryLookup::kCodeCount, -1000}) {
        EXPECT_TRUE(flags.Flag(none).isNull()) << none;
    }
    // A strip that cannot be loaded gives an empty set, and asking it for a flag gives a null
    // pixmap.
    const FlagPictures missing(QStringLiteral("/nonexistent/flags.png"));
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_TRUE(missing.Flag(0).isNull());
}

} // namespace
} // namespace tarnwick::ui
