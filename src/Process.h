// SPDX-License-Identifier: MIT
#pragma once

#include "port/UniqueFd.h"

#include <csignal>

namespace pupitre {

// Makes sure descriptors 0, 1 and 2 are open before anything else opens a
// file, so that no descriptor the program opens later (a port, an eventfd of
// the event loop) takes one of their numbers and receives what is meant for
// standard output or standard error. A closed one gets /dev/null in its
// place; standard output read-only, so that a write to it still fails with
// EBADF, as on a closed descriptor.
void claimStandardDescriptors() noexcept;

// SIGTERM, SIGINT and SIGHUP ask the program to stop; from the moment this is
// made, at every stage of the program's life, they only make fd() readable,
// and each stage that waits (the first write, the event loop, a message box)
// watches it. A signal that was ignored when the program started (nohup, a
// shell's background job) stays ignored. Going, it puts back the handlers it
// found. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop has been asked for; -1 if no pipe could be made,
    // in which case the signals keep their default and still end the program.
    int fd() const noexcept { return read_.get(); }

    // Whether a stop has been asked for, without taking the request.
    bool requested() const noexcept;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    UniqueFd read_;
    UniqueFd write_;
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};
};

} // namespace pupitre
