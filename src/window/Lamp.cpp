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
        : QAccessibleWidget(lamp, QAccessible::Indicator)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Lamp*>(widget())->spokenName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* lampAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("pupitre::Lamp") && object && object->isWidgetType())
        return new LampAccessible(static_cast<Lamp*>(object));
    return nullptr;
}

QString colourName(quint32 colour)
{
    switch (colour) {
    case 255:
        return QStringLiteral("roja");
    case 65535:
        return QStringLiteral("amarilla");
    case 65280:
        return QStringLiteral("verde");
    case Lamp::kOffColour:
        return QStringLiteral("gris");
    default:
        return Lamp::toQColor(colour).name();
    }
}

} // namespace

Lamp::Lamp(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(lampAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

bool Lamp::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ParentChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange: // a style may paint inactive windows otherwise
    case QEvent::ScreenChangeInternal:
        dropBackground();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Lamp::dropBackground()
{
    background_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (capturePending_ || !isVisible() || !parentWidget())
        return;
    // Not now: the parent may itself be half-way through the same change.
    capturePending_ = true;
    QMetaObject::invokeMethod(this, &Lamp::captureBackground, Qt::QueuedConnection);
}

void Lamp::captureBackground()
{
    capturePending_ = false;
    QWidget* parent = parentWidget();
    if (!parent || !isVisible())
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap behind(size() * ratio);
    behind.setDevicePixelRatio(ratio);
    behind.fill(Qt::transparent);
    // The parent's own painting and background under the box, without its children.
    parent->render(&behind, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    background_ = behind;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

QColor Lamp::toQColor(quint32 colourNumber)
{
    return QColor(int(colourNumber & 0xFF), int((colourNumber >> 8) & 0xFF),
                  int((colourNumber >> 16) & 0xFF));
}

void Lamp::setFillColor(quint32 colourNumber)
{
    if (colourNumber == colour_)
        return;
    colour_ = colourNumber;
    update(); // this lamp's box only
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString Lamp::spokenName() const
{
    if (!isLit())
        return QStringLiteral("Lámpara %1, apagada").arg(index_ + 1);
    return QStringLiteral("Lámpara %1, %2, encendida").arg(index_ + 1).arg(colourName(colour_));
}

void Lamp::paintEvent(QPaintEvent*)
{
    const qreal diameter = qMin(width(), height());
    const QRectF box((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
    QPainter painter(this);
    if (!background_.isNull())
        painter.drawPixmap(0, 0, background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.0));
    painter.setBrush(toQColor(colour_));
    // Half a pixel in, so the one-pixel outline falls on whole pixels.
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace pupitre
