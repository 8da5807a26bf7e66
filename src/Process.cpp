// SPDX-License-Identifier: MIT
#include "Process.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace pupitre {
namespace {

// The handler's copy of the pipe's write end.
volatile sig_atomic_t wakeFd = -1;

void onStop(int)
{
    // The signal may land between a failed call and the code that reads its errno, so the handler
    // puts the value back.
    const int saved = errno;
    const char byte = 1;
    // The write end does not block: if the pipe is full the write fails, and the bytes already
    // waiting carry the request.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &byte, 1);
    errno = saved;
}

} // namespace

void claimStandardDescriptors() noexcept
{
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is `fd` itself, as every lower one is open.
        const int flags = fd == 2 ? O_WRONLY : O_RDONLY;
        const int opened = ::open("/dev/null", flags | O_NOCTTY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

StopSignals::StopSignals()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    read_.reset(fds[0]);
    write_.reset(fds[1]);
    // Set before any handler is installed, as a signal can arrive straight after sigaction().
    wakeFd = write_.get();

    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction found = {};
        if (sigaction(kSignals[i], nullptr, &found) != 0 || found.sa_handler == SIG_IGN)
            continue;
        if (sigaction(kSignals[i], &action, &previous_[i]) == 0)
            installed_[i] = true;
    }
}

StopSignals::~StopSignals()
{
    // Handlers go back first, while the pipe is still open; the members close it after this body.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i])
            sigaction(kSignals[i], &previous_[i], nullptr);
    wakeFd = -1;
}

bool StopSignals::requested() const noexcept
{
    pollfd pending{read_.get(), POLLIN, 0};
    // A zero timeout makes this a glance, and the byte stays unread so that other watchers of fd()
    // still see it.
    return read_ && ::poll(&pending, 1, 0) == 1;
}

} // namespace pupitre
