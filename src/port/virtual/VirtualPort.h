// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortOutput.h"

namespace pupitre {

// A port for machines without one: each byte becomes a line "0x378 0x01" on a
// file descriptor (standard output), written in one piece at the moment the
// real port would have received it, so a pipe reader sees every step as it
// happens.
class VirtualPort final : public DataRegister {
public:
    VirtualPort(int fd, std::uint16_t address)
        : fd_(fd)
        , address_(address)
    {
    }

    // Throws PortError when the line cannot be written (reader gone, disk full).
    void write(std::uint8_t value) override;

private:
    int fd_;
    std::uint16_t address_;
};

} // namespace pupitre
