// SPDX-License-Identifier: MIT
#include "port/WatchedPort.h"

#include "port/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace pupitre {
namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as the timerfd

void post(int eventFd) noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(eventFd, &one, sizeof one);
}

// Takes what made an eventfd or a timerfd readable; both read as a count.
void take(int fd) noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(fd, &count, sizeof count);
}

void arm(int timerFd, std::chrono::milliseconds after) noexcept
{
    const auto ns = std::chrono::nanoseconds(after).count();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1; // zero would disarm it
    timerfd_settime(timerFd, 0, &when, nullptr);
}

void disarm(int timerFd) noexcept
{
    const itimerspec never{};
    timerfd_settime(timerFd, 0, &never, nullptr);
}

UniqueFd madeOrThrow(int fd, const char* what)
{
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return UniqueFd(fd);
}

bool readable(const pollfd& fd)
{
    return (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

} // namespace

struct WatchedPort::Shared {
    std::unique_ptr<PortOutput> port;
    WriteLimits limits;
    UniqueFd wake;    // eventfd: a byte to write, or the end, for the thread
    UniqueFd report;  // eventfd: the first write done, or a failure, for the window
    UniqueFd overdue; // timerfd: the call under way has reached its limit
    UniqueFd events;  // epoll of report and overdue: the window's presenceFd()

    std::mutex mutex;
    // Under the mutex, shared with the window's thread:
    std::optional<std::uint8_t> waiting;
    std::uint16_t address = 0;
    bool stopping = false;
    bool busy = false; // a call on the port is under way
    bool firstDone = false;
    Clock::time_point since;
    std::chrono::milliseconds limit{0};
    std::exception_ptr failure;
    // Set by the thread before it takes its first byte, cleared as it ends.
    std::atomic<pid_t> thread{0};

    // Whether the call under way has passed its limit.
    bool overrun() const { return busy && Clock::now() - since >= limit; }

    // Marks a call as under way, with its limit; true unless the end has come.
    bool begin(std::chrono::milliseconds callLimit)
    {
        const std::lock_guard lock(mutex);
        if (stopping)
            return false;
        busy = true;
        since = Clock::now();
        limit = callLimit;
        arm(overdue.get(), callLimit);
        return true;
    }

    void run() noexcept;
};

void WatchedPort::Shared::run() noexcept
{
    pthread_setname_np(pthread_self(), kWriterName);
    thread.store(gettid());
    struct Ended {
        std::atomic<pid_t>& thread;
        ~Ended() { thread.store(0); }
    } ended{thread};
    bool bound = false; // only this thread binds
    for (;;) {
        pollfd fds[2] = {{wake.get(), POLLIN, 0}, {bound ? port->presenceFd() : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (readable(fds[0]))
            take(wake.get());

        std::optional<std::uint8_t> value;
        std::uint16_t at = 0;
        {
            const std::lock_guard lock(mutex);
            if (stopping)
                return;
            value = std::exchange(waiting, std::nullopt);
            at = address;
        }
        const bool presence = readable(fds[1]);
        if (!value && !presence)
            continue;
        try {
            if (!value) {
                if (!begin(limits.write))
                    return;
                port->checkPresent();
            } else {
                if (!bound) {
                    if (!begin(limits.bind))
                        return;
                    port->bind(at);
                    bound = true;
                }
                // The last look before a byte goes out: a stop that came while
                // the port was being bound leaves it unwritten.
                if (!begin(limits.write))
                    return;
                port->Out32(at, *value);
            }
            const std::lock_guard lock(mutex);
            busy = false;
            disarm(overdue.get());
            if (value && !firstDone) {
                firstDone = true;
                post(report.get());
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            busy = false;
            disarm(overdue.get());
            failure = std::current_exception();
            post(report.get());
            return;
        }
    }
}

WatchedPort::WatchedPort(std::unique_ptr<PortOutput> port, PortKind kind, std::string subject,
                         int stopFd, WriteLimits limits)
    : shared_(std::make_shared<Shared>())
    , kind_(kind)
    , subject_(std::move(subject))
    , stopFd_(stopFd)
{
    Shared& s = *shared_;
    s.port = std::move(port);
    s.limits = limits;
    s.wake = madeOrThrow(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    s.report = madeOrThrow(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    s.overdue = madeOrThrow(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK),
                            "timerfd_create");
    s.events = madeOrThrow(::epoll_create1(EPOLL_CLOEXEC), "epoll_create1");
    for (const int fd : {s.report.get(), s.overdue.get()}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(s.events.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            throw std::system_error(errno, std::generic_category(), "epoll_ctl");
    }
}

WatchedPort::~WatchedPort()
{
    stopWriting();
    if (!worker_.joinable())
        return;
    bool stuck = false;
    {
        const std::lock_guard lock(shared_->mutex);
        stuck = shared_->busy; // once stopping, no call starts: idle stays idle
    }
    if (stuck)
        worker_.detach(); // it keeps `shared_` alive for as long as it lasts
    else
        worker_.join();
}

void WatchedPort::notAnswering(std::chrono::milliseconds limit) const
{
    PortError error(kind_, PortCause::NotAnswering, ETIMEDOUT, subject_);
    error.number = static_cast<long>(limit.count());
    shared_->port->name(error);
    throw error;
}

void WatchedPort::Out32(std::uint16_t address, std::uint8_t value)
{
    if (!worker_.joinable()) {
        first(address, value);
        return;
    }
    Shared& s = *shared_;
    const std::lock_guard lock(s.mutex);
    if (s.failure)
        std::rethrow_exception(s.failure);
    if (s.overrun()) {
        s.stopping = true;
        notAnswering(s.limit);
    }
    if (s.stopping)
        return;
    s.waiting = value;
    s.address = address;
    post(s.wake.get());
}

void WatchedPort::first(std::uint16_t address, std::uint8_t value)
{
    Shared& s = *shared_;
    pollfd asked{stopFd_, POLLIN, 0};
    if (::poll(&asked, 1, 0) == 1)
        stopWriting(); // asked before anything started: nothing is even opened
    {
        const std::lock_guard lock(s.mutex);
        if (s.stopping)
            throw StopRequested();
        s.waiting = value;
        s.address = address;
    }
    // The thread takes no signal meant for the process: a stop request must
    // reach the window's thread, and a signal would cut a claim short.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        worker_ = std::thread([shared = shared_] { shared->run(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    post(s.wake.get());

    for (;;) {
        pollfd fds[3] = {
            {s.report.get(), POLLIN, 0}, {s.overdue.get(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
        take(s.report.get());
        take(s.overdue.get());
        const std::lock_guard lock(s.mutex);
        if (s.failure) {
            s.stopping = true;
            std::rethrow_exception(s.failure);
        }
        if (s.firstDone)
            return;
        if (s.overrun()) {
            s.stopping = true;
            notAnswering(s.limit);
        }
        if (readable(fds[2])) {
            s.stopping = true;
            s.waiting.reset();
            post(s.wake.get());
            throw StopRequested();
        }
    }
}

void WatchedPort::stopWriting() noexcept
{
    Shared& s = *shared_;
    const std::lock_guard lock(s.mutex);
    s.stopping = true;
    s.waiting.reset();
    post(s.wake.get());
}

pid_t WatchedPort::writerThread() const noexcept
{
    return shared_->thread.load();
}

int WatchedPort::presenceFd() const noexcept
{
    return shared_->events.get();
}

void WatchedPort::checkPresent()
{
    Shared& s = *shared_;
    take(s.report.get());
    take(s.overdue.get());
    const std::lock_guard lock(s.mutex);
    if (s.failure) {
        s.stopping = true;
        std::rethrow_exception(s.failure);
    }
    if (s.overrun()) {
        s.stopping = true;
        notAnswering(s.limit);
    }
}

} // namespace pupitre
