// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>

namespace pupitre {

// How long a call on the port may take before the board counts as not
// answering. Binding may wait about a second for a port another program holds.
struct WriteLimits {
    std::chrono::milliseconds bind{3000};
    std::chrono::milliseconds write{1000};
};

// A port whose calls run on a thread of their own, so that a board that stops
// answering (a pipe nobody reads, a wedged USB bridge, ppdev's lock held by a
// program asleep in its claim) never holds up the window or a request to stop.
//
//  - The first write, which binds and claims the port, is awaited, so its
//    failure still ends start-up before the window is shown. While it waits,
//    `stopFd` becoming readable ends the wait with StopRequested, and from
//    then on nothing is written.
//  - Every later write hands its byte over and returns at once. A byte that
//    finds the one before still on its way waits for it, taking the place of
//    any other that waits: the board catches up with the window, in order.
//  - presenceFd() becomes readable when a call failed, when the port says it
//    has gone away, or when a call has not returned within its limit;
//    checkPresent() then throws that failure, or PortError NotAnswering.
//  - Going never waits for a call stuck in the kernel: the thread is left with
//    what it uses, and the process's exit ends it.
//  - The thread is named "board-writer" (top -H, /proc) and tells its id, so
//    that the application can give it the same scheduling as the step clock:
//    a step on time is no use if its byte then waits for a core.
class WatchedPort final : public PortOutput {
public:
    // `kind` and `subject` name the port in a NotAnswering error.
    WatchedPort(std::unique_ptr<PortOutput> port, PortKind kind, std::string subject, int stopFd,
                WriteLimits limits = {});
    ~WatchedPort() override;
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    void Out32(std::uint16_t address, std::uint8_t value) override;
    void stopWriting() noexcept override;
    int presenceFd() const noexcept override;
    void checkPresent() override;

    // The kernel's id of the writing thread, from the first write on; 0
    // before it, or once the thread has ended.
    pid_t writerThread() const noexcept;
    static constexpr const char* kWriterName = "board-writer";

private:
    struct Shared;

    void first(std::uint16_t address, std::uint8_t value);
    [[noreturn]] void notAnswering(std::chrono::milliseconds limit) const;

    std::shared_ptr<Shared> shared_;
    PortKind kind_;
    std::string subject_;
    int stopFd_;
    std::thread worker_;
};

} // namespace pupitre
