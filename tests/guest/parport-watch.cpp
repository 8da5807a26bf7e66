// SPDX-License-Identifier: MIT
// Guest-side probe for tst_parport_guest: claims a port through ParallelPort,
// writes one byte, and then waits on nothing but the port's presence watch,
// as the window does between two steps however long its period. Ends with the
// message and status 1 when the port goes away, with status 0 after SECONDS
// without that.
//
//   parport-watch DEVICE SECONDS

#include "port/PortError.h"
#include "port/parport/ParallelPort.h"
#include "window/PortMessages.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: parport-watch DEVICE SECONDS\n", stderr);
        return 2;
    }
    try {
        pupitre::ParallelPort port(argv[1]);
        port.write(0x01);
        pollfd watch{port.presenceFd(), POLLIN, 0};
        if (watch.fd < 0) {
            std::fputs("parport-watch: the port offers no presence watch\n", stderr);
            return 3;
        }
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return 0;
            const int ready = ::poll(&watch, 1, int(left.count()));
            if (ready < 0 && errno != EINTR)
                return 4;
            if (ready > 0)
                port.checkPresent(); // throws once the port is gone
        }
    } catch (const pupitre::PortError& error) {
        std::fprintf(stderr, "parport-watch: %s\n",
                     pupitre::portMessage(error).toLocal8Bit().constData());
        return 1;
    }
}
