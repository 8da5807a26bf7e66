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
#include <grp.h>
#include <linux/major.h>
#include <linux/ppdev.h>
#include <pwd.h>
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

bool inGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == group)
            return true;
    return false;
}

std::string groupName(gid_t group)
{
    const struct group* entry = ::getgrgid(group);
    return entry ? entry->gr_name : std::to_string(group);
}

// Permission denied to a user whom joining a group would not help: one
// already in the port's group (lp), or in the node's own. The node's owner
// and mode say what keeps the group out.
void failGroupKeptOut(int error, const std::string& device)
{
    struct stat node = {};
    if (::stat(device.c_str(), &node) != 0)
        return;
    const struct group* lp = ::getgrnam("lp");
    std::string member;
    if (inGroup(node.st_gid))
        member = groupName(node.st_gid);
    else if (lp && inGroup(lp->gr_gid))
        member = lp->gr_name;
    else
        return;
    const struct passwd* owner = ::getpwuid(node.st_uid);
    PortError kept(PortKind::Parallel, PortCause::GroupHasNoAccess, error, device);
    kept.name = member;
    kept.holder = (owner ? std::string(owner->pw_name) : std::to_string(node.st_uid)) + ":" +
                  groupName(node.st_gid);
    kept.number = static_cast<long>(node.st_mode & 07777);
    throw kept;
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
        failGroupKeptOut(error, device);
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

// A descriptor of the device, checked to be ppdev's before it is opened:
// opening a device has effects of its own (a watchdog arms, a serial port
// raises DTR and RTS, the printer driver claims the port), so nothing else is
// ever opened. Checked again once open, in case the path was replaced between
// the look and the open. O_NONBLOCK: whatever the path names, opening must
// not wait.
UniqueFd openDevice(const std::string& device)
{
    struct stat before = {};
    if (::stat(device.c_str(), &before) != 0)
        failOpen(errno, device);
    if (S_ISDIR(before.st_mode))
        failOpen(EISDIR, device);
    if (!S_ISCHR(before.st_mode) || major(before.st_rdev) != PP_MAJOR)
        failNotAPort(device);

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
    if (!S_ISCHR(info.st_mode) || info.st_rdev != before.st_rdev)
        failNotAPort(device);
    return owned;
}

// PPCLAIM says ENXIO when ppdev cannot register on the port: either the
// port has gone, or a program registered on it for itself alone (PPEXCL),
// which keeps every other device out for as long as it has it open, claimed
// or not. The kernel's list tells them apart.
void failHeldExclusively(const std::string& device)
{
    struct stat node = {};
    if (::stat(device.c_str(), &node) != 0 || !S_ISCHR(node.st_mode))
        return;
    const auto devices = portDevices(ParportPaths{}.kernelList, minor(node.st_rdev));
    if (!devices)
        return; // the port is not listed: it has gone
    PortError held(PortKind::Parallel, PortCause::HeldExclusively, ENXIO, device);
    for (const std::string& name : *devices)
        held.present.push_back(name);
    held.holder = held.present.empty() ? std::string() : held.present.front();
    throw held;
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
        if (claim.error == ENXIO)
            failHeldExclusively(device_);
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
