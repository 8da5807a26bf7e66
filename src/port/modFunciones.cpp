// SPDX-License-Identifier: MIT
#include "port/modFunciones.h"

#include "port/PortError.h"
#include "port/gpio/GpioPort.h"
#include "port/parport/ParallelPort.h"
#include "port/virtual/VirtualPort.h"

#include <cerrno>

namespace pupitre {
namespace {

PortKind kindOf(PortChoice::Kind kind)
{
    switch (kind) {
    case PortChoice::Kind::Virtual:
        return PortKind::Virtual;
    case PortChoice::Kind::Gpio:
        return PortKind::Gpio;
    case PortChoice::Kind::Device:
    case PortChoice::Kind::KernelPortAtAddress:
        break;
    }
    return PortKind::Parallel;
}

} // namespace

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
        PortError other(kindOf(choice_.kind), PortCause::OtherAddress, EINVAL);
        other.number = boundAddress_;
        other.value = address;
        throw other;
    }
    bound_->write(value);
}

} // namespace pupitre
