// SPDX-License-Identifier: MIT
// Guest-side probe for tst_usb_guest: opens the only USB relay module or FTDI
// chip, writes one byte, and then waits on nothing but the board's presence
// watch, as the window does between two steps however long its period. Ends
// with "usb-watch: gone" and status 1 when the board goes away, with status 0
// after SECONDS without that.
//
//   usb-watch usbrelay|ftdi SECONDS

#include "port/PortError.h"
#include "port/ftdi/FtdiPort.h"
#include "port/usbrelay/UsbRelayPort.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: usb-watch usbrelay|ftdi SECONDS\n", stderr);
        return 2;
    }
    try {
        std::unique_ptr<pupitre::DataRegister> port;
        if (std::strcmp(argv[1], "usbrelay") == 0)
            port = std::make_unique<pupitre::UsbRelayPort>(pupitre::UsbRelaySpec{});
        else
            port = std::make_unique<pupitre::FtdiPort>(pupitre::FtdiSpec{});
        port->write(0x01);
        pollfd watch{port->presenceFd(), POLLIN, 0};
        if (watch.fd < 0) {
            std::fputs("usb-watch: the board offers no presence watch\n", stderr);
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
                port->checkPresent(); // throws once the board is gone
        }
    } catch (const pupitre::PortError& error) {
        std::fprintf(stderr, "usb-watch: %s (%s)\n",
                     error.cause == pupitre::PortCause::Gone ? "gone" : "failed", error.what());
        return 1;
    }
}
