// SPDX-License-Identifier: MIT
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace pupitre {

// The number in a kernel device's name: ("parport", "parport12") -> 12,
// ("gpiochip", "gpiochip0") -> 0; a name that is not the prefix and a number
// alone (the kernel's "default" entry, "gpiochip0-extra") -> nothing.
inline std::optional<unsigned> deviceNumber(std::string_view prefix, std::string_view name)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    unsigned number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return number;
}

} // namespace pupitre
