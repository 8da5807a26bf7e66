#pragma once

#include "PortOutput.h"

#include <chrono>
#include <string>

namespace pupitre {

// One of the kernel's parallel ports, reached through its ppdev device
// (/dev/parportN). Opening claims the port, so no other program can drive it
// while the panel runs; the claim and the descriptor go with the object.
class ParallelPort final : public DataRegister {
public:
    // How long to wait for a port that another program holds before saying so.
    static constexpr std::chrono::milliseconds kClaimWait{1000};

    // Throws SystemError naming the cause: missing device, permission, not a
    // ppdev device, port held by another program.
    explicit ParallelPort(std::string device, std::chrono::milliseconds claimWait = kClaimWait);
    ~ParallelPort() override;
    ParallelPort(const ParallelPort&) = delete;
    ParallelPort& operator=(const ParallelPort&) = delete;

    void write(std::uint8_t value) override;

    const std::string& device() const noexcept { return device_; }

private:
    std::string device_;
    int fd_ = -1;
};

} // namespace pupitre
