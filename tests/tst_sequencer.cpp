// SPDX-License-Identifier: MIT
// The running light on its own: lamps and port bytes, step by step.

#include "Board.h"
#include "Recorder.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TickTimer.h"

#include <QTest>

using pupitre::Sequencer;
using pupitre::TickTimer;

namespace {

// Checks the running light without waiting for real time: a test calls startUp() and then drives
// the sequencer by hand through tick() or Mover(). A fake board and a recording port stand in for
// the hardware, and both add to one shared journal, so the order of lamp changes and port writes
// can be compared as a single list. Tests that step need startUp() first, which lights lamp 0 and
// sends one byte, so write counts include that byte. The speed rules are checked apart, as plain
// arithmetic on periods.
constexpr pupitre::ColourNumber kOff = pupitre::kOffColour;
constexpr std::array<pupitre::ColourNumber, 3> kLit{255, 65535, 65280};

// The sequencer is built from the three members above it, so it must stay declared after them. The
// board keeps a pointer to the journal and the port callback captures this, so a copied or moved
// Rig would still report to the old one.
struct Rig {
    Board board;
    TickTimer timer;
    Recorder port;
    std::vector<std::string> journal;
    Sequencer sequencer{board, timer, port};

    Rig()
    {
        board.journal = &journal;
        port.onWrite = [this] {
            journal.push_back("write");
        };
    }
};

} // namespace

// Qt Test runs each private slot as a test and pairs a slot ending in _data with the test of the
// same name, so both must be renamed together.
class tst_sequencer : public QObject {
    Q_OBJECT

private slots:
    void startUpRunsItsStepsInOrder();
    void stepsRunRoundTheCycle_data();
    void stepsRunRoundTheCycle();
    void everyCodeButOneStepsBackward_data();
    void everyCodeButOneStepsBackward();
    void reversalRelightsTheLampLitBefore();
    void directionOutsideAByteIsAnOverflow();
    void failedWriteComesAfterTheLampsChanged();
    void speedRules_data();
    void speedRules();
};

void tst_sequencer::startUpRunsItsStepsInOrder()
{
    Rig rig;
    // Both start at values the checks below reject, so a start-up that never writes cannot pass.
    bool timerOnAtWrite = true;
    int periodAtWrite = 0;
    // This replaces the callback set by Rig, so it has to log "write" itself while sampling the
    // timer at the moment of the write.
    rig.port.onWrite = [&] {
        rig.journal.push_back("write");
        timerOnAtWrite = rig.timer.isEnabled();
        periodAtWrite = rig.timer.interval();
    };

    rig.sequencer.startUp();

    const std::vector<std::string> expected{"lamp 0 12632256", "lamp 1 12632256", "lamp 2 12632256",
                                            "lamp 0 255", "write"};
    QCOMPARE(rig.journal, expected);
    QCOMPARE(rig.port.writes.size(), std::size_t(1));
    QCOMPARE(rig.port.writes[0].address, std::uint16_t(888));
    QCOMPARE(rig.port.writes[0].value, Sequencer::Salidas[0]);
    QCOMPARE(periodAtWrite, 300);
    QVERIFY2(!timerOnAtWrite, "the timer is enabled last, after the first write");
    QVERIFY(rig.timer.isTicking());
    QCOMPARE(rig.sequencer.sentido(), std::int16_t(1));
    QCOMPARE(rig.sequencer.pos(), std::int16_t(0));
    const std::array<std::string, 3> colores{"255", "65535", "65280"};
    QCOMPARE(rig.sequencer.colores(), colores);
}

void tst_sequencer::stepsRunRoundTheCycle_data()
{
    QTest::addColumn<int>("sentido");
    QTest::addColumn<QList<int>>("positions");
    // Seven steps go round the three lamps twice and one further, so the wrap (2 to 0 forward, 0
    // to 2 backward) is crossed more than once.
    QTest::newRow(">> left to right") << 1 << QList<int>{1, 2, 0, 1, 2, 0, 1};
    QTest::newRow("<< right to left") << 2 << QList<int>{2, 1, 0, 2, 1, 0, 2};
}

void tst_sequencer::stepsRunRoundTheCycle()
{
    QFETCH(int, sentido);
    QFETCH(QList<int>, positions);
    Rig rig;
    rig.sequencer.startUp();
    rig.sequencer.setSentido(std::int16_t(sentido));

    int from = 0;
    for (int to : positions) {
        // Dropping earlier entries leaves just this tick's three to compare.
        rig.journal.clear();
        rig.sequencer.tick();
        QCOMPARE(rig.sequencer.pos(), std::int16_t(to));
        // The lit lamp goes dark, the next lights in its colour, then its byte goes out.
        const std::vector<std::string> step{
            "lamp " + std::to_string(from) + " " + std::to_string(kOff),
            "lamp " + std::to_string(to) + " " + std::to_string(kLit[std::size_t(to)]), "write"};
        QCOMPARE(rig.journal, step);
        QCOMPARE(rig.board.litCount(), 1);
        QCOMPARE(rig.port.writes.back().value, Sequencer::Salidas[std::size_t(to)]);
        QCOMPARE(rig.port.writes.back().address, std::uint16_t(888));
        from = to;
    }
    // The extra write is the one from startUp(): 7 steps give 8 writes.
    QCOMPARE(rig.port.writes.size(), std::size_t(positions.size() + 1));
}

