// SPDX-License-Identifier: MIT
#include "Lamp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace pupitre {
namespace {

// The name is made when a screen reader asks, not at every step.
class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(Lamp* lamp)
        : QAccessibleWidget(lamp, QAccessible::Graphic) // read as an "image" on Linux
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Lamp*>(widget())->spokenName();
        return QAccessibleWidget::text(t);
    }
};

// Qt passes class names here with their namespace, hence the full name in the comparison; null
// leaves the object to other factories.
QAccessibleInterface* lampAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("pupitre::Lamp") && object && object->isWidgetType())
        return new LampAccessible(static_cast<Lamp*>(object));
    return nullptr;
}

// A colour outside the three named ones is spoken as its "#rrggbb" code.
QString colourName(ColourNumber colour)
{
    switch (colour) {
    case kRed:
        return Lamp::tr("red");
    case kYellow:
        return Lamp::tr("yellow");
    case kGreen:
        return Lamp::tr("green");
    default:
        return Lamp::toQColor(colour).name();
    }
}

} // namespace

Lamp::Lamp(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
{
    // A static local is initialised once, by the first lamp built, so further lamps do not install
    // the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(lampAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

// Red sits in the lowest byte, blue in the third: 0x00FFFF gives red 255, green 255, blue 0, which
// is yellow.
QColor Lamp::toQColor(ColourNumber colourNumber)
{
    return QColor(int(colourNumber & 0xFF), int((colourNumber >> 8) & 0xFF),
                  int((colourNumber >> 16) & 0xFF));
}

void Lamp::setFillColor(ColourNumber colourNumber)
{
    if (colourNumber == colour_)
        return;
    colour_ = colourNumber;
    update(); // this lamp's box only
    // Sent after colour_ is stored, because a reader that asks for the new name gets it from
    // spokenName(), which reads that field.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString Lamp::spokenName() const
{
    // Positions count from 0 but are spoken from 1: index 0 is "Lamp 1".
    if (!isLit())
        return tr("Lamp %1, off").arg(index_ + 1);
    return tr("Lamp %1, %2, lit").arg(index_ + 1).arg(colourName(colour_));
}

void Lamp::paintEvent(QPaintEvent*)
{
    // The shorter side sets the circle, centred along the longer one: 40 x 30 gives diameter 30 at
    // x = 5, y = 0.
    const qreal diameter = qMin(width(), height());
    const QRectF box((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.0));
    painter.setBrush(toQColor(colour_));
    // Half a pixel in, so the one-pixel outline falls on whole pixels.
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace pupitre
