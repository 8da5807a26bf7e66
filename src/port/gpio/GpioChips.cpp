// SPDX-License-Identifier: MIT
#include "port/gpio/GpioChips.h"

#include "port/DeviceNumber.h"
#include "port/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>

namespace fs = std::filesystem;

namespace pupitre {

// A devices folder that cannot be opened yields an empty list, because the iterator is given an
// error code to fill. Chips that fail later each carry their own errno instead.
std::vector<ListedGpioChip> listGpioChips(const GpioPaths& paths)
{
    // The number travels beside each chip as the sort key: sorting by name would put gpiochip10
    // before gpiochip2.
    std::vector<std::pair<unsigned, ListedGpioChip>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(paths.devices, error)) {
        const std::string node = entry.path().filename().string();
        const auto number = deviceNumber("gpiochip", node);
        // No ioctl reaches a device that is not one of the GPIO bus's.
        if (!number || !isGpioChip(entry.path(), paths))
            continue;
        // The name starts as the node's, so an entry whose open or ioctl fails can still be shown
        // and selected.
        ListedGpioChip chip{entry.path().string(), node, {}, 0, 0};
        // O_NONBLOCK: opening a character device must never wait.
        UniqueFd fd(::open(chip.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        gpiochip_info info{};
        if (!fd) {
            chip.error = errno;
        } else if (::ioctl(fd.get(), GPIO_GET_CHIPINFO_IOCTL, &info) != 0) {
            chip.error = errno;
        } else {
            // The kernel's names need not end in a NUL.
            chip.name.assign(info.name, ::strnlen(info.name, sizeof info.name));
            chip.label.assign(info.label, ::strnlen(info.label, sizeof info.label));
            chip.lines = info.lines;
        }
        found.push_back({*number, std::move(chip)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ListedGpioChip> chips;
    chips.reserve(found.size());
    for (auto& [number, chip] : found)
        chips.push_back(std::move(chip));
    return chips;
}

std::string chipSelector(const ListedGpioChip& chip, const std::vector<ListedGpioChip>& all)
{
    // GpioPort takes a choice containing a slash as a path, so such a label could never find its
    // chip.
    if (chip.label.empty() || chip.label.find('/') != std::string::npos)
        return chip.name;
    // The chip counts itself, so 1 means that nothing else answers to the label. Names count as
    // well, because GpioPort looks for a node of that name before it tries labels: a label equal
    // to another chip's name would select that other chip.
    const auto sharing = std::count_if(all.begin(), all.end(), [&](const ListedGpioChip& other) {
        return other.label == chip.label || other.name == chip.label;
    });
    return sharing == 1 ? chip.label : chip.name;
}

} // namespace pupitre
