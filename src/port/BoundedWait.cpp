#include "BoundedWait.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace pupitre {
namespace {

void interruptOnly(int) {}

// How often the sleeping call is knocked on. Repeating the knock covers the
// window in which a signal lands just before the call has started to sleep.
constexpr long kKnockNs = 20'000'000;

} // namespace

int callWithin(std::chrono::milliseconds limit, const std::function<int()>& call)
{
    struct sigaction action {};
    action.sa_handler = interruptOnly;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the sleeping call must return EINTR
    struct sigaction previousAction {};
    if (sigaction(SIGALRM, &action, &previousAction) != 0)
        return -1;

    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigset_t previousMask;
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &previousMask);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid(); // glibc spells sigev_notify_thread_id this way
    timer_t timer{};
    const bool armed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    if (armed) {
        const itimerspec knock{{0, kKnockNs}, {0, kKnockNs}};
        timer_settime(timer, 0, &knock, nullptr);
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int result = -1;
    int error = 0;
    for (;;) {
        errno = 0;
        result = call();
        error = errno;
        if (result != -1 || error != EINTR)
            break;
        if (!armed || std::chrono::steady_clock::now() >= deadline) {
            error = armed ? ETIMEDOUT : EINTR;
            break;
        }
    }

    if (armed)
        timer_delete(timer);
    // A knock may still be pending; take it before the old disposition returns,
    // which for SIGALRM is by default to end the process.
    pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
    const timespec now{0, 0};
    while (sigtimedwait(&alarmOnly, nullptr, &now) == SIGALRM) {
    }
    sigaction(SIGALRM, &previousAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    errno = error;
    return result;
}

} // namespace pupitre
