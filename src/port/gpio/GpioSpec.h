// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pupitre {

// One line as the user named it: an offset on its chip (digits), or the name
// the chip gives it (what gpioinfo prints). A name in double quotes is a name
// whatever it holds: digits, commas, colons.
struct GpioLineRef {
    std::optional<std::uint32_t> offset;
    std::string name; // the text as given (offset or name), without the quotes

    bool operator==(const GpioLineRef&) const = default;
};

// The GPIO lines the lamps go to, as chosen with --port=gpio:CHIP:LINES[:active-low].
// Bit k of a byte goes to lines[k].
struct GpioSpec {
    static constexpr std::size_t kMaxLines = 8; // one byte, one bit per line

    std::string chip; // a path, a chip's name (gpiochip0) or its label
    std::vector<GpioLineRef> lines;
    bool activeLow = false;

    bool operator==(const GpioSpec&) const = default;

    // Parses what follows "gpio:". Throws PortError (EINVAL) on a malformed
    // value, naming what is wrong with it.
    static GpioSpec parse(std::string_view text);
};

// Values for the lines of a request, in the kernel's terms: bit k of `bits`
// is the value of the request's k-th line, set when bit k of `mask` is.
struct GpioLineValues {
    std::uint64_t bits = 0;
    std::uint64_t mask = 0;

    bool operator==(const GpioLineValues&) const = default;
};

// The byte's bits on `lineCount` lines; nothing when the byte sets a bit that
// has no line, which must not be dropped silently.
std::optional<GpioLineValues> gpioLineValues(std::uint8_t byte, std::size_t lineCount);

// The set calls that take the lines from `lit` to `next`, in order: first the
// lines that go dark, then those that light, so that no moment shows the old
// lamp and the new one lit together. A chip without set_multiple (a CP2112)
// sets a call's lines one by one; one call could then light the new lamp
// before the old one goes dark. Lines that keep their value are in no call;
// when none changes, one call sets them all again.
std::vector<GpioLineValues> gpioStepCalls(std::uint64_t lit, const GpioLineValues& next);

} // namespace pupitre
