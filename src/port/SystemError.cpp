// SPDX-License-Identifier: MIT
#include "port/SystemError.h"

#include <cstdio>

namespace pupitre {

// Turns a path, a port address or an errno into text for messages, with no state kept between
// calls.
std::string displayPath(std::string_view path)
{
    constexpr std::size_t kMax = 120;
    if (path.size() <= kMax)
        return std::string(path);
    // A path of 121 bytes comes back as 120 and three dots.
    return std::string(path.substr(0, kMax)) + "...";
}

std::string hexAddress(unsigned address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", address);
    return text;
}

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}

} // namespace pupitre
