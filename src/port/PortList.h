// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/gpio/GpioChips.h"
#include "port/parport/PortScan.h"

#include <string>
#include <vector>

namespace pupitre {

// One port the machine offers, as `pupitre --list-ports` shows it.
struct ListedPort {
    PortKind kind = PortKind::Parallel;
    // What follows --port= to select it. A GPIO chip's ends at the chip:
    // the lines are the user's to add (gpio:CHIP:LINES).
    std::string value;
    std::string name;      // parport0, gpiochip0
    std::string label;     // a chip's or board's label, when it has one
    std::string device;    // the device node
    unsigned address = 0;  // a parallel port's base address
    unsigned lines = 0;    // a GPIO chip's lines, a relay board's relays
    bool hasDevice = true; // false: the port is there, its device node is not (ppdev not loaded)
    int error = 0;         // why it could not be asked (errno), 0 when it answered
};

struct PortListing {
    bool parportDriver = false; // whether the kernel's parallel-port driver is loaded
    std::vector<ListedPort> ports;
};

// Everything this machine has that the panel can drive: the kernel's
// parallel ports, its GPIO chips, and the USB boards. Nothing is claimed or
// written; a chip is opened only to ask its name, label and line count.
PortListing listPorts(const ParportPaths& parport = {}, const GpioPaths& gpio = {});

} // namespace pupitre
