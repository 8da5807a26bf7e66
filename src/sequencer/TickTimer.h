#pragma once

#include <QObject>

#include <cstdint>
#include <ctime>

class QSocketNotifier;

namespace pupitre {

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
// (as with any desktop timer) and the grid stays where it was.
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

signals:
    void timeout();

private:
    void arm(const timespec& firstDeadline);
    void disarm();
    void expired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    int intervalMs_ = 0;
    bool enabled_ = false;
    bool armed_ = false;
    timespec next_{}; // the first deadline not yet counted, on CLOCK_MONOTONIC
    std::uint64_t missed_ = 0;
};

} // namespace pupitre
