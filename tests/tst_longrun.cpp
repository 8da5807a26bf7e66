// SPDX-License-Identifier: MIT
// Many inputs in any order, and a long run: the rules of the panel hold at
// every step, checked against a model of them.

#include "WidgetTestMain.h"
#include "port/PortOutput.h"
#include "sequencer/TickTimer.h"
#include "window/Lamp.h"
#include "window/frmPupitre.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <fstream>

using pupitre::frmPupitre;
using pupitre::Sequencer;

namespace {

// Checks each byte as it arrives instead of keeping them all.
class CheckingPort : public pupitre::PortOutput {
public:
    void Out32(std::uint16_t address, std::uint8_t value) override
    {
        ++writes;
        if (address != 0x378 || value != expected)
            ++wrong;
        last = value;
    }
    std::uint64_t writes = 0;
    std::uint64_t wrong = 0;
    std::uint8_t expected = 0x01;
    std::uint8_t last = 0;
};

// The rules the panel must keep, as plainly as they can be said. The speed
// rule is the sequencer's own (its table is tst_sequencer::speedRules): here
// the window must follow it, press after press.
struct Model {
    int period = 300;
    int sentido = 1;
    int pos = 0;

    void faster() { period = Sequencer::faster(period); }
    void slower() { period = Sequencer::slower(period); }
    void step() { pos = sentido == 1 ? (pos + 1) % 3 : (pos + 2) % 3; }
};

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

struct Panel {
    CheckingPort port;
    frmPupitre window{port};
    Model model;
    std::array<QPushButton*, 4> buttons{};

    Panel()
    {
        const char* names[] = {"cmdDer", "cmdIzq", "cmdMas", "cmdMen"};
        for (std::size_t i = 0; i < 4; ++i)
            buttons[i] = window.findChild<QPushButton*>(names[i]);
        // The model follows every click, however the click came about.
        QObject::connect(buttons[0], &QPushButton::clicked, [this] { model.sentido = 1; });
        QObject::connect(buttons[1], &QPushButton::clicked, [this] { model.sentido = 2; });
        QObject::connect(buttons[2], &QPushButton::clicked, [this] { model.faster(); });
        QObject::connect(buttons[3], &QPushButton::clicked, [this] { model.slower(); });
    }

    pupitre::TickTimer& timer() const
    {
        return *window.findChild<pupitre::TickTimer*>(QStringLiteral("tmr"));
    }

    void tick()
    {
        model.step();
        port.expected = Sequencer::Salidas[std::size_t(model.pos)];
        emit timer().timeout();
    }

    // Empty when the panel and the model agree and the rules hold.
    QString broken(std::uint64_t ticks) const
    {
        const int period = timer().interval();
        if (period < 20 || period > 5000 || period % 20 != 0)
            return QString("period %1 off the grid").arg(period);
        if (period != model.period)
            return QString("period %1, expected %2").arg(period).arg(model.period);
        if (window.sequencer().sentido() != model.sentido)
            return QString("direction %1, expected %2")
                .arg(window.sequencer().sentido())
                .arg(model.sentido);
        if (window.sequencer().pos() != model.pos)
            return QString("lamp %1 lit, expected %2").arg(window.sequencer().pos()).arg(model.pos);
        int lit = 0;
        for (int i = 0; i < 3; ++i)
            lit += window.led(i).isLit();
        if (lit != 1 || !window.led(model.pos).isLit())
            return QString("%1 lamps lit").arg(lit);
        if (port.writes != ticks + 1 || port.wrong != 0)
            return QString("%1 writes after %2 ticks, %3 wrong")
                .arg(port.writes)
                .arg(ticks)
                .arg(port.wrong);
        return {};
    }
};

void sendKey(QWidget* to, Qt::Key key, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r", autoRepeat);
    QApplication::sendEvent(to, &event);
}

} // namespace

class tst_longrun : public QObject {
    Q_OBJECT

private slots:
    void randomPressesAndTicksKeepTheRules();
    void millionStepsKeepTheRulesAndTheMemory();
};

void tst_longrun::randomPressesAndTicksKeepTheRules()
{
    const QByteArray given = qgetenv("PUPITRE_SEED");
    const quint32 seed = given.isEmpty() ? QRandomGenerator::global()->generate() : given.toUInt();
    QRandomGenerator random(seed);
    const QString replay = QString("replay with PUPITRE_SEED=%1").arg(seed);

    Panel panel;
    QVERIFY(panel.window.load());
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel.window));
    panel.timer().stop(); // ticks come from this test, in among the presses

    std::uint64_t ticks = 0;
    for (int action = 0; action < 30000; ++action) {
        QPushButton* button = panel.buttons[random.bounded(4)];
        switch (random.bounded(6)) {
        case 0:
            panel.tick();
            ++ticks;
            break;
        case 1:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        case 2: // a burst of fast clicks
            for (int n = random.bounded(1, 30); n > 0; --n)
                QTest::mouseClick(button, Qt::LeftButton);
            break;
        case 3:
            button->setFocus();
            QTest::keyClick(button, random.bounded(2) ? Qt::Key_Space : Qt::Key_Return);
            break;
        case 4: { // a key held down: auto-repeated presses, then the release
            button->setFocus();
            const Qt::Key key = random.bounded(2) ? Qt::Key_Space : Qt::Key_Return;
            sendKey(button, key, QEvent::KeyPress, false);
            for (int n = random.bounded(1, 40); n > 0; --n)
                sendKey(button, key, QEvent::KeyPress, true);
            sendKey(button, key, QEvent::KeyRelease, false);
            break;
        }
        case 5: // Tab somewhere, then Space on whatever has the focus
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            break;
        }
        const QString fault = panel.broken(ticks);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(QString("action %1: %2; %3").arg(action).arg(fault, replay)));
    }
    QVERIFY2(ticks > 1000, qPrintable(replay));
}

void tst_longrun::millionStepsKeepTheRulesAndTheMemory()
{
    Panel panel;
    QVERIFY(panel.window.load());
    panel.timer().stop();

    constexpr std::uint64_t kSteps = 1'000'000;
    long residentAtTenth = 0;
    for (std::uint64_t step = 1; step <= kSteps; ++step) {
        if (step % 997 == 0)
            panel.buttons[(step / 997) % 2]->click(); // a direction change now and then
        panel.tick();
        if (step % 100'000 == 0) {
            const QString fault = panel.broken(step);
            QVERIFY2(fault.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(fault)));
        }
        if (step == kSteps / 10)
            residentAtTenth = residentKiB();
    }
    QCOMPARE(panel.port.writes, kSteps + 1);
    QCOMPARE(panel.port.wrong, std::uint64_t(0));
    // Nine hundred thousand steps later the process is no bigger: even one
    // byte kept per step would show as most of a megabyte.
    const long growth = residentKiB() - residentAtTenth;
    QVERIFY2(growth < 512, qPrintable(QString("grew by %1 KiB").arg(growth)));
}

PUPITRE_WIDGET_TEST_MAIN(tst_longrun)
#include "tst_longrun.moc"
