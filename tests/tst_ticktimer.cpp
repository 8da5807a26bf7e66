// SPDX-License-Identifier: MIT
// The step clock on the kernel's timer. Only lower bounds on time are checked
// here (a deadline never comes early); how close to the deadline a tick lands
// is for the benchmark.

#include "sequencer/TickTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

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
    void aLateStepNeverMakesTheNextShort_data();
    void aLateStepNeverMakesTheNextShort();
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

void tst_ticktimer::aLateStepNeverMakesTheNextShort_data()
{
    // In periods of 500 ms; "late" is from the latest deadline passed to the
    // end of the step, and the margins to the thresholds (0.5 and 1) are wide.
    QTest::addColumn<double>("loopStall"); // the event loop held up from the start
    QTest::addColumn<double>("stepStall"); // the first step itself takes this long
    QTest::addColumn<bool>("restarts");    // the grid starts again from the first step
    QTest::addColumn<int>("missed");

    QTest::newRow("on time: the grid holds") << 0.0 << 0.0 << false << 0;
    QTest::newRow("loop late by a fifth: the grid holds") << 1.2 << 0.0 << false << 0;
    QTest::newRow("loop late by 0.7: a new grid") << 1.7 << 0.0 << true << 0;
    QTest::newRow("two deadlines passed, the last by a fifth: the grid holds")
        << 2.2 << 0.0 << false << 1;
    QTest::newRow("two deadlines passed, the last by 0.7: a new grid") << 2.7 << 0.0 << true << 1;
    QTest::newRow("step slow by a fifth: the grid holds") << 0.0 << 0.2 << false << 0;
    QTest::newRow("step slow by 0.7: a new grid") << 0.0 << 0.7 << true << 0;
}

void tst_ticktimer::aLateStepNeverMakesTheNextShort()
{
    QFETCH(double, loopStall);
    QFETCH(double, stepStall);
    QFETCH(bool, restarts);
    QFETCH(int, missed);
    constexpr qint64 kPeriodNs = 500'000'000;
    const auto inPeriods = [](double share) {
        return std::chrono::nanoseconds(qint64(share * double(kPeriodNs)));
    };

    TickTimer timer;
    QElapsedTimer clock;
    std::vector<qint64> began, ended; // each step, from the start
    connect(&timer, &TickTimer::timeout, this, [&] {
        began.push_back(clock.nsecsElapsed());
        if (began.size() == 1)
            std::this_thread::sleep_for(inPeriods(stepStall));
        ended.push_back(clock.nsecsElapsed());
    });
    timer.setInterval(int(kPeriodNs / 1'000'000));
    clock.start();
    timer.start();
    std::this_thread::sleep_for(inPeriods(loopStall));
    QTRY_VERIFY_WITH_TIMEOUT(began.size() >= 2, 10000);
    timer.stop();

    const auto ms = [](qint64 ns) {
        return QString::number(double(ns) / 1e6, 'f', 1);
    };
    const QString seen =
        QString("steps at %1-%2 and %3 ms").arg(ms(began[0]), ms(ended[0]), ms(began[1]));
    // The point of it all: never less than half a period between two steps.
    QVERIFY2(began[1] - ended[0] >= kPeriodNs / 2, qPrintable(seen));
    if (restarts) // a full period from the late step
        QVERIFY2(began[1] - ended[0] >= kPeriodNs - 1'000'000, qPrintable(seen));
    else // the second step keeps its place on the grid
        QVERIFY2(began[1] >= (2 + missed) * kPeriodNs - 1'000'000, qPrintable(seen));
    QCOMPARE(int(timer.lateRestarts()), restarts ? 1 : 0);
    QCOMPARE(int(timer.missedTicks()), missed);
}

QTEST_GUILESS_MAIN(tst_ticktimer)
#include "tst_ticktimer.moc"
