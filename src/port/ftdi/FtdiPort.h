// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"
#include "port/UniqueFd.h"
#include "port/ftdi/FtdiSpec.h"

#include <cstdint>
#include <string>
#include <vector>

struct ftdi_context;
struct libusb_context;
struct libusb_device;

namespace pupitre {

// An FTDI chip as the machine shows it.
struct FtdiBoard {
    unsigned bus = 0;
    unsigned device = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    std::string serial;          // its USB serial number; empty when it has none or is unreadable
    std::string description;     // its product string ("FT245R USB FIFO")
    int error = 0;               // why its strings could not be read, when they could not
    std::string usbPath() const; // /dev/bus/usb/001/002, the node libusb opens
    std::string port() const; // the --port value that selects it: ftdi:SERIAL, else ftdi:d:BUS/DEV
};

// The FTDI chips present (the ids libftdi knows: 0403:6001, 6010, 6011, 6014, 6015).
std::vector<FtdiBoard> listFtdiBoards();

// Lamps on the eight data lines of an FTDI chip (FT232R, FT245R, FT-X, ...)
// in asynchronous bit-bang mode, through libftdi: each byte written is the
// level of D0-D7, as on the parallel port's data register. Constructing finds
// the chip, takes it from the kernel's serial driver (its /dev/ttyUSB* goes
// away until Pupitre ends), claims it and sets bit-bang mode. Closing writes
// nothing; the serial driver gets the chip back.
class FtdiPort final : public DataRegister {
public:
    // Throws PortError: no such chip, several and none chosen, permission,
    // claimed by another program.
    explicit FtdiPort(const FtdiSpec& spec);
    ~FtdiPort() override;
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    void write(std::uint8_t value) override;

    // A descriptor of the chip's own USB node that hangs up when it is unplugged.
    int presenceFd() const noexcept override { return presence_.get(); }
    void checkPresent() override;
    void name(PortError& error) const override
    {
        error.subject = board_.usbPath();
        error.serial = board_.serial;
    }

    const FtdiBoard& board() const noexcept { return board_; }

private:
    [[noreturn]] void fail(const char* during, int elapsedMs);
    bool gone() const;

    ftdi_context* ftdi_ = nullptr;
    FtdiBoard board_;
    UniqueFd presence_;
    bool failed_ = false; // a write failed: the chip may not answer any more
};

} // namespace pupitre
