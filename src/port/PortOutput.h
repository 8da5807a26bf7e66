// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <exception>

namespace pupitre {

class PortError;

// The one thing the panel asks of the hardware: put a byte on an I/O port.
// The window and the sequencer see only this, so they never know whether a
// real parallel port, GPIO lines, a virtual port or a test recorder is behind it.
class PortOutput {
public:
    virtual ~PortOutput() = default;
    // Returns once the byte is on the port, or, for a port that writes on a
    // thread of its own, once the byte is handed over (a failure then comes
    // through presenceFd()). Throws PortError when the byte cannot reach the
    // port, and StopRequested when a request to stop came while the first
    // write waited.
    virtual void Out32(std::uint16_t address, std::uint8_t value) = 0;

    // Finds, opens and claims the port of `address` without writing to it;
    // the first Out32 does it itself when this has not been called.
    virtual void bind(std::uint16_t /*address*/) {}

    // The window is closing or failed: no byte is written after this, not
    // even one already handed over and still waiting its turn.
    virtual void stopWriting() noexcept {}

    // Hardware can go away between two steps (an adapter pulled out, a driver
    // unbound). A port that can tell offers a descriptor that becomes readable
    // when that may have happened, -1 otherwise; checkPresent() then throws
    // PortError if the port is really gone. Both are asked after a write.
    virtual int presenceFd() const noexcept { return -1; }
    virtual void checkPresent() {}

    // Fills in how the user knows the bound port (its node, serial or label),
    // for an error raised outside it, such as a write that does not return.
    // Reads only what binding settled, so it may run while a write is under way.
    virtual void name(PortError& /*error*/) const {}
};

// The first write gave way to a request to stop (a signal, the window
// closed): nothing was written, and nothing is to be reported.
class StopRequested : public std::exception {
public:
    const char* what() const noexcept override { return "stopped before the first write"; }
};

// A data register that has already been found and opened.
class DataRegister {
public:
    virtual ~DataRegister() = default;
    virtual void write(std::uint8_t value) = 0;
    virtual int presenceFd() const noexcept { return -1; }
    virtual void checkPresent() {}
    virtual void name(PortError& /*error*/) const {}
};

} // namespace pupitre
