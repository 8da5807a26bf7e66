#pragma once

#include <chrono>
#include <functional>

namespace pupitre {

// Runs a system call that may sleep in the kernel (PPCLAIM sleeps for as long as
// another program holds the port) and gives up once `limit` has passed.
// Returns the call's own result and errno; when it was cut short, -1 with errno
// ETIMEDOUT. The call must be safe to repeat after EINTR.
//
// The sleep is broken by SIGALRM aimed at this thread alone, so other threads of
// the process never see it and the thread's signal state is put back as found.
int callWithin(std::chrono::milliseconds limit, const std::function<int()>& call);

} // namespace pupitre
