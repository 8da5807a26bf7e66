// SPDX-License-Identifier: MIT
#pragma once

#include "port/UniqueFd.h"

#include <QObject>

#include <cstdint>
#include <ctime>
#include <system_error>

class QSocketNotifier;

namespace pupitre {

// The kernel would not make or arm the step clock; code() is its errno.
class TimerError : public std::system_error {
public:
    enum class Step { Create, Arm };
    TimerError(Step step, int errnoValue);
    Step step;
};

// The panel's step clock: a periodic timer with a period in whole milliseconds.
//
// Its deadlines come from the kernel (a timerfd on CLOCK_MONOTONIC armed with
// absolute times), so the N-th tick is due at start + N x period whatever the
// work inside each tick, and the event loop is woken when one is due.
//
// A new period does not restart the countdown: the tick already due comes when
// it was due, and the new period counts from there. Holding a speed key
// therefore never holds up the lamps.
//
// When the event loop was held up past several deadlines, they become one tick
// (as with any desktop timer).
//
// A late tick never makes the next one early: while ticks come on time the
// grid stays where it was (nothing drifts), but a tick whose step (the
// timeout() handlers) ends more than half a period after the latest deadline
// it answers starts the grid again from there, so the next tick is a full
// period away. Two steps are thus always at least half a period apart: a lamp,
// LED or relay is never lit for less (a relay board would take a shorter step
// as a double click). A handler may stop the timer or give it a new period,
// but must not delete it.
//
// Throws TimerError when the kernel's timer cannot be made or armed.
class TickTimer : public QObject {
    Q_OBJECT

public:
    explicit TickTimer(QObject* parent = nullptr);
    ~TickTimer() override;

    // 0 means no ticking. Negative values are taken as 0.
    void setInterval(int milliseconds);
    int interval() const noexcept { return intervalMs_; }

    // Enabling and disabling; a timer that is enabled with a period of 0 starts
    // ticking when it is given a period.
    void start();
    void stop();
    bool isEnabled() const noexcept { return enabled_; }
    bool isTicking() const noexcept { return enabled_ && intervalMs_ > 0; }

    // Deadlines passed since the timer last ticked that were folded into that tick.
    std::uint64_t missedTicks() const noexcept { return missed_; }
    // Ticks whose steps ended so late that the grid started again from them.
    std::uint64_t lateRestarts() const noexcept { return lateRestarts_; }

signals:
    void timeout();

private:
    void arm(const timespec& firstDeadline);
    void disarm();
    void expired();

    UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
    int intervalMs_ = 0;
    bool enabled_ = false;
    bool armed_ = false;
    timespec next_{}; // the first deadline not yet counted, on CLOCK_MONOTONIC
    std::uint64_t missed_ = 0;
    std::uint64_t lateRestarts_ = 0;
};

} // namespace pupitre
