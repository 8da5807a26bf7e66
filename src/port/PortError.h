// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace pupitre {

// The kinds of port the panel can drive. An error says which kind it is about.
enum class PortKind {
    Parallel, // a ppdev device, /dev/parportN
    Gpio,     // lines of a GPIO chip, /dev/gpiochipN
    Virtual,  // lines of text on standard output
    UsbRelay, // a USB HID relay module, /dev/hidrawN
    Ftdi,     // an FTDI chip in bit-bang mode, through libftdi
};

// What went wrong, in the port layer's terms. The port layer has no words of
// its own: the sentence the user reads is made from the cause and the details
// by the application, in one place for every kind of port.
enum class PortCause {
    // Finding the port
    NoDriver,         // no driver for this kind of port is loaded
    NoSuchPort,       // nothing answers to the name or address; `present` lists what is there
    NoDeviceNode,     // the port is there but has no device node (its interface not loaded)
    NotAPort,         // the named file is not a device of this kind
    IsAFolder,        // the named file is a folder
    NameTooLong,      // the name cannot be a device
    PermissionDenied, // the device is there but may not be opened; `holder` may name its owner
    Ambiguous,        // the name fits more than one; `present` lists them
    // Choosing the lines, relays or bits
    NoSuchLine,   // `number` (or `name`) is not among the `limit` the port has
    LineTwice,    // `number` is named twice
    TooFewLines,  // the byte sets bit `number` but only `limit` lines are named
    LinesRefused, // the port would not give the lines as outputs
    TooFewRelays, // the lamps need `number` relays, the module has `limit`
    // Holding the port
    Busy,         // another program holds it; `holder` (and `holderPid`) name it when known
    Gone,         // it went away (unplugged, driver unbound)
    NotAnswering, // a write did not return in time
    WriteFailed,  // a write failed with `code()`
    // The virtual port
    ReaderGone,   // the pipe's reader closed its end
    OutputFull,   // no space left behind standard output
    OutputClosed, // standard output is not open
    // Anything else the system refused, with its errno
    Failed,
};

// A port that cannot be reached or written. code() is the errno behind it, as
// the kernel gave it; what() is a terse technical line for logs and tests,
// never the user's sentence.
class PortError : public std::system_error {
public:
    PortError(PortKind kind, PortCause cause, int errnoValue, std::string subject = {});

    PortKind kind;
    PortCause cause;
    std::string subject;              // the path, chip or board, as named or found
    std::string name;                 // a line's or relay's name, when the cause is about one
    std::string serial;               // the board's serial number, when it has one
    std::string holder;               // who holds the port or owns the device, when known
    std::vector<std::string> present; // what is there instead: ports, chips, boards, names
    long number = -1;                 // an offset, a bit or a relay the cause is about
    long limit = -1;                  // how many there are
    long holderPid = -1;              // the process that holds the port, when known
    std::string reason;               // a library's own account, where it gives no errno
};

} // namespace pupitre
