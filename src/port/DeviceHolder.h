// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace pupitre {

// A process that has a device open.
struct DeviceHolder {
    long pid = -1;
    std::string command; // its name, as ps shows it
};

// Another process than this one that has the character device `device` open,
// as far as /proc lets this user see: a user sees only their own processes,
// which is where a second copy of a program is found.
std::optional<DeviceHolder> deviceHolder(dev_t device, const std::filesystem::path& proc = "/proc");

} // namespace pupitre
