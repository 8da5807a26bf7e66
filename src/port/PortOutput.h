// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace pupitre {

// The one thing the panel asks of the hardware: put a byte on an I/O port.
// The window and the sequencer see only this, so they never know whether a
// real parallel port, GPIO lines, a virtual port or a test recorder is behind it.
class PortOutput {
public:
    virtual ~PortOutput() = default;
    // Returns once the byte is on the port; throws PortError when it is not.
    virtual void Out32(std::uint16_t address, std::uint8_t value) = 0;

    // Hardware can go away between two steps (an adapter pulled out, a driver
    // unbound). A port that can tell offers a descriptor that becomes readable
    // when that may have happened, -1 otherwise; checkPresent() then throws
    // PortError if the port is really gone. Both are asked after a write.
    virtual int presenceFd() const noexcept { return -1; }
    virtual void checkPresent() {}
};

// A data register that has already been found and opened.
class DataRegister {
public:
    virtual ~DataRegister() = default;
    virtual void write(std::uint8_t value) = 0;
    virtual int presenceFd() const noexcept { return -1; }
    virtual void checkPresent() {}
};

} // namespace pupitre
