// SPDX-License-Identifier: MIT
#pragma once

#include "sequencer/Colours.h"

#include <QWidget>

namespace pupitre {

// A round lamp: a circle as wide as the smaller side of its box, centred in it,
// with a thin outline and filled with a colour number (0x00BBGGRR). It stays
// round in any box. Assistive technology reads it as an image whose name says
// its place, its colour and whether it is lit.
class Lamp : public QWidget {
    Q_OBJECT

public:
    // `index` is the lamp's place in its row, 0 at the left.
    explicit Lamp(int index, QWidget* parent = nullptr);
    int index() const noexcept { return index_; }

    void setFillColor(ColourNumber colour);
    ColourNumber fillColor() const noexcept { return colour_; }
    bool isLit() const noexcept { return colour_ != kOffColour; }

    // What assistive technology reads: "Lamp 1, red, lit".
    QString spokenName() const;

    // The colour number as Qt's colour.
    static QColor toQColor(ColourNumber colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    ColourNumber colour_ = kOffColour;
};

} // namespace pupitre
