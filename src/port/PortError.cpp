// SPDX-License-Identifier: MIT
#include "port/PortError.h"

namespace pupitre {
namespace {

// Builds a port error's technical text from a word for its kind and the subject, and keeps kind,
// cause and subject as fields for whoever words the message.
const char* kindName(PortKind kind)
{
    switch (kind) {
    case PortKind::Parallel:
        return "parport";
    case PortKind::Gpio:
        return "gpio";
    case PortKind::Virtual:
        return "virtual";
    case PortKind::UsbRelay:
        return "usbrelay";
    case PortKind::Ftdi:
        return "ftdi";
    }
    return "port";
}

} // namespace

// The base is initialised before the members, so `portSubject` is read for the text before it is
// moved.
PortError::PortError(PortKind portKind, PortCause portCause, int errnoValue,
                     std::string portSubject)
    : std::system_error(errnoValue, std::generic_category(),
                        std::string(kindName(portKind)) + " " + portSubject)
    , kind(portKind)
    , cause(portCause)
    , subject(std::move(portSubject))
{
}

} // namespace pupitre
