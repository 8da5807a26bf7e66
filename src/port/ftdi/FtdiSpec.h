// SPDX-License-Identifier: MIT
#pragma once

#include "port/usbrelay/UsbRelaySpec.h"

#include <optional>
#include <string>
#include <string_view>

namespace pupitre {

// The FTDI chip chosen with --port=ftdi[:DEVICE], DEVICE in libftdi's own
// forms: d:BUS/DEV, i:VENDOR:PRODUCT[:INDEX], s:VENDOR:PRODUCT:SERIAL, or a
// bare serial number.
struct FtdiSpec {
    enum class By {
        Only,          // the only FTDI chip present
        BusDevice,     // d:BUS/DEV
        VendorProduct, // i:VENDOR:PRODUCT[:INDEX], the INDEX-th of that id in libusb's order, as
                       // libftdi counts
        VendorProductSerial, // s:VENDOR:PRODUCT:SERIAL
        Serial,              // SERIAL among the FTDI ids
    };
    By by = By::Only;
    unsigned bus = 0;
    unsigned device = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    unsigned index = 0;
    std::string serial;
    std::string written; // DEVICE as given

    bool operator==(const FtdiSpec&) const = default;

    // Parses what follows "ftdi" (empty, or ":DEVICE").
    static std::optional<FtdiSpec> parse(std::string_view text, SpecProblem& problem);
};

} // namespace pupitre
