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
    NoSuchPort,       // nothing answers to the name or address (`number`, when asked for by
                      // address); `present` lists what is there
    NoDeviceNode,     // the port is there but has no device node (its interface not loaded)
    NotAPort,         // the named file is not a device of this kind
    IsAFolder,        // the named file is a folder
    NameTooLong,      // the name cannot be a device
    PermissionDenied, // the device is there but may not be opened; `holder` may name its owner
    Ambiguous,        // the name fits more than one; `present` lists them
    NoHardware,       // the device node is there but nothing answers behind it
    // Choosing the lines, relays or bits
    NoSuchLine,     // `number` (or `name`) is not among the `limit` the port has
    LineTwice,      // `number` is named twice
    TooFewLines,    // the byte `value` sets bit `number` but only `limit` lines are named
    LinesRefused,   // the port would not give the lines (`numbers`) as outputs
    LineUnreadable, // what the port says of line `number` could not be read
    TooFewRelays,   // the lamps need `number` relays, the module has `limit`
    // Reading a port as the user wrote it (--port=...); `subject` is the text
    MalformedChoice, // not of the kind's form at all
    MissingLine,     // an empty place in the list of lines
    TooManyLines,    // more than `limit` lines
    NumberTooLarge,  // `name` is all digits but too large for an offset
    NamedTwice,      // `name` is written twice in the list
    UnknownSuffix,   // `name` (":activelow") is no suffix the kind knows
    SuffixTwice,     // the suffix `name` is written twice
    SpaceAround,     // `name` begins or ends with a space
    BadQuote,        // the quoted name `name` lacks its closing quote, or has text after it
    // Holding the port
    Busy,         // another program holds it; `holder` (and `holderPid`) name it when known
    Gone,         // it went away (unplugged, driver unbound)
    NotAnswering, // a write did not return in time
    WriteFailed,  // a write failed with `code()`
    OtherAddress, // bound to address `number`, the port was asked to write to `value`
    // The virtual port
    ReaderGone,   // the pipe's reader closed its end
    OutputFull,   // no space left behind standard output
    OutputClosed, // standard output is not open
    // What keeps the user out where the usual remedy would not help
    GroupHasNoAccess, // the user is in the group `name` and still may not open the device:
                      // `holder` is its owner:group, `number` its mode
    HeldExclusively,  // a program registered on the port for itself alone; `present`
                      // lists the devices registered there
    // Anything else the system refused, with its errno. Kept last: the
    // message tests go through every cause up to it.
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
    long number = -1;                 // an offset, a bit, a relay or an address the cause is about
    long limit = -1;                  // how many there are
    std::string label;         // the chip's or board's own label, beside its name in `subject`
    long value = -1;           // a byte or an address the cause is about, besides `number`
    std::vector<long> numbers; // the lines, relays or bits the cause is about, in order

    // One entry of what is there, with what a listing shows of it.
    struct Found {
        std::string name;  // parport0, gpiochip0
        std::string label; // a chip's label
        long number = -1;  // a port's address, a chip's line count
        int error = 0;     // why it could not be read, when it could not
    };
    std::vector<Found> found; // the entries of `present`, in its order, with their details
    long holderPid = -1;      // the process that holds the port, when known
    std::string reason;       // a library's own account, where it gives no errno
};

} // namespace pupitre
