// SPDX-License-Identifier: MIT
#pragma once

#include "port/gpio/GpioPort.h"

#include <string>
#include <vector>

namespace pupitre {

// A GPIO chip of the machine as a listing shows it: what it says of itself,
// or why it could not be asked.
struct ListedGpioChip {
    std::string path;  // /dev/gpiochip0
    std::string name;  // gpiochip0 (the kernel's, or the node's when unreadable)
    std::string label; // pinctrl-bcm2711; empty when unreadable
    unsigned lines = 0;
    int error = 0; // the errno of the open or of the ioctl, 0 when it answered
};

// The machine's GPIO chips in the order of their numbers. A node that is not
// a GPIO chip of the kernel's GPIO bus is left out; one that cannot be opened
// (permission) or asked is kept, with its errno.
std::vector<ListedGpioChip> listGpioChips(const GpioPaths& paths = {});

// What selects `chip` on the command line: its label when no other chip
// shares it (labels stay the same when the kernel numbers the chips anew),
// its name otherwise.
std::string chipSelector(const ListedGpioChip& chip, const std::vector<ListedGpioChip>& all);

} // namespace pupitre
