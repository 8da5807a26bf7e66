// SPDX-License-Identifier: MIT
#include "port/parport/PortScan.h"

#include "port/DeviceNumber.h"
#include "port/SystemError.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

// The context of this file's messages for translators.
struct PortScan {
    Q_DECLARE_TR_FUNCTIONS(PortScan)
};

QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

[[noreturn]] void fail(int error, const QString& message)
{
    throw SystemError(error, message.toStdString());
}

// base-addr holds the base and the extended base, in decimal: "888\t1912".
std::optional<unsigned> readBase(const fs::path& file)
{
    std::ifstream in(file);
    unsigned base = 0;
    if (!(in >> base))
        return std::nullopt;
    return base;
}

} // namespace

std::vector<KernelPort> listKernelPorts(const fs::path& kernelList, unsigned wantedAddress)
{
    std::error_code error;
    if (!fs::is_directory(kernelList, error))
        fail(ENOENT, PortScan::tr("No parallel port at %1: no parallel-port driver is loaded. "
                                  "Load it with 'sudo modprobe parport_pc ppdev', or use "
                                  "--port=- for a virtual port.")
                         .arg(text(hexAddress(wantedAddress))));

    std::vector<std::pair<unsigned, KernelPort>> found;
    for (const auto& entry : fs::directory_iterator(kernelList, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = deviceNumber("parport", name);
        if (!number)
            continue;
        if (const auto base = readBase(entry.path() / "base-addr"))
            found.push_back({*number, KernelPort{name, *base}});
    }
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
    if (!std::getline(in, holder) || holder.empty())
        return std::nullopt;
    return holder != "none";
}

std::optional<std::vector<std::string>> portDevices(const fs::path& kernelList, unsigned number)
{
    const fs::path port = kernelList / ("parport" + std::to_string(number));
    std::error_code error;
    if (!fs::is_directory(port, error))
        return std::nullopt;
    std::vector<std::string> devices;
    for (const auto& entry : fs::directory_iterator(port / "devices", error))
        if (entry.path().filename() != "active")
            devices.push_back(entry.path().filename().string());
    std::sort(devices.begin(), devices.end());
    return devices;
}

std::string deviceForAddress(unsigned address, const ParportPaths& paths)
{
    const auto ports = listKernelPorts(paths.kernelList, address);
    const auto match = std::find_if(ports.begin(), ports.end(),
                                    [address](const KernelPort& p) { return p.base == address; });
    if (match == ports.end()) {
        const QString wanted = text(hexAddress(address));
        if (ports.empty())
            fail(ENODEV, PortScan::tr("No parallel port at %1: the kernel lists no parallel port. "
                                      "Check that the port is enabled in the BIOS, or use "
                                      "--port=- for a virtual port.")
                             .arg(wanted));
        QStringList listed;
        for (const auto& port : ports)
            listed << PortScan::tr("%1 at %2", "one port of the kernel's list: name, address")
                          .arg(text(port.name), text(hexAddress(port.base)));
        fail(ENODEV, PortScan::tr("No parallel port at %1: the kernel lists %2. Drive one of them "
                                  "with --port=/dev/parportN, or use --port=- for a virtual port.")
                         .arg(wanted, listed.join(QStringLiteral(", "))));
    }

    const fs::path device = paths.devices / match->name;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(device, error)))
        fail(ENOENT, PortScan::tr("The parallel port at %1 (%2) has no device %3: load the ppdev "
                                  "module with 'sudo modprobe ppdev'.")
                         .arg(text(hexAddress(address)), text(match->name),
                              text(displayPath(device.string()))));
    return device.string();
}

} // namespace pupitre
