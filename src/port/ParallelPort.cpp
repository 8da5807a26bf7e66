#include "ParallelPort.h"

#include "BoundedWait.h"
#include "SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pupitre {
namespace {

// The character-device major number the kernel gives ppdev. Checking it first
// keeps the port's ioctls away from whatever other device a path may name.
constexpr unsigned kPpdevMajor = 99;

std::string reason(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void failOpen(int error, const std::string& device)
{
    const std::string shown = displayPath(device);
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throw SystemError(error, "No such device: " + shown +
                                     ". Name an existing port device such as /dev/parport0, "
                                     "or use --port=- for a virtual port.");
    case EACCES:
    case EPERM:
        throw SystemError(error, "Permission denied on " + shown +
                                     ": join the 'lp' group (sudo adduser $USER lp, then log in "
                                     "again) and load the ppdev module (sudo modprobe ppdev).");
    case EISDIR:
        throw SystemError(error, shown + " is a folder, not a parallel port device.");
    case ENAMETOOLONG:
        throw SystemError(error, "The port name is too long to be a device: " + shown + ".");
    case ENXIO:
    case ENODEV:
        throw SystemError(error, "The parallel port " + shown +
                                     " is not there (its hardware or driver has gone away).");
    default:
        throw SystemError(error,
                          "Cannot open the parallel port " + shown + ": " + reason(error) + ".");
    }
}

[[noreturn]] void failNotAPort(const std::string& device)
{
    throw SystemError(ENOTTY, displayPath(device) +
                                  " is not a parallel port: name a ppdev device such as "
                                  "/dev/parport0, or use --port=- for a virtual port.");
}

} // namespace

ParallelPort::ParallelPort(std::string device, std::chrono::milliseconds claimWait)
    : device_(std::move(device))
{
    // O_NONBLOCK: whatever the path names, opening it must not wait.
    fd_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        failOpen(errno, device_);

    try {
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            failOpen(errno, device_);
        if (!S_ISCHR(info.st_mode) || major(info.st_rdev) != kPpdevMajor)
            failNotAPort(device_);

        // A plain PPCLAIM sleeps until the holder lets go; a second panel on the
        // same port must say so at once instead.
        if (callWithin(claimWait, [this] { return ::ioctl(fd_, PPCLAIM); }) != 0) {
            const int error = errno;
            if (error == ETIMEDOUT)
                throw SystemError(EBUSY, "The parallel port " + displayPath(device_) +
                                             " is in use by another program: close that program "
                                             "and start Pupitre again.");
            if (error == ENOTTY || error == EINVAL)
                failNotAPort(device_);
            failOpen(error, device_);
        }

        // A bidirectional port may have been left reading; the lamps need the
        // data lines driven.
        int forward = 0;
        if (::ioctl(fd_, PPDATADIR, &forward) != 0) {
            const int error = errno;
            ::ioctl(fd_, PPRELEASE);
            throw SystemError(error, "Cannot set the parallel port " + displayPath(device_) +
                                         " to output: " + reason(error) + ".");
        }
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

ParallelPort::~ParallelPort()
{
    // Releasing does not touch the data lines: the board keeps the last byte.
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

void ParallelPort::write(std::uint8_t value)
{
    unsigned char byte = value;
    if (::ioctl(fd_, PPWDATA, &byte) != 0) {
        const int error = errno;
        throw SystemError(error, "Writing to the parallel port " + displayPath(device_) +
                                     " failed: " + reason(error) + ".");
    }
}

} // namespace pupitre
