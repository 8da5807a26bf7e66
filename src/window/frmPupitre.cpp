#include "frmPupitre.h"

#include "ErrorReport.h"
#include "Lamp.h"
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

QLabel* label(const char* name, const QString& caption, QWidget* parent, QRect geometry)
{
    auto* text = new QLabel(caption, parent);
    text->setObjectName(QLatin1String(name));
    text->setGeometry(geometry);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFont(panelFont("Tahoma", 9.75, true));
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
    icon.addFile(QStringLiteral(":/icons/pupitre-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/pupitre-32.png"), QSize(32, 32));
    setWindowIcon(icon);
    setFont(panelFont("MS Sans Serif", 8));
    setFixedSize(261, 155);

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
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (...) {
        fail("Unknown error");
    }
    return false;
}

void frmPupitre::fail(const char* message)
{
    failed_ = true;
    tmr->stop(); // no further step while the message waits for the user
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
    handle([this] {
        // Subtract first, floor afterwards; the timer's own period is the only copy.
        int period = checked::sub(tmr->interval(), kPeriodStepMs);
        if (period <= 0)
            period = kMinPeriodMs;
        tmr->setInterval(period);
        showPeriod();
    });
}

void frmPupitre::cmdMen_Click()
{
    handle([this] {
        // The ceiling is tested before the addition, so the period never passes it.
        const int period = tmr->interval();
        if (period < kMaxPeriodMs)
            tmr->setInterval(checked::add(period, kPeriodStepMs));
        showPeriod();
    });
}

void frmPupitre::showPeriod()
{
    const int period = tmr->interval();
    cmdMas->setToolTip(QStringLiteral("Más rápido (paso actual: %1 ms; mínimo %2 ms)")
                           .arg(period)
                           .arg(kMinPeriodMs));
    cmdMen->setToolTip(QStringLiteral("Más lento (paso actual: %1 ms; máximo %2 ms)")
                           .arg(period)
                           .arg(kMaxPeriodMs));
}

} // namespace pupitre
