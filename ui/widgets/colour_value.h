#pragma once

#include <QColor>
#include <cstdint>

namespace tarnwick::ui {

// Colours are stored as 0x00BBGGRR values: red in the low byte, blue in the third.
QColor ColourFromValue(std::uint32_t value);
std::uint32_t ValueFromColour(const QColor& colour);

} // namespace tarnwick::ui
