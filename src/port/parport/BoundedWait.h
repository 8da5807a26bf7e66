// SPDX-License-Identifier: MIT
#pragma once

#include "port/UniqueFd.h"

#include <chrono>
#include <functional>

namespace pupitre {

// What claimWithin() ends with: the descriptor the call succeeded on (empty
// when it did not), and the call's result and errno.
struct BoundedCall {
    UniqueFd fd;
    int result = -1;
    int error = 0;
};

// Runs a system call that may sleep in the kernel (PPCLAIM sleeps for as long as
// another program holds the port) and gives up once `limit` has passed.
//
//  - `open` makes a descriptor (it may throw). It is called once at the
//    start and once more for each call a stray signal interrupted.
//  - `mayBeFree` is asked, every 20 ms, whether the call would return at once;
//    until it says so, or the limit passes, the call is not made. (ppdev
//    serialises every ioctl of every port behind one lock, which a sleeping
//    PPCLAIM holds: while it sleeps, the holder of the port can neither write
//    nor release. So the wait is spent outside the kernel.)
//  - `call` is then made once on that descriptor: Linux's parport layer puts
//    a device on the port's wait list a second time when PPCLAIM is issued
//    again on a descriptor whose first PPCLAIM a signal cut short, and the
//    kernel later oopses when that list is walked.
//  - Until the deadline nothing knocks on a sleeping call; from the deadline
//    on, a SIGALRM aimed at this thread alone knocks every 20 ms until the
//    call returns (one knock could land just before the call starts to sleep).
//  - A call cut short is never repeated on its descriptor, which is closed at
//    once. Cut short by the deadline, or still not free by then, the result
//    is -1 with error ETIMEDOUT. Cut short by another signal before the
//    deadline (SIGTERM and its like: ppdev returns EINTR even under
//    SA_RESTART), a freshly opened descriptor is tried while time remains.
// Otherwise the call's own result and errno come back, with the descriptor
// it was made on. The thread's signal state is put back as found.
BoundedCall claimWithin(std::chrono::milliseconds limit, const std::function<UniqueFd()>& open,
                        const std::function<bool(int fd)>& mayBeFree,
                        const std::function<int(int fd)>& call);

} // namespace pupitre
