/*
 * Checks the flag strip image against the country code table: the strip is one row of cells,
 * kWidth by kHeight pixels each, in the order of the codes. Both tests load it through LoadStrip
 * and stop at once if the image is null. The first walks every cell and checks its margins,
 * coverage and colours; the second finds a cell with FlagIndexOf and judges single pixels with
 * Looks.
 */
#include "core/country/country_lookup.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace tarnwick {
namespace {

constexpr int kWidth = CountryLookup::kFlagWidth;
constexpr int kHeight = CountryLookup::kFlagHeight;

QImage LoadStrip() {
    // A picture that cannot be loaded gives a null image, which stays null through the conversion,
    // so the callers' isNull check still catches it.
    QImage strip(TARNWICK_RESOURCES_DIR "/flags.png");
    return strip.convertToFormat(QImage::Format_ARGB32);
}

TEST(FlagPictures, StripHoldsOneCentredPicturePerCode) {
    const QImage strip = LoadStrip();
    ASSERT_FALSE(strip.isNull());
    ASSERT_EQ(strip.width(), kWidth * CountryLookup::kCodeCount);
    ASSERT_EQ(strip.height(), kHeight);

    for (int index = 0; index < CountryLookup::kCodeCount; ++index) {
        SCOPED_TRACE(std::string(CountryLookup::CountryCodes()[static_cast<std::size_t>(index)]));
        const int left = index * kWidth;
        int opaque = 0;
        std::set<QRgb> colours;
        for (int y = 0; y < kHeight; ++y) {
            // Every flag is at most 16 pixels wide, so the outer columns are canvas.
            EXPECT_EQ(qAlpha(strip.pixel(left, y)), 0);
            EXPECT_EQ(qAlpha(strip.pixel(left + kWidth - 1, y)), 0);
            for (int x = 0; x < kWidth; ++x) {
                const QRgb pixel = strip.pixel(left + x, y);
                // Partly transparent edge pixels count neither as coverage nor as a colour, so
                // blended edges cannot make a plain cell look like a flag.
                if (qAlpha(pixel) == 255) {
                    ++opaque;
                    colours.insert(pixel);
                }
            }
        }
        // The narrowest flag (Nepal) covers about 60 pixels, the usual 16 x 11 one 176.
        EXPECT_GE(opaque, 50);
        EXPECT_GE(colours.size(), 2u);
    }
}

enum class Hue { Red, Blue, White, Yellow, Clear };

// Sorts a pixel by loose thresholds, so that different shades of a colour pass. Blue is measured
// against the other channels, not by brightness: (0, 40, 100) passes because 100 > 0 + 50 and 100
// > 40 + 30. A partly transparent pixel matches no hue, not even Clear.
bool Looks(QRgb pixel, Hue hue) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (hue == Hue::Clear) {
        return qAlpha(pixel) == 0;
    }
    if (qAlpha(pixel) != 255) {
        return false;
    }
    switch (hue) {
    case Hue::Red:
        return r > 180 && g < 120 && b < 120;
    case Hue::Blue:
        return b > r + 50 && b > g + 30;
    case Hue::White:
        return r > 220 && g > 220 && b > 220;
    case Hue::Yellow:
        return r > 200 && g > 180 && b < 150;
    case Hue::Clear:
        break;
    }
    return false;
}

// A few flags that are easy to tell apart, spread over the table, so a shifted or reordered
// strip shows up.
TEST(FlagPictures, PicturesAreInCodeTableOrder) {
    const QImage strip = LoadStrip();
    ASSERT_FALSE(strip.isNull());
    // The coordinates are relative to the cell. "yu" and "rs" are probed at the same three points
    // and differ in each, so swapping the two fails.
    const struct {
        const char* code;
        int x;
        int y;
        Hue hue;
    } probes[] = {
        {"ad", 3, 5, Hue::Blue},    {"ad", 14, 5, Hue::Red},   {"fr", 3, 5, Hue::Blue},
        {"fr", 9, 5, Hue::White},   {"fr", 14, 5, Hue::Red},   {"jp", 9, 6, Hue::Red},
        {"jp", 3, 2, Hue::White},   {"gg", 9, 6, Hue::Yellow}, {"gg", 2, 2, Hue::White},
        {"np", 2, 5, Hue::Clear},   {"np", 9, 5, Hue::Blue},   {"sov", 14, 8, Hue::Red},
        {"sov", 4, 2, Hue::Yellow}, {"yu", 12, 2, Hue::Blue},  {"yu", 12, 5, Hue::White},
        {"yu", 12, 9, Hue::Red},    {"rs", 12, 2, Hue::Red},   {"rs", 12, 5, Hue::Blue},
        {"rs", 12, 9, Hue::White},
    };
    for (const auto& probe : probes) {
        const int index = CountryLookup::FlagIndexOf(probe.code);
        ASSERT_GE(index, 0) << probe.code;
        const QRgb pixel = strip.pixel(index * kWidth + probe.x, probe.y);
        EXPECT_TRUE(Looks(pixel, probe.hue))
            << probe.code << " at " << probe.x << "," << probe.y << ": "
            << QColor::fromRgba(pixel).name(QColor::HexArgb).toStdString();
    }
}

} // namespace
} // namespace tarnwick
