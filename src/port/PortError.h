#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace pupitre {

// A port that cannot be reached or written. what() is a sentence a user can act
// on; code() keeps the errno behind it (or 0 where no system call failed).
class PortError : public std::runtime_error {
public:
    PortError(int errnoValue, const std::string& message)
        : std::runtime_error(message)
        , code_(errnoValue, std::generic_category())
    {
    }

    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// A path as it may appear inside a message: never longer than a line, whatever
// was passed on the command line.
std::string displayPath(std::string_view path);

// "0x378"
std::string hexAddress(unsigned address);

} // namespace pupitre
