// SPDX-License-Identifier: MIT
#include "frmPupitre.h"

#include "ErrorReport.h"
#include "Lamp.h"
#include "PortMessages.h"
#include "port/PortOutput.h"
#include "sequencer/Checked.h"
#include "sequencer/TickTimer.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>

namespace pupitre {
namespace {

// The layout is in pixels of 15 twips (96 dpi); under high-DPI scaling these
// are device-independent pixels.
QGroupBox* frame(const char* name, QWidget* parent, QRect geometry)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

// The faces the panel was drawn with, then metric-alike stand-ins for machines
// that lack them, so the captions keep their widths in their fixed boxes.
QFont panelFont(const char* face, qreal points, bool bold = false)
{
    QFont font{QString::fromLatin1(face)};
    font.setFamilies(
        {QLatin1String(face), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The captions' boxes are fixed. Where neither the panel's face nor a
// stand-in with its metrics is installed, the fallback face runs wider; the
// caption then gets a slightly smaller size rather than losing its last letters.
QFont fitted(QFont font, const QString& text, int width)
{
    constexpr qreal kSmallest = 6.0;
    while (QFontMetricsF(font).horizontalAdvance(text) > width && font.pointSizeF() > kSmallest)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

QLabel* label(const char* name, const QString& caption, QWidget* parent, QRect geometry)
{
    auto* text = new QLabel(caption, parent);
    text->setObjectName(QLatin1String(name));
    text->setGeometry(geometry);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFont(fitted(panelFont("Tahoma", 9.75, true), caption, text->contentsRect().width()));
    return text;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent, QRect geometry)
{
    auto* push = new QPushButton(caption, parent);
    push->setObjectName(QLatin1String(name));
    push->setGeometry(geometry);
    push->setAutoDefault(true); // Enter clicks the focused button, as Space does
    return push;
}

} // namespace

frmPupitre::frmPupitre(PortOutput& port, QWidget* parent)
    : QWidget(parent)
    , Frame1(frame("Frame1", this, {9, 9, 151, 58}))
    , Frame2(frame("Frame2", this, {9, 72, 151, 73}))
    , Frame3(frame("Frame3", this, {168, 9, 82, 136}))
    , Label1(label("Label1", QStringLiteral("Sentido de giro"), Frame2, {27, 12, 106, 16}))
    , Label2(label("Label2", QStringLiteral("Velocidad"), Frame3, {9, 15, 64, 22}))
    , cmdIzq(button("cmdIzq", QStringLiteral("<<"), Frame2, {33, 36, 37, 25}))
    , cmdDer(button("cmdDer", QStringLiteral(">>"), Frame2, {81, 36, 37, 25}))
    , cmdMas(button("cmdMas", QStringLiteral("+"), Frame3, {24, 39, 37, 35}))
    , cmdMen(button("cmdMen", QStringLiteral("-"), Frame3, {24, 81, 37, 35}))
    , tmr(new TickTimer(this))
    , port_(port)
    , sequencer_(*this, *tmr, port)
{
    setObjectName(QStringLiteral("frmPupitre"));
    setWindowTitle(QStringLiteral("Pupitre"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pupitre-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setFont(panelFont("MS Sans Serif", 8));
    setFixedSize(261, 155);
    // The layout is fixed: no maximise button for the window manager to offer.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    cmdMas->setFont(panelFont("MS Sans Serif", 18));
    cmdMen->setFont(panelFont("MS Sans Serif", 18));

    const std::array<int, Sequencer::kLampCount> lampLeft{24, 60, 99};
    for (int i = 0; i < Sequencer::kLampCount; ++i) {
        // One control array: every lamp is "Leds", told apart by its index.
        auto* lamp = new Lamp(i, Frame1);
        lamp->setObjectName(QStringLiteral("Leds"));
        lamp->setGeometry(lampLeft[std::size_t(i)], 24, 25, 19);
        Leds[std::size_t(i)] = lamp;
    }

    tmr->setObjectName(QStringLiteral("tmr"));

    // What a screen reader says; the captions on screen are the panel's own.
    Frame1->setAccessibleName(tr("Lamps"));
    Frame2->setAccessibleName(Label1->text());
    Frame3->setAccessibleName(Label2->text());
    cmdIzq->setAccessibleName(tr("Right to left"));
    cmdIzq->setAccessibleDescription(
        tr("The light travels right to left at the next step: red, green, yellow."));
    cmdDer->setAccessibleName(tr("Left to right"));
    cmdDer->setAccessibleDescription(
        tr("The light travels left to right at the next step: red, yellow, green."));
    cmdMas->setAccessibleName(tr("Faster"));
    cmdMen->setAccessibleName(tr("Slower"));

    setTabOrder(cmdIzq, cmdDer);
    setTabOrder(cmdDer, cmdMas);
    setTabOrder(cmdMas, cmdMen);
    cmdIzq->setFocus();

    connect(tmr, &TickTimer::timeout, this, &frmPupitre::tmr_Timer);
    connect(cmdDer, &QPushButton::clicked, this, &frmPupitre::cmdDer_Click);
    connect(cmdIzq, &QPushButton::clicked, this, &frmPupitre::cmdIzq_Click);
    connect(cmdMas, &QPushButton::clicked, this, &frmPupitre::cmdMas_Click);
    connect(cmdMen, &QPushButton::clicked, this, &frmPupitre::cmdMen_Click);
}

frmPupitre::~frmPupitre() = default;

const Lamp& frmPupitre::led(int position) const
{
    return *checked::at(Leds, position);
}

void frmPupitre::closeEvent(QCloseEvent* event)
{
    tmr->stop();
    port_.stopWriting(); // a byte still waiting its turn would land after the close
    if (presence_)
        presence_->setEnabled(false);
    QWidget::closeEvent(event);
}

void frmPupitre::setLampFill(int position, ColourNumber colour)
{
    checked::at(Leds, position)->setFillColor(colour);
}

template <typename Body> bool frmPupitre::handle(Body&& body)
{
    try {
        body();
        return true;
    } catch (const StopRequested&) {
        // A signal came while start-up waited for the port: it ends the
        // program as a close would, with nothing written.
        close();
    } catch (const std::exception& error) {
        fail(errorMessage(error).toUtf8().constData());
    } catch (...) {
        fail(unknownErrorMessage().toUtf8().constData());
    }
    return false;
}

void frmPupitre::fail(const char* message)
{
    failed_ = true;
    tmr->stop(); // no further step while the message waits for the user
    port_.stopWriting();
    if (presence_)
        presence_->setEnabled(false);
    reportError(isVisible() ? this : nullptr, message);
    emit failed();
}

bool frmPupitre::load()
{
    return handle([this] {
        sequencer_.startUp();
        showPeriod();
        watchPresence();
    });
}

void frmPupitre::watchPresence()
{
    // The port is bound by start-up's write; from then on a port that can vanish
    // is watched between steps too, so a long period does not hide its loss.
    const int fd = port_.presenceFd();
    if (fd < 0)
        return;
    presence_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(presence_, &QSocketNotifier::activated, this,
            [this] { handle([this] { port_.checkPresent(); }); });
}

void frmPupitre::Mover(std::uint8_t Dire)
{
    sequencer_.Mover(Dire);
}

void frmPupitre::tmr_Timer()
{
    handle([this] { sequencer_.tick(); });
}

void frmPupitre::cmdDer_Click()
{
    handle([this] { sequencer_.setSentido(Sequencer::kForward); });
}

void frmPupitre::cmdIzq_Click()
{
    handle([this] { sequencer_.setSentido(Sequencer::kBackward); });
}

void frmPupitre::cmdMas_Click()
{
    // The timer's own period is the only copy of it.
    handle([this] {
        tmr->setInterval(Sequencer::faster(tmr->interval()));
        showPeriod();
    });
}

void frmPupitre::cmdMen_Click()
{
    handle([this] {
        tmr->setInterval(Sequencer::slower(tmr->interval()));
        showPeriod();
    });
}

void frmPupitre::showPeriod()
{
    const int period = tmr->interval();
    const QString faster = tr("Shortens the step by %1 ms (now %2 ms; shortest %3 ms)")
                               .arg(Sequencer::kPeriodStepMs)
                               .arg(period)
                               .arg(Sequencer::kMinPeriodMs);
    const QString slower = tr("Lengthens the step by %1 ms (now %2 ms; longest %3 ms)")
                               .arg(Sequencer::kPeriodStepMs)
                               .arg(period)
                               .arg(Sequencer::kMaxPeriodMs);
    cmdMas->setToolTip(faster);
    cmdMas->setAccessibleDescription(faster);
    cmdMen->setToolTip(slower);
    cmdMen->setAccessibleDescription(slower);
}

} // namespace pupitre
