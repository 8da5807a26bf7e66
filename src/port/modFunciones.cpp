// SPDX-License-Identifier: MIT
#include "port/modFunciones.h"

#include "port/SystemError.h"
#include "port/ftdi/FtdiPort.h"
#include "port/gpio/GpioPort.h"
#include "port/parport/ParallelPort.h"
#include "port/usbrelay/UsbRelayPort.h"
#include "port/virtual/VirtualPort.h"

#include <cerrno>

namespace pupitre {

modFunciones::modFunciones(PortChoice choice, ParportPaths paths, int virtualFd)
    : choice_(std::move(choice))
    , paths_(std::move(paths))
    , virtualFd_(virtualFd)
{
}

modFunciones::~modFunciones() = default;

std::unique_ptr<DataRegister> modFunciones::bind(std::uint16_t address) const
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
    if (!bound_) {
        bound_ = bind(address);
        boundAddress_ = address;
    } else if (address != boundAddress_) {
        // One run drives one port; a second address would silently land on the first.
        throw SystemError(EINVAL, tr("The port is bound to %1 and cannot also write %2.")
                                      .arg(QString::fromStdString(hexAddress(boundAddress_)),
                                           QString::fromStdString(hexAddress(address)))
                                      .toStdString());
    }
    bound_->write(value);
}

} // namespace pupitre
