// SPDX-License-Identifier: MIT
// Guest-side stand-in for another program on the port, for tst_parport_guest.
//
//   parport-hold claim DEVICE      a plain PPCLAIM, which sleeps inside ppdev
//                                  for as long as another holds the port; then
//                                  keeps the port until a signal ends it
//   parport-hold exclusive DEVICE  registers for the port alone (PPEXCL),
//                                  claims it and releases it again, and keeps
//                                  the device open until a signal ends it
//
// Prints what it has done ("claimed", "released") as it does it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: parport-hold claim|exclusive DEVICE\n", stderr);
        return 2;
    }
    const bool exclusive = std::strcmp(argv[1], "exclusive") == 0;
    const int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::printf("parport-hold: open: %s\n", std::strerror(errno));
        return 1;
    }
    if (exclusive && ::ioctl(fd, PPEXCL) != 0) {
        std::printf("parport-hold: PPEXCL: %s\n", std::strerror(errno));
        return 1;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        std::printf("parport-hold: PPCLAIM: %s\n", std::strerror(errno));
        return 1;
    }
    std::puts("parport-hold: claimed");
    if (exclusive) {
        if (::ioctl(fd, PPRELEASE) != 0) {
            std::printf("parport-hold: PPRELEASE: %s\n", std::strerror(errno));
            return 1;
        }
        std::puts("parport-hold: released");
    }
    std::fflush(stdout);
    ::pause();
    return 0;
}
