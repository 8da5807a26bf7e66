// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"
#include "port/ftdi/FtdiSpec.h"
#include "port/gpio/GpioSpec.h"
#include "port/parport/PortScan.h"
#include "port/usbrelay/UsbRelaySpec.h"

#include <memory>
#include <string>

namespace pupitre {

// Which port the panel drives, as chosen on the command line.
struct PortChoice {
    enum class Kind {
        KernelPortAtAddress, // the kernel's port at the written address (0x378)
        Device,              // a ppdev device named by the user
        Virtual,             // lines on standard output
        Gpio,                // lines of a GPIO chip
        UsbRelay,            // relays of a USB HID relay module
        Ftdi,                // the data lines of an FTDI chip in bit-bang mode
    };
    Kind kind = Kind::KernelPortAtAddress;
    std::string device;
    GpioSpec gpio = {};         // with Gpio
    UsbRelaySpec usbRelay = {}; // with UsbRelay
    FtdiSpec ftdi = {};         // with Ftdi
};

// The kind of port a choice names, and how an error names it before it is
// bound: the device, the chip, "-", or the address it is looked for at.
PortKind portKind(const PortChoice& choice);
std::string portSubject(const PortChoice& choice, std::uint16_t address);

// The panel's port output. Nothing is opened until the first write: that write
// finds the port, opens and claims it, and every later write reuses it, so an
// unreachable port is reported by the first write and by nothing earlier.
class modFunciones final : public PortOutput {
public:
    explicit modFunciones(PortChoice choice, ParportPaths paths = {}, int virtualFd = 1);
    ~modFunciones() override;

    void Out32(std::uint16_t address, std::uint8_t value) override;
    void bind(std::uint16_t address) override;
    int presenceFd() const noexcept override { return bound_ ? bound_->presenceFd() : -1; }
    void name(PortError& error) const override
    {
        if (bound_)
            bound_->name(error);
    }
    void checkPresent() override
    {
        if (bound_)
            bound_->checkPresent();
    }

    bool isBound() const noexcept { return bound_ != nullptr; }

private:
    std::unique_ptr<DataRegister> open(std::uint16_t address) const;

    PortChoice choice_;
    ParportPaths paths_;
    int virtualFd_;
    std::unique_ptr<DataRegister> bound_;
    std::uint16_t boundAddress_ = 0;
};

} // namespace pupitre
