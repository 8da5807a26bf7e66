// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pupitre {

// Where the kernel describes its parallel ports and where their ppdev devices
// live. Tests point both at folders of their own.
struct ParportPaths {
    std::filesystem::path kernelList = "/proc/sys/dev/parport";
    std::filesystem::path devices = "/dev";
};

struct KernelPort {
    std::string name; // "parport0"
    unsigned base = 0;
};

// The ports the kernel lists, in the order of their numbers. Throws PortError
// when no parallel-port driver is loaded at all.
std::vector<KernelPort> listKernelPorts(const std::filesystem::path& kernelList,
                                        unsigned wantedAddress);

// Whether a device holds the kernel's port number `number` (parportN): its
// devices/active file names the holder ("ppdev0", "lp0"), or says "none".
// Nothing when the kernel does not tell.
std::optional<bool> portHeld(const std::filesystem::path& kernelList, unsigned number);

// The devices registered on the kernel's port number `number` ("ppdev0",
// "lp0"), as its devices folder lists them; nothing when the kernel does not
// list the port at all.
std::optional<std::vector<std::string>> portDevices(const std::filesystem::path& kernelList,
                                                    unsigned number);

// The ppdev device of the port whose base address is `address`. Throws
// PortError naming the ports that were found when none sits there, and saying
// which module to load when the port has no device.
std::string deviceForAddress(unsigned address, const ParportPaths& paths);

} // namespace pupitre
