/*
 * Derives the colour of shaded rows from a list's background, and holds the on/off switch that
 * signals its changes.
 */
#include "ui/lists/row_shading.h"

#include "ui/widgets/colour_value.h"

#include <algorithm>

namespace tarnwick::ui {

QColor ShadedRowColour(const QColor& background) {
    constexpr std::uint32_t kDarkBelow = 0x808081;
    constexpr int kStep = 0x14;
    const int step = ValueFromColour(background) < kDarkBelow ? kStep : -kStep;
    const QColor rgb = background.toRgb();
    // Pure red is 0x0000FF, so it gets lighter: red stays at 255 and the others become 20.
    const auto shift = [step](int channel) { return std::clamp(channel + step, 0, 255); };
    return QColor(shift(rgb.red()), shift(rgb.green()), shift(rgb.blue()));
}

RowShading::RowShading(bool enabled, QObject* parent) : QObject(parent), enabled_(enabled) {}

void RowShading::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Sent after enabled_ is set, so slots calling IsEnabled see the new value.
    emit Changed(enabled);
}

} // namespace tarnwick::ui
