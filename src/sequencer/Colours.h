// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace pupitre {

// A colour as the panel numbers it: 0x00BBGGRR, red in the low byte.
using ColourNumber = std::uint32_t;

constexpr ColourNumber kRed = 255;
constexpr ColourNumber kYellow = 65535;
constexpr ColourNumber kGreen = 65280;
constexpr ColourNumber kOffColour = 12632256; // 0xC0C0C0, light grey: a lamp that is dark

} // namespace pupitre
