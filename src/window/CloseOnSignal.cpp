// SPDX-License-Identifier: MIT
#include "CloseOnSignal.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pupitre {
namespace {

// The handler's copy of the pipe's write end; the pipe itself is owned by the
// CloseOnSignal object.
volatile sig_atomic_t wakeFd = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &byte, 1);
    errno = saved;
}

} // namespace

CloseOnSignal::CloseOnSignal(QWidget* window)
    : window_(window)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the program still ends
    wakeRead_.reset(fds[0]);
    wakeWrite_.reset(fds[1]);
    wakeFd = wakeWrite_.get();
    notifier_ = new QSocketNotifier(wakeRead_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (::read(wakeRead_.get(), drained, sizeof drained) > 0) {
        }
        window_->close();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    wakeFd = -1;
    delete notifier_; // before the descriptor it watches goes
}

} // namespace pupitre
