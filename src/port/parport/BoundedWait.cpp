// SPDX-License-Identifier: MIT
#include "port/parport/BoundedWait.h"

#include "port/MonotonicTime.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace pupitre {
namespace {

void interruptOnly(int) {}

// How often the sleeping call is knocked on once the deadline has come.
// Repeating the knock covers a knock that lands just before the call sleeps.
constexpr long kKnockNs = 20'000'000;

// How often the holder is looked for while it keeps the port. ppdev gives no
// event when a port is released, and its record in /proc cannot be watched
// (inotify sees nothing there), so the record is read again at this pace:
// short beside the second a user waits, long beside the read itself.
constexpr timespec kLookAgain{0, 20'000'000};

using monotonic::reached;

// SIGALRM aimed at this thread alone, silent until `deadline` and then every
// kKnockNs; while it lives, SIGALRM interrupts a sleeping call (no SA_RESTART)
// and does nothing else. Going, it puts the thread's signal state back.
class Knock {
public:
    explicit Knock(const timespec& deadline)
    {
        struct sigaction action = {};
        action.sa_handler = interruptOnly;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the sleeping call must return EINTR
        if (sigaction(SIGALRM, &action, &previousAction_) != 0) {
            error_ = errno;
            return;
        }
        handled_ = true;

        sigemptyset(&alarmOnly_);
        sigaddset(&alarmOnly_, SIGALRM);
        pthread_sigmask(SIG_UNBLOCK, &alarmOnly_, &previousMask_);

        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = gettid(); // glibc spells sigev_notify_thread_id this way
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
            error_ = errno;
            return;
        }
        timerMade_ = true;
        const itimerspec knocks{{0, kKnockNs}, deadline};
        if (timer_settime(timer_, TIMER_ABSTIME, &knocks, nullptr) != 0)
            error_ = errno;
    }

    ~Knock()
    {
        if (timerMade_)
            timer_delete(timer_);
        if (!handled_)
            return;
        // A knock may still be pending; take it before the old disposition
        // returns, which for SIGALRM is by default to end the process.
        pthread_sigmask(SIG_BLOCK, &alarmOnly_, nullptr);
        const timespec now{0, 0};
        while (sigtimedwait(&alarmOnly_, nullptr, &now) == SIGALRM) {
        }
        sigaction(SIGALRM, &previousAction_, nullptr);
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }

    Knock(const Knock&) = delete;
    Knock& operator=(const Knock&) = delete;

    // 0 when the knock is set; the errno of what failed otherwise.
    int error() const noexcept { return error_; }

private:
    struct sigaction previousAction_ = {};
    sigset_t alarmOnly_{};
    sigset_t previousMask_{};
    timer_t timer_{};
    bool handled_ = false;
    bool timerMade_ = false;
    int error_ = 0;
};

} // namespace

BoundedCall claimWithin(std::chrono::milliseconds limit, const std::function<UniqueFd()>& open,
                        const std::function<bool(int fd)>& mayBeFree,
                        const std::function<int(int fd)>& call)
{
    const timespec deadline = monotonic::plus(monotonic::now(), limit);
    BoundedCall outcome;
    const Knock knock(deadline);
    if (knock.error() != 0) { // nothing could end the wait: do not start it
        outcome.error = knock.error();
        return outcome;
    }

    for (;;) {
        UniqueFd fd = open();
        while (!mayBeFree(fd.get())) {
            if (reached(deadline)) { // never called: nothing to cut short
                outcome.error = ETIMEDOUT;
                return outcome;
            }
            nanosleep(&kLookAgain, nullptr); // a signal only shortens it
        }
        errno = 0;
        const int result = call(fd.get());
        const int error = errno;
        if (result != -1 || error != EINTR) {
            outcome.fd = std::move(fd);
            outcome.result = result;
            outcome.error = result == -1 ? error : 0;
            return outcome;
        }
        fd.reset(); // cut short: this descriptor is never called on again
        if (reached(deadline)) {
            outcome.error = ETIMEDOUT;
            return outcome;
        }
    }
}

} // namespace pupitre
