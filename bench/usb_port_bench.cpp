// SPDX-License-Identifier: MIT
// What one step costs on a USB board: run inside a usbguest guest beside the
// board, it writes the lamps' cycle through the port itself and prints, for
// each write, when it began on the guest's CLOCK_MONOTONIC, how long it took
// and the CPU it used. usb-port-bench (beside it) runs it and sets each write
// against the moment the board changed.
//
//   usb_port_bench usbrelay|ftdi STEPS GAP_MS

#include "port/ftdi/FtdiPort.h"
#include "port/usbrelay/UsbRelayPort.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace {

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: usb_port_bench usbrelay|ftdi STEPS GAP_MS\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int steps = std::atoi(argv[2]);
    const int gapMs = std::atoi(argv[3]);
    try {
        const double openStart = seconds(CLOCK_MONOTONIC);
        std::unique_ptr<pupitre::DataRegister> port;
        if (kind == "usbrelay")
            port = std::make_unique<pupitre::UsbRelayPort>(pupitre::UsbRelaySpec{});
        else
            port = std::make_unique<pupitre::FtdiPort>(pupitre::FtdiSpec{});
        std::printf("open %.3f ms\n", (seconds(CLOCK_MONOTONIC) - openStart) * 1e3);
        const std::uint8_t cycle[] = {0x01, 0x02, 0x04};
        double next = seconds(CLOCK_MONOTONIC);
        for (int k = 0; k < steps; ++k) {
            while (seconds(CLOCK_MONOTONIC) < next)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
            const double start = seconds(CLOCK_MONOTONIC);
            port->write(cycle[k % 3]);
            const double end = seconds(CLOCK_MONOTONIC);
            std::printf("write %.6f %.1f %.1f\n", start, (end - start) * 1e6,
                        (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e6);
            next += gapMs / 1e3;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "usb_port_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
