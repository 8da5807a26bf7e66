// SPDX-License-Identifier: MIT
#include "port/parport/ParallelPort.h"

#include "port/PortError.h"
#include "port/parport/BoundedWait.h"
#include "port/parport/PortScan.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/major.h>
#include <linux/ppdev.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pupitre {
namespace {

[[noreturn]] void fail(PortCause cause, int error, const std::string& device)
{
    throw PortError(PortKind::Parallel, cause, error, device);
}

// Why a device could not be opened or claimed, from the errno of the call.
[[noreturn]] void failOpen(int error, const std::string& device)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        fail(PortCause::NoSuchPort, error, device);
    case EACCES:
    case EPERM:
        fail(PortCause::PermissionDenied, error, device);
    case EISDIR:
        fail(PortCause::IsAFolder, error, device);
    case ENAMETOOLONG:
        fail(PortCause::NameTooLong, error, device);
    case ENXIO:
    case ENODEV:
        fail(PortCause::NoHardware, error, device);
    default:
        fail(PortCause::Failed, error, device);
    }
}

[[noreturn]] void failNotAPort(const std::string& device)
{
    fail(PortCause::NotAPort, ENOTTY, device);
}

// A descriptor of the device, checked to be ppdev's before any of the port's
// ioctls reach it. O_NONBLOCK: whatever the path names, opening must not wait.
UniqueFd openDevice(const std::string& device)
{
    int fd = -1;
    do
        fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        failOpen(errno, device);
    UniqueFd owned(fd);

    struct stat info = {};
    if (::fstat(owned.get(), &info) != 0)
        failOpen(errno, device);
    if (!S_ISCHR(info.st_mode) || major(info.st_rdev) != PP_MAJOR)
        failNotAPort(device);
    return owned;
}

// Whether the port behind a ppdev descriptor looks free: its minor number is
// the kernel's port number. When the kernel does not say, it may be.
bool mayBeFree(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return true;
    return !portHeld(ParportPaths{}.kernelList, minor(info.st_rdev)).value_or(false);
}

} // namespace

NodePresence::NodePresence(int nodeFd)
{
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch)
        return;

    // /proc/self/fd/N leads to the very node that is open, even when the
    // name given was a symbolic link; its text is the node's own path.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", nodeFd);
    bool watching = ::inotify_add_watch(watch.get(), self, IN_ATTRIB | IN_DELETE_SELF) >= 0;

    char target[PATH_MAX];
    const ssize_t length = ::readlink(self, target, sizeof target - 1);
    if (length > 0 && target[0] == '/') {
        target[length] = '\0';
        char* slash = std::strrchr(target, '/');
        if (slash == target)
            ++slash; // the node sits in "/"
        *slash = '\0';
        if (::inotify_add_watch(watch.get(), target, IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) >= 0)
            watching = true;
    }
    if (watching)
        watch_ = std::move(watch);
}

void NodePresence::drain() noexcept
{
    alignas(inotify_event) char events[4096];
    while (watch_ && ::read(watch_.get(), events, sizeof events) > 0) {
    }
}

int NodePresence::check(int nodeFd) noexcept
{
    struct stat info = {};
    if (::fstat(nodeFd, &info) != 0)
        return errno;
    return info.st_nlink == 0 ? ENODEV : 0;
}

ParallelPort::ParallelPort(std::string device, std::chrono::milliseconds claimWait)
    : device_(std::move(device))
{
    // A plain PPCLAIM sleeps until the holder lets go; a second panel on the
    // same port must say so within about a second instead.
    BoundedCall claim = claimWithin(
        claimWait, [this] { return openDevice(device_); }, mayBeFree,
        [](int fd) { return ::ioctl(fd, PPCLAIM); });
    if (claim.result != 0) {
        if (claim.error == ETIMEDOUT)
            fail(PortCause::Busy, EBUSY, device_);
        if (claim.error == ENOTTY || claim.error == EINVAL)
            failNotAPort(device_);
        failOpen(claim.error, device_);
    }
    fd_ = std::move(claim.fd);

    // A bidirectional port may have been left reading; the lamps need the
    // data lines driven.
    int forward = 0;
    if (::ioctl(fd_.get(), PPDATADIR, &forward) != 0) {
        fail(PortCause::LinesRefused, errno, device_);
    }

    presence_ = NodePresence(fd_.get());
}

// Closing the descriptor releases the claim (ppdev's release does it) without
// PPRELEASE, which would wait on ppdev's one ioctl lock for as long as another
// program sleeps in PPCLAIM for this very port: for ever, if it has no limit.
// Releasing does not touch the data lines: the board keeps the last byte.
ParallelPort::~ParallelPort() = default;

void ParallelPort::ensurePresent() const
{
    if (const int error = NodePresence::check(fd_.get()); error != 0)
        fail(PortCause::Gone, error, device_);
}

void ParallelPort::checkPresent()
{
    presence_.drain();
    ensurePresent();
}

void ParallelPort::write(std::uint8_t value)
{
    // ppdev goes on taking bytes for a port that is gone, and drops them.
    ensurePresent();
    unsigned char byte = value;
    if (::ioctl(fd_.get(), PPWDATA, &byte) != 0)
        fail(PortCause::WriteFailed, errno, device_);
}

} // namespace pupitre
