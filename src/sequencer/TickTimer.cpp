#include "TickTimer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace pupitre {
namespace {

constexpr long kNsPerMs = 1'000'000;
constexpr long kNsPerS = 1'000'000'000;

timespec plus(timespec t, std::uint64_t milliseconds)
{
    const std::uint64_t ns = static_cast<std::uint64_t>(t.tv_nsec) + milliseconds * kNsPerMs;
    t.tv_sec += static_cast<time_t>(ns / kNsPerS);
    t.tv_nsec = static_cast<long>(ns % kNsPerS);
    return t;
}

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec periodOf(int milliseconds)
{
    return plus(timespec{}, static_cast<std::uint64_t>(milliseconds));
}

} // namespace

TickTimer::TickTimer(QObject* parent)
    : QObject(parent)
{
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create the step timer");
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &TickTimer::expired);
}

TickTimer::~TickTimer()
{
    delete notifier_; // before the descriptor it watches goes
    ::close(fd_);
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
    const itimerspec spec{periodOf(intervalMs_), firstDeadline};
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot arm the step timer");
    next_ = firstDeadline;
    armed_ = true;
    notifier_->setEnabled(true);
}

void TickTimer::disarm()
{
    const itimerspec off{};
    ::timerfd_settime(fd_, 0, &off, nullptr);
    armed_ = false;
    notifier_->setEnabled(false);
}

void TickTimer::expired()
{
    std::uint64_t count = 0;
    if (::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        return; // re-armed since the notifier fired: nothing is due yet
    next_ = plus(next_, count * static_cast<std::uint64_t>(intervalMs_));
    missed_ += count - 1;
    emit timeout();
}

} // namespace pupitre
