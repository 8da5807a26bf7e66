// SPDX-License-Identifier: MIT
#include "port/virtual/VirtualPort.h"

#include "port/SystemError.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace pupitre {
namespace {

char* putHex(char* out, unsigned value, int digits)
{
    constexpr char kDigits[] = "0123456789abcdef";
    *out++ = '0';
    *out++ = 'x';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = kDigits[(value >> shift) & 0xF];
    return out;
}

[[noreturn]] void failWrite(int error)
{
    QString message;
    switch (error) {
    case EPIPE:
        message = VirtualPort::tr("The virtual port's reader has gone away: standard output is "
                                  "a closed pipe.");
        break;
    case ENOSPC:
    case EDQUOT:
        message = VirtualPort::tr("The virtual port's output is full: no space left on the "
                                  "device behind standard output.");
        break;
    case EBADF:
        message = VirtualPort::tr("The virtual port has no output: standard output is closed.");
        break;
    default:
        message = VirtualPort::tr("Writing the virtual port to standard output failed: %1.")
                      .arg(QString::fromStdString(errnoText(error)));
        break;
    }
    throw SystemError(error, message.toStdString());
}

} // namespace

void VirtualPort::write(std::uint8_t value)
{
    // Built by hand: a step must not allocate or go through a stream.
    char line[16];
    char* end = putHex(line, address_, address_ > 0xFFF ? 4 : 3);
    *end++ = ' ';
    end = putHex(end, value, 2);
    *end++ = '\n';

    const char* next = line;
    while (next < end) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(end - next));
        if (written >= 0) {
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
        failWrite(errno);
    }
}

} // namespace pupitre
