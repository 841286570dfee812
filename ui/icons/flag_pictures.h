#pragma once

#include <QPixmap>
#include <QString>
#include <vector>

namespace tarnwick::ui {

// The country flags, one picture per flag index of the country lookup, cut from the shipped
// strip resources/flags.png (18 x 12 pixels each, picture i at x = 18 i).
class FlagPictures {
public:
    // The strip compiled into the program.
    FlagPictures();
    // A strip file; one that cannot be read gives no pictures.
    explicit FlagPictures(const QString& stripFile);

    int Count() const { return static_cast<int>(flags_.size()); }
    // The flag of an index; a null pixmap for -1 (no country) or any index without a picture.
    QPixmap Flag(int index) const;

private:
    std::vector<QPixmap> flags_;
};

} // namespace tarnwick::ui
