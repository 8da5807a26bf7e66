// The step clock on the kernel's timer. Only lower bounds on time are checked
// here (a deadline never comes early); how close to the deadline a tick lands
// is for the benchmark.

#include "sequencer/TickTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using pupitre::TickTimer;
using namespace std::chrono_literals;

class tst_ticktimer : public QObject {
    Q_OBJECT

private slots:
    void ticksOnlyWhenEnabledWithAPeriod();
    void periodZeroMeansNoTicking();
    void deadlinesNeverComeEarly();
    void newPeriodLetsTheCurrentCountdownRunOut();
    void lateTicksAreFoldedIntoOne();
};

void tst_ticktimer::ticksOnlyWhenEnabledWithAPeriod()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.setInterval(20);
    QVERIFY(!ticks.wait(150)); // given a period, but never enabled
    timer.start();
    QVERIFY(timer.isTicking());
    QVERIFY(ticks.wait(2000));
    timer.stop();
    ticks.clear();
    QVERIFY(!ticks.wait(150));
}

void tst_ticktimer::periodZeroMeansNoTicking()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(timer.isEnabled() && !timer.isTicking());
    QVERIFY(!ticks.wait(150));
    timer.setInterval(20);
    QVERIFY(ticks.wait(2000));
    timer.setInterval(0);
    QCOMPARE(timer.interval(), 0);
    ticks.clear();
    QVERIFY(!ticks.wait(150));
    timer.setInterval(-5);
    QCOMPARE(timer.interval(), 0);
}

void tst_ticktimer::deadlinesNeverComeEarly()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    QElapsedTimer clock;
    timer.setInterval(20);
    clock.start();
    timer.start();
    while (ticks.size() + int(timer.missedTicks()) < 10)
        QVERIFY(ticks.wait(2000));
    QVERIFY2(clock.nsecsElapsed() >= 199'000'000, qPrintable(QString::number(clock.elapsed())));
}

void tst_ticktimer::newPeriodLetsTheCurrentCountdownRunOut()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    QElapsedTimer clock;
    timer.setInterval(1000);
    clock.start();
    timer.start();
    QTest::qWait(100);
    QCOMPARE(ticks.size(), 0);
    // Restarting the countdown would put the next tick 60 s away.
    timer.setInterval(60000);
    QVERIFY(ticks.wait(10000));
    QVERIFY(clock.elapsed() >= 999);
    QCOMPARE(timer.interval(), 60000);
}

void tst_ticktimer::lateTicksAreFoldedIntoOne()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.setInterval(20);
    timer.start();
    std::this_thread::sleep_for(150ms); // the event loop is held up past several deadlines
    QVERIFY(ticks.wait(2000));
    QCOMPARE(ticks.size(), 1);
    QVERIFY2(timer.missedTicks() >= 5, qPrintable(QString::number(timer.missedTicks())));
}

QTEST_GUILESS_MAIN(tst_ticktimer)
#include "tst_ticktimer.moc"
