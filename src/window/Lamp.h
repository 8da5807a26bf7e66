#pragma once

#include <QPixmap>
#include <QWidget>

namespace pupitre {

// A round lamp: a circle as wide as the smaller side of its box, centred in it,
// with a thin outline and filled with a colour number (0x00BBGGRR). It stays
// round in any box. Assistive technology reads its colour and whether it is lit.
class Lamp : public QWidget {
    Q_OBJECT

public:
    static constexpr quint32 kOffColour = 0xC0C0C0;

    // `index` is the lamp's place in its row, 0 at the left.
    explicit Lamp(int index, QWidget* parent = nullptr);
    int index() const noexcept { return index_; }

    void setFillColor(quint32 colourNumber);
    quint32 fillColor() const noexcept { return colour_; }
    bool isLit() const noexcept { return colour_ != kOffColour; }

    // What assistive technology reads: "Lámpara 1, roja, encendida".
    QString spokenName() const;

    // The colour number as Qt's colour.
    static QColor toQColor(quint32 colourNumber);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The lamp paints what lies behind its box from a copy of it, so a step
    // repaints the two lamps and nothing underneath them. The copy is taken
    // once shown, and again whenever the look of what is behind may change.
    void captureBackground();
    void dropBackground();

    int index_;
    quint32 colour_ = kOffColour;
    QPixmap background_;
    bool capturePending_ = false;
};

} // namespace pupitre
