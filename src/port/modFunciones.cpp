// SPDX-License-Identifier: MIT
#include "port/modFunciones.h"

#include "port/PortError.h"
#include "port/ftdi/FtdiPort.h"
#include "port/gpio/GpioPort.h"
#include "port/parport/ParallelPort.h"
#include "port/usbrelay/UsbRelayPort.h"
#include "port/virtual/VirtualPort.h"

#include <cerrno>
#include <cstdio>

namespace pupitre {
namespace {

// "0x378"
std::string hexAddress(unsigned address)
{
    // "0x" and the eight digits of a 32-bit value, with the terminator, take 11 characters, so 16
    // hold any such address: 888 becomes "0x378".
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", address);
    return text;
}

} // namespace

// Device and KernelPortAtAddress share the result after the switch because open() makes a
// ParallelPort for both. A kind added without a case here would be reported as parallel.
PortKind portKind(const PortChoice& choice)
{
    switch (choice.kind) {
    case PortChoice::Kind::Virtual:
        return PortKind::Virtual;
    case PortChoice::Kind::Gpio:
        return PortKind::Gpio;
    case PortChoice::Kind::UsbRelay:
        return PortKind::UsbRelay;
    case PortChoice::Kind::Ftdi:
        return PortKind::Ftdi;
    case PortChoice::Kind::Device:
    case PortChoice::Kind::KernelPortAtAddress:
        break;
    }
    return PortKind::Parallel;
}

// `address` counts only for KernelPortAtAddress; the other kinds ignore it. An empty serial or
// `written` gives the bare word, without a colon.
std::string portSubject(const PortChoice& choice, std::uint16_t address)
{
    switch (choice.kind) {
    case PortChoice::Kind::Virtual:
        return "-";
    case PortChoice::Kind::Gpio:
        return choice.gpio.chip;
    case PortChoice::Kind::UsbRelay:
        return choice.usbRelay.serial.empty() ? "usbrelay" : "usbrelay:" + choice.usbRelay.serial;
    case PortChoice::Kind::Ftdi:
        return choice.ftdi.written.empty() ? "ftdi" : "ftdi:" + choice.ftdi.written;
    case PortChoice::Kind::Device:
        return choice.device;
    case PortChoice::Kind::KernelPortAtAddress:
        break;
    }
    return hexAddress(address);
}

modFunciones::modFunciones(PortChoice choice, ParportPaths paths, int virtualFd)
    : choice_(std::move(choice))
    , paths_(std::move(paths))
    , virtualFd_(virtualFd)
{
}

modFunciones::~modFunciones() = default;

// Makes a new port on each call and keeps nothing; bind() stores the result. For a kernel port,
// deviceForAddress() runs first and may throw before any device is opened.
std::unique_ptr<DataRegister> modFunciones::open(std::uint16_t address) const
{
    switch (choice_.kind) {
    case PortChoice::Kind::Virtual:
        return std::make_unique<VirtualPort>(virtualFd_, address);
    case PortChoice::Kind::Device:
        return std::make_unique<ParallelPort>(choice_.device);
    case PortChoice::Kind::Gpio:
        return std::make_unique<GpioPort>(choice_.gpio);
    case PortChoice::Kind::UsbRelay:
        return std::make_unique<UsbRelayPort>(choice_.usbRelay);
    case PortChoice::Kind::Ftdi:
        return std::make_unique<FtdiPort>(choice_.ftdi);
    case PortChoice::Kind::KernelPortAtAddress:
        break;
    }
    return std::make_unique<ParallelPort>(deviceForAddress(address, paths_));
}

void modFunciones::Out32(std::uint16_t address, std::uint8_t value)
{
    // Binding comes first: when it throws, no byte is written.
    bind(address);
    bound_->write(value);
}

void modFunciones::bind(std::uint16_t address)
{
    // If open() throws, `bound_` stays null and the address is not recorded, so the next call
    // tries again, even with another address.
    if (!bound_) {
        bound_ = open(address);
        boundAddress_ = address;
    } else if (address != boundAddress_) {
        // One run drives one port; a second address would silently land on the first.
        PortError other(portKind(choice_), PortCause::OtherAddress, EINVAL);
        // Bound at 0x378 and called with 0x278, the error carries number 888 and value 632; the
        // bound port stays open and usable.
        other.number = boundAddress_;
        other.value = address;
        throw other;
    }
}

} // namespace pupitre
