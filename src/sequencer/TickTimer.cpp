// SPDX-License-Identifier: MIT
#include "TickTimer.h"

#include "port/MonotonicTime.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

namespace pupitre {

TimerError::TimerError(Step failedStep, int errnoValue)
    : std::system_error(errnoValue, std::generic_category(),
                        failedStep == Step::Create ? "timerfd_create" : "timerfd_settime")
    , step(failedStep)
{
}

namespace {

constexpr long kNsPerMs = 1'000'000;

using monotonic::now;
using monotonic::nsBetween;

timespec plus(const timespec& t, std::uint64_t milliseconds)
{
    return monotonic::plus(t, std::chrono::milliseconds(milliseconds));
}

timespec periodOf(int milliseconds)
{
    return monotonic::interval(std::chrono::milliseconds(milliseconds));
}

} // namespace

TickTimer::TickTimer(QObject* parent)
    : QObject(parent)
{
    fd_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!fd_) {
        throw TimerError(TimerError::Step::Create, errno);
    }
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &TickTimer::expired);
}

TickTimer::~TickTimer()
{
    delete notifier_; // before the descriptor it watches goes
}

void TickTimer::setInterval(int milliseconds)
{
    milliseconds = milliseconds < 0 ? 0 : milliseconds;
    if (milliseconds == intervalMs_)
        return;
    intervalMs_ = milliseconds;
    if (!enabled_)
        return;
    if (intervalMs_ == 0)
        disarm();
    else if (armed_)
        arm(next_); // the tick already due keeps its time; a past one fires at once
    else
        arm(plus(now(), static_cast<std::uint64_t>(intervalMs_)));
}

void TickTimer::start()
{
    enabled_ = true;
    if (intervalMs_ > 0)
        arm(plus(now(), static_cast<std::uint64_t>(intervalMs_)));
}

void TickTimer::stop()
{
    enabled_ = false;
    disarm();
}

void TickTimer::arm(const timespec& firstDeadline)
{
    const itimerspec deadlines{periodOf(intervalMs_), firstDeadline};
    if (::timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &deadlines, nullptr) != 0) {
        throw TimerError(TimerError::Step::Arm, errno);
    }
    next_ = firstDeadline;
    armed_ = true;
    notifier_->setEnabled(true);
}

void TickTimer::disarm()
{
    const itimerspec off{};
    ::timerfd_settime(fd_.get(), 0, &off, nullptr);
    armed_ = false;
    notifier_->setEnabled(false);
}

void TickTimer::expired()
{
    std::uint64_t count = 0;
    if (::read(fd_.get(), &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        return; // re-armed since the notifier fired: nothing is due yet
    const int period = intervalMs_;
    const auto periodMs = static_cast<std::uint64_t>(period);
    const timespec lastDue = plus(next_, (count - 1) * periodMs); // the latest deadline passed
    next_ = plus(next_, count * periodMs);
    missed_ += count - 1;
    emit timeout();

    // The step is done (its byte written) only now. Had it come more than half
    // a period after the deadline it answers, the grid's next tick would cut
    // it short: the grid starts again from it. A step that stopped the timer
    // or gave it a new period has armed it as it wants. Should the kernel
    // refuse the new deadline, the timer goes on with the old grid.
    const timespec doneAt = now();
    if (!armed_ || intervalMs_ != period ||
        nsBetween(lastDue, doneAt) <= std::int64_t(period) * kNsPerMs / 2)
        return;
    const timespec restart = plus(doneAt, periodMs);
    const itimerspec deadlines{periodOf(period), restart};
    if (::timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &deadlines, nullptr) == 0) {
        next_ = restart;
        ++lateRestarts_;
    }
}

} // namespace pupitre
