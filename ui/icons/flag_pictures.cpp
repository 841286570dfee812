/*
 * Cuts one wide image into equal tiles at construction and hands them out by index, with a null
 * pixmap for an index outside the tiles cut.
 */
#include "ui/icons/flag_pictures.h"

#include "core/country/country_lookup.h"

#include <QImage>

namespace tarnwick::ui {

FlagPictures::FlagPictures() : FlagPictures(QStringLiteral(":/tarnwick/flags.png")) {}

FlagPictures::FlagPictures(const QString& stripFile) {
    const QImage strip(stripFile);
    constexpr int width = CountryLookup::kFlagWidth;
    constexpr int height = CountryLookup::kFlagHeight;
    if (strip.isNull() || strip.height() < height) {
        return;
    }
    // Whole tiles only: a strip 40 pixels wide gives 40 / 18 = 2, and its last 4 columns are
    // dropped.
    const int count = std::min(strip.width() / width, CountryLookup::kCodeCount);
    flags_.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        flags_.push_back(QPixmap::fromImage(strip.copy(index * width, 0, width, height)));
    }
}

QPixmap FlagPictures::Flag(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return flags_[static_cast<std::size_t>(index)];
}

} // namespace tarnwick::ui
