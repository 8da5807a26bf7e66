#pragma once

#include <cstdint>

namespace pupitre {

// The one thing the panel asks of the hardware: put a byte on an I/O port.
// The window and the sequencer see only this, so they never know whether a
// real parallel port, a virtual one or a test recorder is behind it.
class PortOutput {
public:
    virtual ~PortOutput() = default;
    // Returns once the byte is on the port; throws PortError when it is not.
    virtual void Out32(std::uint16_t address, std::uint8_t value) = 0;
};

// A data register that has already been found and opened.
class DataRegister {
public:
    virtual ~DataRegister() = default;
    virtual void write(std::uint8_t value) = 0;
};

} // namespace pupitre
