// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"
#include "port/UniqueFd.h"

#include <chrono>
#include <string>

namespace pupitre {

// Whether a device node this process holds open is still in the file system.
// When a port goes away (a PCIe or ExpressCard adapter removed, the driver
// unbound) the kernel unlinks its node, /dev/parport0, while ppdev goes on
// answering every call on the open descriptor with success. The open
// descriptor still tells: its link count drops to 0.
class NodePresence {
public:
    NodePresence() noexcept = default;
    // Watches the node `nodeFd` refers to (inotify: its link count changing,
    // a name leaving its folder). Best effort: without inotify, fd() is -1.
    explicit NodePresence(int nodeFd);

    // Readable when the node may have gone; -1 when nothing is watched.
    int fd() const noexcept { return watch_.get(); }
    // Takes the events that made fd() readable.
    void drain() noexcept;

    // 0 while the node is linked; ENODEV when it has been unlinked; the errno
    // of fstat when even that fails. One fstat, no allocation.
    static int check(int nodeFd) noexcept;

private:
    UniqueFd watch_;
};

// One of the kernel's parallel ports, reached through its ppdev device
// (/dev/parportN). Opening claims the port, so no other program can drive it
// while the panel runs; the claim and the descriptor go with the object.
//
// A port that another program holds is waited for, up to claimWait, by
// watching the kernel's record of its holder; only a port that looks free is
// claimed (see claimWithin()).
class ParallelPort final : public DataRegister {
public:
    // How long to wait for a port that another program holds before saying so.
    static constexpr std::chrono::milliseconds kClaimWait{1000};

    // Throws PortError naming the cause: missing device, permission, not a
    // ppdev device, port held by another program.
    explicit ParallelPort(std::string device, std::chrono::milliseconds claimWait = kClaimWait);
    ~ParallelPort() override;
    ParallelPort(const ParallelPort&) = delete;
    ParallelPort& operator=(const ParallelPort&) = delete;

    // Throws PortError when the write fails, and before it when the port
    // has gone away (ppdev would take the byte and drop it).
    void write(std::uint8_t value) override;

    // Readable when the port's device node may have been removed.
    int presenceFd() const noexcept override { return presence_.fd(); }
    // Throws PortError (ENODEV) when the port has gone away.
    void checkPresent() override;
    void name(PortError& error) const override { error.subject = device_; }

    const std::string& device() const noexcept { return device_; }

private:
    void ensurePresent() const;

    std::string device_;
    UniqueFd fd_;
    NodePresence presence_;
};

} // namespace pupitre
