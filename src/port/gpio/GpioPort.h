// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"
#include "port/UniqueFd.h"
#include "port/gpio/GpioSpec.h"

#include <linux/gpio.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pupitre {

// Where GPIO chips appear and where the kernel says which bus a device
// belongs to. Tests point them at folders of their own.
struct GpioPaths {
    std::filesystem::path devices = "/dev";
    std::filesystem::path sysfsChar = "/sys/dev/char";
};

// What a chip says of itself.
struct GpioChipInfo {
    std::string path;  // /dev/gpiochip0
    std::string name;  // gpiochip0
    std::string label; // pinctrl-bcm2711
    unsigned lines = 0;
};

// True for a character device of the kernel's GPIO bus, the test libgpiod
// makes before it sends a chip an ioctl.
bool isGpioChip(const std::filesystem::path& device, const GpioPaths& paths = {});

// The request for `offsets` that leaves every line as it is: with neither
// input nor output asked for, the kernel drives none of them, so a request it
// refuses half-way (a line held elsewhere) has changed no line.
gpio_v2_line_request gpioLineRequest(const std::vector<std::uint32_t>& offsets);

// What then makes the lines of `lines` outputs at their values in `initial`,
// leaving the others as they are.
gpio_v2_line_config gpioOutputConfig(const GpioLineValues& initial, std::uint64_t lines,
                                     bool activeLow);

// Lamps on GPIO lines, through the kernel's GPIO character device (uAPI v2).
// Constructing finds the chip and its lines; the first write requests them
// all, and only once they are all held makes them outputs at that byte's
// values, the dark lamps' lines first: a chip that drives a line's old level
// before its new one (a CP2112) then never shows two lamps lit. They stay held until the object
// goes, so no other program can drive them meanwhile.
class GpioPort final : public DataRegister {
public:
    // Throws PortError naming the cause and its remedy: no such chip (with
    // the chips there are), not a GPIO chip, permission, no such line.
    explicit GpioPort(const GpioSpec& spec, GpioPaths paths = {});
    ~GpioPort() override;
    GpioPort(const GpioPort&) = delete;
    GpioPort& operator=(const GpioPort&) = delete;

    // A step sets the lines that go dark first and those that light next,
    // so no moment shows two lamps lit on any chip. The first write may also
    // say that a line is held by another program.
    // A chip that has gone (a USB bridge pulled out) is reported by the next write.
    void write(std::uint8_t value) override;

    // The request becomes readable (with an error) when its chip goes away.
    int presenceFd() const noexcept override { return request_.get(); }
    void checkPresent() override;
    void name(PortError& error) const override
    {
        error.subject = chip_.name;
        error.label = chip_.label;
    }

    const GpioChipInfo& chip() const noexcept { return chip_; }
    const std::vector<std::uint32_t>& offsets() const noexcept { return offsets_; }

private:
    void request(const GpioLineValues& initial);
    [[noreturn]] void failRequest(int error) const;
    // Whether the chip has gone away, after the request failed with `error`.
    bool chipGone(int error) const;
    [[noreturn]] void failBusy(int error) const;
    [[noreturn]] void failGone(int error) const;
    // An error about the chip that has been found, named and labelled.
    PortError chipError(PortCause cause, int error) const;

    GpioPaths paths_;
    GpioSpec spec_;
    GpioChipInfo chip_;
    std::vector<std::uint32_t> offsets_;
    UniqueFd chipFd_;       // until the lines are requested
    UniqueFd request_;      // the lines, from the first write on
    std::uint64_t lit_ = 0; // the values last set, bit k for the request's k-th line
};

} // namespace pupitre
