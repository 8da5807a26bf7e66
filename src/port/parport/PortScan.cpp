// SPDX-License-Identifier: MIT
#include "port/parport/PortScan.h"

#include "port/DeviceNumber.h"
#include "port/PortError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

// base-addr holds the base and the extended base, in decimal: "888\t1912".
std::optional<unsigned> readBase(const fs::path& file)
{
    std::ifstream in(file);
    unsigned base = 0;
    // Extraction stops at the tab, so "888\t1912" gives 888, which is 0x378. A missing file or
    // text that is no number fails here too.
    if (!(in >> base))
        return std::nullopt;
    return base;
}

} // namespace

std::vector<KernelPort> listKernelPorts(const fs::path& kernelList, unsigned wantedAddress)
{
    std::error_code error;
    // With an error code this reports failure as false instead of throwing, so a folder that
    // cannot be examined also counts as no driver.
    if (!fs::is_directory(kernelList, error)) {
        PortError noDriver(PortKind::Parallel, PortCause::NoDriver, ENOENT, kernelList.string());
        noDriver.number = wantedAddress;
        throw noDriver;
    }

    std::vector<std::pair<unsigned, KernelPort>> found;
    for (const auto& entry : fs::directory_iterator(kernelList, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = deviceNumber("parport", name);
        if (!number)
            continue;
        // A port whose base cannot be read is left out, so deviceForAddress() can neither match it
        // nor name it among those present.
        if (const auto base = readBase(entry.path() / "base-addr"))
            found.push_back({*number, KernelPort{name, *base}});
    }
    // Folder order is unspecified, and sorting by name would put parport10 before parport2; the
    // number is kept beside each port for this.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<KernelPort> ports;
    ports.reserve(found.size());
    for (auto& [number, port] : found)
        ports.push_back(std::move(port));
    return ports;
}

std::optional<bool> portHeld(const fs::path& kernelList, unsigned number)
{
    std::ifstream in(kernelList / ("parport" + std::to_string(number)) / "devices" / "active");
    std::string holder;
    // "ppdev0" gives true and "none" false. A missing or empty file gives nothing, which
    // ParallelPort's mayBeFree() takes as free.
    if (!std::getline(in, holder) || holder.empty())
        return std::nullopt;
    return holder != "none";
}

std::optional<std::vector<std::string>> portDevices(const fs::path& kernelList, unsigned number)
{
    const fs::path port = kernelList / ("parport" + std::to_string(number));
    std::error_code error;
    // Nothing means the port's folder is absent; an empty list means it is there with no device
    // found. failHeldExclusively() relies on the difference.
    if (!fs::is_directory(port, error))
        return std::nullopt;
    std::vector<std::string> devices;
    for (const auto& entry : fs::directory_iterator(port / "devices", error))
        if (entry.path().filename() != "active")
            devices.push_back(entry.path().filename().string());
    // The sorted order decides which name failHeldExclusively() reports as the holder: the first.
    std::sort(devices.begin(), devices.end());
    return devices;
}

std::string deviceForAddress(unsigned address, const ParportPaths& paths)
{
    const auto ports = listKernelPorts(paths.kernelList, address);
    // Should two ports list the same base, the one with the lower number wins, since the list is
    // in number order.
    const auto match = std::find_if(ports.begin(), ports.end(),
                                    [address](const KernelPort& p) { return p.base == address; });
    if (match == ports.end()) {
        PortError none(PortKind::Parallel, PortCause::NoSuchPort, ENODEV);
        none.number = address;
        for (const auto& port : ports) {
            none.present.push_back(port.name);
            none.found.push_back({port.name, {}, long(port.base), 0});
        }
        throw none;
    }

    const fs::path device = paths.devices / match->name;
    std::error_code error;
    // The link itself is examined, not its target: a dangling link passes here and fails later,
    // when ParallelPort opens it.
    if (!fs::exists(fs::symlink_status(device, error))) {
        PortError noNode(PortKind::Parallel, PortCause::NoDeviceNode, ENOENT, device.string());
        noNode.name = match->name;
        noNode.number = address;
        throw noNode;
    }
    return device.string();
}

} // namespace pupitre
