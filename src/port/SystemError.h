// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace pupitre {

// Every failure of the operating system the panel reports: a port that cannot
// be reached or written, a timer that cannot be armed. code() is the errno
// behind it; what() is the whole sentence for the user (in UTF-8), with the
// remedy, and without the errno text appended again.
class SystemError : public std::system_error {
public:
    SystemError(int errnoValue, const std::string& message)
        : std::system_error(errnoValue, std::generic_category(), message)
        , message_(message)
    {
    }

    const char* what() const noexcept override { return message_.what(); }

private:
    std::runtime_error message_; // copies share the text and never throw
};

// A path as it may appear inside a message: never longer than a line, whatever
// was passed on the command line.
std::string displayPath(std::string_view path);

// "0x378"
std::string hexAddress(unsigned address);

// The system's own words for an errno ("No such file or directory").
std::string errnoText(int error);

} // namespace pupitre