void tst_sequencer::everyCodeButOneStepsBackward_data()
{
    QTest::addColumn<int>("dire");
    QTest::addColumn<int>("after");
    QTest::newRow("1 forward") << 1 << 1;
    QTest::newRow("0") << 0 << 2;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("255") << 255 << 2;
}

void tst_sequencer::everyCodeButOneStepsBackward()
{
    QFETCH(int, dire);
    QFETCH(int, after);
    Rig rig;
    rig.sequencer.startUp();
    // Calling Mover() directly passes the code without touching the stored direction. From lamp 0,
    // code 1 leads to lamp 1, and the other codes tried wrap back to lamp 2.
    rig.sequencer.Mover(std::uint8_t(dire));
    QCOMPARE(rig.sequencer.pos(), std::int16_t(after));
    QCOMPARE(rig.board.fills[std::size_t(after)], kLit[std::size_t(after)]);
    QCOMPARE(rig.sequencer.sentido(), std::int16_t(1)); // a step never changes the direction
}

void tst_sequencer::reversalRelightsTheLampLitBefore()
{
    Rig rig;
    rig.sequencer.startUp();
    rig.sequencer.tick(); // 0 -> 1
    rig.sequencer.tick(); // 1 -> 2
    rig.sequencer.setSentido(Sequencer::kBackward);
    QCOMPARE(rig.port.writes.size(), std::size_t(3)); // storing a direction writes nothing
    rig.sequencer.tick();
    QCOMPARE(rig.sequencer.pos(), std::int16_t(1));
    rig.sequencer.setSentido(Sequencer::kForward);
    rig.sequencer.tick();
    QCOMPARE(rig.sequencer.pos(), std::int16_t(2));
    // Start-up sends 0x01, two forward ticks 0x02 and 0x04, the backward tick 0x02 again, and the
    // last forward tick 0x04.
    const std::vector<std::uint8_t> bytes{0x01, 0x02, 0x04, 0x02, 0x04};
    QCOMPARE(rig.port.values(), bytes);
}

void tst_sequencer::directionOutsideAByteIsAnOverflow()
{
    Rig rig;
    rig.sequencer.startUp();
    // The setter accepts 300; the error comes at the tick, before the position moves or a byte is
    // written. Plain narrowing to a byte would give 44 and pass as a backward step.
    rig.sequencer.setSentido(300);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, rig.sequencer.tick());
    QCOMPARE(rig.port.writes.size(), std::size_t(1));
    QCOMPARE(rig.sequencer.pos(), std::int16_t(0));
}

void tst_sequencer::failedWriteComesAfterTheLampsChanged()
{
    Rig rig;
    rig.sequencer.startUp();
    // Start-up has already made one write, so with this limit the tick's own write is the one that
    // throws.
    rig.port.failAfter = 1;
    QVERIFY_THROWS_EXCEPTION(pupitre::PortError, rig.sequencer.tick());
    // The lamps are not rolled back: lamp 1 stays lit although its byte failed.
    QCOMPARE(rig.board.fills[1], kLit[1]);
    QCOMPARE(rig.board.litCount(), 1);
}

void tst_sequencer::speedRules_data()
{
    QTest::addColumn<QString>("presses"); // '+' and '-', in order, from 300 ms
    QTest::addColumn<int>("period");

    QTest::newRow("+ is 20 ms shorter") << "+" << 280;
    QTest::newRow("- is 20 ms longer") << "-" << 320;
    // 300 - 14 x 20 = 20, the floor; the ceiling takes (5000 - 300) / 20 = 235 presses.
    QTest::newRow("14 x + reach 20") << QString(14, '+') << 20;
    QTest::newRow("+ at 20 stays 20") << QString(15, '+') << 20;
    QTest::newRow("235 x - reach 5000") << QString(235, '-') << 5000;
    QTest::newRow("- at 5000 stays 5000") << QString(236, '-') << 5000;
    QTest::newRow("+ then - returns") << "+-" << 300;
    QTest::newRow("- then + returns") << "-+" << 300;
    // Presses beyond a limit are not remembered: after 20 of "+" the period is 20, and one "-"
    // gives 40 at once.
    QTest::newRow("off the floor again") << QString(20, '+') + "-" << 40;
    QTest::newRow("off the ceiling again") << QString(240, '-') + "+" << 4980;
}

void tst_sequencer::speedRules()
{
    QFETCH(QString, presses);
    QFETCH(int, period);
    int p = Sequencer::kStartPeriodMs;
    for (QChar c : presses) {
        p = c == '+' ? Sequencer::faster(p) : Sequencer::slower(p);
        // Checked after every press, so a value that strays midway and comes back still fails.
        QVERIFY2(p >= 20 && p <= 5000 && p % 20 == 0, qPrintable(QString::number(p)));
    }
    QCOMPARE(p, period);
}

QTEST_GUILESS_MAIN(tst_sequencer)
#include "tst_sequencer.moc"
