#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

namespace tarnwick::ui {

// A button that shows its colour filled in. A click opens the colour chooser at that colour;
// the colour chosen there becomes the button's.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(const QColor& colour = Qt::black, QWidget* parent = nullptr);

    QColor Colour() const { return colour_; }
    void SetColour(const QColor& colour);

    // The chooser while it is open, else null.
    QColorDialog* OpenChooser() const { return chooser_; }

signals:
    void ColourChanged(const QColor& colour);

private:
    void ChooseColour();
    void UpdateSwatch();

    QColor colour_;
    QColorDialog* chooser_ = nullptr;
};

} // namespace tarnwick::ui
