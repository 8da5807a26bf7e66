// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"
#include "port/UniqueFd.h"
#include "port/usbrelay/UsbRelaySpec.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pupitre {

// Where the kernel shows hidraw devices. Tests point them at folders of their own.
struct HidrawPaths {
    std::filesystem::path devices = "/dev";
    std::filesystem::path sysfsClass = "/sys/class/hidraw";
    std::filesystem::path proc = "/proc";
};

// A relay module as the machine shows it.
struct UsbRelayBoard {
    std::string path;   // /dev/hidraw0
    std::string serial; // from its report; empty when it could not be read
    long relays = -1;   // from its product name (USBRelay4), -1 when it does not say
    int error = 0;      // why the module could not be read, when it could not
    // The --port value that selects it; without a serial (error set), its node names it.
    std::string port() const { return error == 0 ? "usbrelay:" + serial : path; }
};

// The relay modules present (HID 16c0:05df), in the kernel's order, each
// opened once to read its serial.
std::vector<UsbRelayBoard> listUsbRelays(const HidrawPaths& paths = {});

// One request to the module: relay `relay` (from 1) on or off.
struct RelaySwitch {
    unsigned relay = 0;
    bool on = false;
    bool operator==(const RelaySwitch&) const = default;
};

// The requests that take the module from the relay mask `current` to the
// lamps of `byte` on `relays` (bit k on relays[k]): every lamp going dark
// first, then the one that lights, so no two lamps are ever lit together;
// relays that are no lamp's are not touched.
std::vector<RelaySwitch> relaySwitches(std::uint8_t current, const std::vector<unsigned>& relays,
                                       std::uint8_t byte);

// Lamps on the relays of a USB HID relay module ("USBRelay1" to "USBRelay8"),
// through the kernel's hidraw device and the module's 8-byte feature report.
// Constructing finds the module, opens it, locks it against another Pupitre
// and reads its relays; each write switches the lamps' relays, one request
// per relay, and reads the relays back, so the next step starts from what the
// module really did. Closing writes nothing.
class UsbRelayPort final : public DataRegister {
public:
    // Throws PortError: no module, several and none chosen, permission,
    // held by another Pupitre, fewer relays than named.
    explicit UsbRelayPort(const UsbRelaySpec& spec, HidrawPaths paths = {});
    ~UsbRelayPort() override;
    UsbRelayPort(const UsbRelayPort&) = delete;
    UsbRelayPort& operator=(const UsbRelayPort&) = delete;

    void write(std::uint8_t value) override;

    // The device hangs up when the module is unplugged.
    int presenceFd() const noexcept override { return fd_.get(); }
    void checkPresent() override;
    void name(PortError& error) const override
    {
        error.subject = board_.path;
        error.serial = board_.serial;
    }

    const UsbRelayBoard& board() const noexcept { return board_; }
    std::uint8_t relayMask() const noexcept { return mask_; }

private:
    void request(std::uint8_t command, std::uint8_t relay);
    std::uint8_t readMask();
    [[noreturn]] void fail(int error, const char* during) const;

    HidrawPaths paths_;
    UsbRelaySpec spec_;
    UsbRelayBoard board_;
    UniqueFd fd_;
    std::uint8_t mask_ = 0;
};

} // namespace pupitre
