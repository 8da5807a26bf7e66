/*
 * Turns a parallel port's base address into the path of its device node. The kernel's folder of
 * ports is read into a list ordered by port number, the list is searched for the address, and the
 * name found is joined to the device folder. Each way this can fail throws its own message with a
 * remedy, and the port itself is never opened.
 */
#include "PortScan.h"

#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

const char* const kVirtualHint = "or use --port=- for a virtual port";

// "parport12" -> 12; anything else (the kernel's "default" entry) -> nothing.
std::optional<unsigned> portNumber(const std::string& name)
{
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    unsigned number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    // Both checks are needed: "parport1x" parses as 1 but stops before the end, while a number too
    // large for unsigned reports an error.
    auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return number;
}

// base-addr holds the base and the extended base, in decimal: "888\t1912".
std::optional<unsigned> readBase(const fs::path& file)
{
    std::ifstream in(file);
    unsigned base = 0;
    // Extraction stops at the tab, so "888\t1912" gives 888 (0x378) and the extended base is
    // ignored.
    if (!(in >> base))
        return std::nullopt;
    return base;
}

} // namespace

std::vector<KernelPort> listKernelPorts(const fs::path& kernelList, unsigned wantedAddress)
{
    std::error_code error;
    if (!fs::is_directory(kernelList, error))
        throw SystemError(ENOENT, "No parallel port at " + hexAddress(wantedAddress) +
                                      ": no parallel-port driver is loaded. Load it with "
                                      "'sudo modprobe parport_pc ppdev', " +
                                      kVirtualHint + ".");

    std::vector<std::pair<unsigned, KernelPort>> found;
    // A folder that can no longer be opened yields no entries here, so the result is an empty list
    // rather than an exception.
    for (const auto& entry : fs::directory_iterator(kernelList, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = portNumber(name);
        if (!number)
            continue;
        // A port whose base cannot be read is left out, since it could not be matched to an
        // address.
        if (const auto base = readBase(entry.path() / "base-addr"))
            found.push_back({*number, KernelPort{name, *base}});
    }
    // Directory order is unspecified, and sorting by name would put parport10 before parport2; the
    // parsed number gives 2, then 10.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<KernelPort> ports;
    ports.reserve(found.size());
    for (auto& [number, port] : found)
        ports.push_back(std::move(port));
    return ports;
}

std::string deviceForAddress(unsigned address, const ParportPaths& paths)
{
    const auto ports = listKernelPorts(paths.kernelList, address);
    // If two ports report the same base, the lowest-numbered one wins because of the sorted order.
    const auto match = std::find_if(ports.begin(), ports.end(),
                                    [address](const KernelPort& p) { return p.base == address; });
    if (match == ports.end()) {
        std::string listed;
        for (const auto& port : ports)
            listed += (listed.empty() ? "" : ", ") + port.name + " at " + hexAddress(port.base);
        if (listed.empty())
            throw SystemError(ENODEV, "No parallel port at " + hexAddress(address) +
                                          ": the kernel lists no parallel port. Check that the "
                                          "port is enabled in the BIOS, " +
                                          kVirtualHint + ".");
        throw SystemError(
            ENODEV, "No parallel port at " + hexAddress(address) + ": the kernel lists " + listed +
                        ". Drive one of them with --port=/dev/parportN, " + kVirtualHint + ".");
    }

    const fs::path device = paths.devices / match->name;
    std::error_code error;
    // symlink_status does not follow a link, so a link whose target is missing still passes this
    // check.
    if (!fs::exists(fs::symlink_status(device, error)))
        throw SystemError(ENOENT, "The parallel port at " + hexAddress(address) + " (" +
                                      match->name + ") has no device " + device.string() +
                                      ": load the ppdev module with 'sudo modprobe ppdev'.");
    return device.string();
}

} // namespace pupitre
