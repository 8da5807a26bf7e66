// SPDX-License-Identifier: MIT
#include "port/PortList.h"

#include "port/ftdi/FtdiPort.h"
#include "port/usbrelay/UsbRelayPort.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

// Gathers parallel ports, GPIO chips, USB relay boards and FTDI boards into one listing, each
// turned into the same record with the value that selects it. The groups are appended one after
// another, and a failure to read a chip or board travels in its entry's `error`.
void addParallelPorts(const ParportPaths& paths, PortListing& listing)
{
    std::error_code error;
    // The folder's presence stands for the loaded driver; with an error code passed, a path that
    // cannot be examined gives false instead of throwing.
    listing.parportDriver = fs::is_directory(paths.kernelList, error);
    if (!listing.parportDriver)
        return;
    std::vector<KernelPort> ports;
    try {
        ports = listKernelPorts(paths.kernelList, 0);
    } catch (const std::exception&) { // the driver went between the two looks
        listing.parportDriver = false;
        return;
    }
    for (const KernelPort& port : ports) {
        ListedPort listed;
        listed.kind = PortKind::Parallel;
        listed.name = port.name;
        listed.address = port.base;
        listed.device = (paths.devices / port.name).string();
        listed.value = listed.device;
        struct stat status = {};
        // Only a character device counts as the node. A port without one is still listed, so the
        // user can learn that it exists.
        listed.hasDevice = ::stat(listed.device.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
        listing.ports.push_back(std::move(listed));
    }
}

void addGpioChips(const GpioPaths& paths, PortListing& listing)
{
    const auto chips = listGpioChips(paths);
    for (const ListedGpioChip& chip : chips) {
        ListedPort listed;
        listed.kind = PortKind::Gpio;
        listed.name = chip.name;
        listed.label = chip.label;
        listed.device = chip.path;
        listed.lines = chip.lines;
        listed.error = chip.error;
        listed.value = "gpio:" + chipSelector(chip, chips);
        listing.ports.push_back(std::move(listed));
    }
}

} // namespace

PortListing listPorts(const ParportPaths& parport, const GpioPaths& gpio)
{
    PortListing listing;
    addParallelPorts(parport, listing);
    addGpioChips(gpio, listing);
    for (const UsbRelayBoard& board : listUsbRelays()) {
        ListedPort listed;
        listed.kind = PortKind::UsbRelay;
        listed.value = board.port();
        listed.name = board.serial;
        listed.device = board.path;
        // A negative count must not reach the conversion: -1 would become 4294967295 with a 32-bit
        // unsigned.
        listed.lines = board.relays > 0 ? unsigned(board.relays) : 0;
        listed.error = board.error;
        listing.ports.push_back(std::move(listed));
    }
    for (const FtdiBoard& board : listFtdiBoards()) {
        ListedPort listed;
        listed.kind = PortKind::Ftdi;
        listed.value = board.port();
        listed.name = board.serial;
        listed.label = board.description;
        listed.device = board.usbPath();
        listed.error = board.error;
        listing.ports.push_back(std::move(listed));
    }
    return listing;
}

} // namespace pupitre
