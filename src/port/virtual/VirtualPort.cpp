// SPDX-License-Identifier: MIT
#include "port/virtual/VirtualPort.h"

#include "port/PortError.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace pupitre {
namespace {

// Writes each byte sent to the port as a line of text, address then value, on a file descriptor.
// VirtualPort::write builds the line with putHex, which returns the place after its last digit so
// that the pieces chain, then repeats the system write until the whole line is out. An error it
// cannot wait out goes to failWrite, which throws it as a PortError.
char* putHex(char* out, unsigned value, int digits)
{
    constexpr char kDigits[] = "0123456789abcdef";
    *out++ = '0';
    *out++ = 'x';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = kDigits[(value >> shift) & 0xF];
    return out;
}

[[noreturn]] void failWrite(int error, int fd)
{
    PortCause cause = PortCause::WriteFailed;
    switch (error) {
    case EPIPE:
        cause = PortCause::ReaderGone;
        break;
    case ENOSPC:
    case EDQUOT:
        cause = PortCause::OutputFull;
        break;
    case EBADF:
        cause = PortCause::OutputClosed;
        break;
    default:
        break;
    }
    throw PortError(PortKind::Virtual, cause, error, "fd " + std::to_string(fd));
}

} // namespace

void VirtualPort::write(std::uint8_t value)
{
    // Built by hand: a step must not allocate or go through a stream.
    char line[16];
    // The longest line is 6 + 1 + 4 + 1 = 12 characters, within the 16 of the buffer.
    char* end = putHex(line, address_, address_ > 0xFFF ? 4 : 3);
    *end++ = ' ';
    end = putHex(end, value, 2);
    *end++ = '\n';

    const char* next = line;
    while (next < end) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(end - next));
        if (written >= 0) {
            // A write may take only part of the line; the next one starts where it stopped.
            next += written;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) { // a non-blocking pipe that is full: wait for room
            pollfd room{fd_, POLLOUT, 0};
            if (::poll(&room, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        failWrite(errno, fd_);
    }
}

} // namespace pupitre
