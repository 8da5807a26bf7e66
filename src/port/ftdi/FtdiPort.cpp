// SPDX-License-Identifier: MIT
#include "port/ftdi/FtdiPort.h"

#include "port/DeviceHolder.h"
#include "port/PortError.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pupitre {
namespace {

// Finds an FTDI chip over libusb, claims it through libftdi and writes single bytes to its eight
// lines in bit-bang mode. The constructor narrows the device list to one chip by the spec, reads
// its strings, opens a second descriptor on its USB node, then claims it and sets the mode. That
// second descriptor later tells a failed write, or checkPresent, whether the chip was unplugged. A
// failed write also sets a flag that the destructor reads before letting the chip go. The listing
// uses the same identification and string reading, in a libusb context of its own.
constexpr unsigned kFtdiVendor = 0x0403;
// The chips libftdi looks for by default: FT232R/FT245R, FT2232, FT4232, FT232H, FT-X.
constexpr std::array<unsigned, 5> kFtdiProducts{0x6001, 0x6010, 0x6011, 0x6014, 0x6015};

bool isFtdiId(unsigned vendor, unsigned product)
{
    return vendor == kFtdiVendor &&
           std::find(kFtdiProducts.begin(), kFtdiProducts.end(), product) != kFtdiProducts.end();
}

// Gives the constructor an errno to choose its PortCause by: EACCES becomes PermissionDenied there
// and ENODEV becomes Gone. A code without a case of its own ends as EIO.
int errnoOf(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return ENODEV;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    default:
        return EIO;
    }
}

PortError error(PortCause cause, int errnoValue, const std::string& subject)
{
    return PortError(PortKind::Ftdi, cause, errnoValue, subject);
}

// The machine's USB devices, held for as long as this lives.
class DeviceList {
public:
    explicit DeviceList(libusb_context* context)
    {
        // The result is either a count or a negative libusb error, so its sign is tested before it
        // becomes a size.
        const ssize_t count = libusb_get_device_list(context, &list_);
        if (count < 0)
            throw error(PortCause::Failed, errnoOf(int(count)), {});
        count_ = std::size_t(count);
    }
    // The 1 also drops the list's reference on each device, so a pointer taken from the list must
    // not be used after it unless something else, such as an open handle, holds the device.
    ~DeviceList()
    {
        if (list_)
            libusb_free_device_list(list_, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    libusb_device* const* begin() const { return list_; }
    libusb_device* const* end() const { return list_ + count_; }

private:
    libusb_device** list_ = nullptr;
    std::size_t count_ = 0;
};

// Works without opening the device, so it also serves for chips the user may not open. When the
// descriptor cannot be read, vendor and product stay 0 and isFtdiId turns the board down.
FtdiBoard identify(libusb_device* device)
{
    FtdiBoard board;
    board.bus = libusb_get_bus_number(device);
    board.device = libusb_get_device_address(device);
    libusb_device_descriptor descriptor = {};
    if (libusb_get_device_descriptor(device, &descriptor) == 0) {
        board.vendor = descriptor.idVendor;
        board.product = descriptor.idProduct;
    }
    return board;
}

// Reads the chip's serial and product strings: an open of its node, the
// same as libftdi's, so a chip that may not be used says so here.
void readStrings(libusb_device* device, FtdiBoard& board)
{
    libusb_device_descriptor descriptor = {};
    libusb_device_handle* handle = nullptr;
    // Failures are kept in board.error instead of being thrown, so a listing or a search by serial
    // goes on past a chip that cannot be opened.
    if (const int result = libusb_get_device_descriptor(device, &descriptor); result != 0) {
        board.error = errnoOf(result);
        return;
    }
    if (const int result = libusb_open(device, &handle); result != 0) {
        board.error = errnoOf(result);
        return;
    }
    const auto text = [handle](std::uint8_t index) {
        std::array<unsigned char, 128> buffer{};
        // Index 0 is how a USB descriptor says that it has no such string; a request for it would
        // fetch the language table.
        if (index == 0)
            return std::string();
        const int length =
            libusb_get_string_descriptor_ascii(handle, index, buffer.data(), int(buffer.size()));
        // A failed read gives an empty string and leaves board.error at 0, so it looks the same as
        // a string the chip does not have.
        return length > 0
                   ? std::string(reinterpret_cast<const char*>(buffer.data()), std::size_t(length))
                   : std::string();
    };
    board.serial = text(descriptor.iSerialNumber);
    board.description = text(descriptor.iProduct);
    libusb_close(handle);
}

// Listings in the order of the buses and devices, as lsusb shows them;
// libusb's own order changes from one machine to the next.
void sortByBus(std::vector<FtdiBoard>& boards)
{
    // The pair compares buses first: bus 1, device 9 comes before bus 2, device 3.
    std::sort(boards.begin(), boards.end(), [](const FtdiBoard& a, const FtdiBoard& b) {
        return std::pair(a.bus, a.device) < std::pair(b.bus, b.device);
    });
}

std::vector<std::string> portsOf(const std::vector<FtdiBoard>& boards)
{
    std::vector<std::string> ports;
    for (const auto& board : boards)
        ports.push_back(board.port());
    return ports;
}

// The chip's own USB node, opened read-only for its hang-up alone, after a
// check that it is the USB device at that bus and address.
UniqueFd openPresence(const FtdiBoard& board)
{
    const std::string path = board.usbPath();
    struct stat before = {};
    // Each check that fails here or below returns an empty descriptor and no error. The port can
    // still be used, but gone() then answers false.
    if (::stat(path.c_str(), &before) != 0 || !S_ISCHR(before.st_mode))
        return {};
    // The kernel files a character device under major:minor; for 189:5 the numbers are read from
    // /sys/dev/char/189:5/busnum and devnum.
    const std::string sysfs = "/sys/dev/char/" + std::to_string(major(before.st_rdev)) + ":" +
                              std::to_string(minor(before.st_rdev));
    unsigned bus = 0, device = 0;
    if (!(std::ifstream(sysfs + "/busnum") >> bus) ||
        !(std::ifstream(sysfs + "/devnum") >> device) || bus != board.bus || device != board.device)
        return {};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat after = {};
    // The device number is compared again on the open descriptor, because the path may have come
    // to name another node between stat and open.
    if (!fd || ::fstat(fd.get(), &after) != 0 || after.st_rdev != before.st_rdev)
        return {};
    return fd;
}

} // namespace

std::string FtdiBoard::usbPath() const
{
    std::array<char, 32> path{};
    std::snprintf(path.data(), path.size(), "/dev/bus/usb/%03u/%03u", bus, device);
    return path.data();
}

std::string FtdiBoard::port() const
{
    // The serial stays with the chip, while the address may change each time it is plugged in.
    if (!serial.empty())
        return "ftdi:" + serial;
    std::array<char, 24> value{};
    std::snprintf(value.data(), value.size(), "ftdi:d:%03u/%03u", bus, device);
    return value.data();
}

std::vector<FtdiBoard> listFtdiBoards()
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return {};
    std::vector<FtdiBoard> boards;
    {
        // This inner block frees the device list before libusb_exit ends the context it came from.
        DeviceList devices(context);
        for (libusb_device* device : devices) {
            FtdiBoard board = identify(device);
            if (!isFtdiId(board.vendor, board.product))
                continue;
            readStrings(device, board);
            boards.push_back(std::move(board));
        }
    }
    libusb_exit(context);
    sortByBus(boards);
    return boards;
}

FtdiPort::FtdiPort(const FtdiSpec& spec)
    : ftdi_(ftdi_new())
{
    if (!ftdi_)
        throw error(PortCause::Failed, ENOMEM, spec.written);
    // The tty comes back when Pupitre lets go of the chip.
    ftdi_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    try {
        // Listed in libftdi's own context, because the chosen device is opened through that
        // context below.
        DeviceList devices(ftdi_->usb_ctx);
        std::vector<std::pair<libusb_device*, FtdiBoard>> candidates;
        for (libusb_device* device : devices) {
            FtdiBoard board = identify(device);
            // A vendor and product pair is matched as written, even outside kFtdiProducts, and a
            // bus and device pair matches whatever sits there. Only and Serial consider just the
            // known FTDI ids.
            const bool fits = spec.by == FtdiSpec::By::VendorProduct ||
                                      spec.by == FtdiSpec::By::VendorProductSerial
                                  ? board.vendor == spec.vendor && board.product == spec.product
                              : spec.by == FtdiSpec::By::BusDevice
                                  ? board.bus == spec.bus && board.device == spec.device
                                  : isFtdiId(board.vendor, board.product);
            if (fits)
                candidates.emplace_back(device, std::move(board));
        }
        // Walks the devices again because candidates holds only those that fit the spec, while the
        // errors list every known FTDI chip present. It opens each of them for its strings, so it
        // runs only once an error is certain.
        const auto everyChip = [&devices] {
            std::vector<FtdiBoard> all;
            for (libusb_device* device : devices) {
                FtdiBoard board = identify(device);
                if (isFtdiId(board.vendor, board.product)) {
                    readStrings(device, board);
                    all.push_back(std::move(board));
                }
            }
            sortByBus(all);
            return all;
        };
        const auto noSuchChip = [&] {
            PortError none = error(PortCause::NoSuchPort, ENOENT, spec.written);
            none.serial = spec.serial;
            none.present = portsOf(everyChip());
            return none;
        };

        libusb_device* chosen = nullptr;
        switch (spec.by) {
        case FtdiSpec::By::Only:
            if (candidates.empty())
                throw noSuchChip();
            if (candidates.size() > 1) {
                PortError several = error(PortCause::Ambiguous, EEXIST, {});
                several.present = portsOf(everyChip());
                throw several;
            }
            chosen = candidates.front().first;
            board_ = std::move(candidates.front().second);
            break;
        case FtdiSpec::By::BusDevice:
        case FtdiSpec::By::VendorProduct:
            // The index counts from 0 in libusb's order, not in the sorted order of a listing.
            // With two candidates, 0 and 1 select one and 2 is no such chip; an empty list fails
            // for every index.
            if (spec.index >= candidates.size())
                throw noSuchChip();
            chosen = candidates[spec.index].first;
            board_ = std::move(candidates[spec.index].second);
            // An address can belong to any USB device, so the ids are checked after the match: a
            // mouse there is reported as not a port, not as missing.
            if (spec.by == FtdiSpec::By::BusDevice && !isFtdiId(board_.vendor, board_.product))
                throw error(PortCause::NotAPort, ENOTTY, spec.written);
            break;
        case FtdiSpec::By::Serial:
        case FtdiSpec::By::VendorProductSerial: {
            // Points into candidates, which must not grow or be reordered while this is in use.
            const FtdiBoard* denied = nullptr;
            for (auto& [device, board] : candidates) {
                readStrings(device, board);
                // The error is tested too, so that the empty serial of a chip that could not be
                // read never counts as a match.
                if (board.error == 0 && board.serial == spec.serial) {
                    chosen = device;
                    board_ = board;
                    break;
                }
                if (board.error == EACCES && !denied)
                    denied = &board;
            }
            // A refused chip matters only when no other matched: its serial is unknown, so it may
            // be the one asked for. The first one refused is named.
            if (!chosen && denied)
                throw error(PortCause::PermissionDenied, EACCES, denied->usbPath());
            if (!chosen)
                throw noSuchChip();
            break;
        }
        }

        // A search by serial has read the strings already; the other choices read them here. A
        // chip with no serial may be read twice, which changes nothing.
        if (board_.serial.empty() && board_.error == 0)
            readStrings(chosen, board_);
        if (board_.error != 0) {
            // Errors other than access and a vanished device share one cause: LIBUSB_ERROR_BUSY
            // arrives as EBUSY and leaves as Failed, with the errno kept.
            PortError refused = error(board_.error == EACCES   ? PortCause::PermissionDenied
                                      : board_.error == ENODEV ? PortCause::Gone
                                                               : PortCause::Failed,
                                      board_.error, board_.usbPath());
            refused.serial = board_.serial;
            throw refused;
        }

        presence_ = openPresence(board_);
        if (const int result = ftdi_usb_open_dev(ftdi_, chosen); result != 0) {
            // -5: the interface is claimed; the others are libftdi's own failures.
            PortError refused = error(result == -5 ? PortCause::Busy : PortCause::Failed,
                                      result == -5 ? EBUSY : EIO, board_.usbPath());
            refused.serial = board_.serial;
            refused.reason = ftdi_get_error_string(ftdi_);
            struct stat status = {};
            // The holder is looked up by the node's device number, and only when the interface is
            // claimed. If none is found, the error goes out without a name.
            if (result == -5 && ::stat(board_.usbPath().c_str(), &status) == 0) {
                if (const auto holder = deviceHolder(status.st_rdev)) {
                    refused.holder = holder->command;
                    refused.holderPid = holder->pid;
                }
            }
            throw refused;
        }
        // The mask 0xff makes all eight lines outputs. The elapsed time of 0 keeps a failure here
        // from counting as a timeout under libftdi's usual 5000 ms limit.
        if (ftdi_set_bitmode(ftdi_, 0xff, BITMODE_BITBANG) != 0)
            fail("ftdi_set_bitmode", 0);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the context is freed here,
        // which also closes the chip if it was open. The device list, local to the try block, has
        // already gone, as it must before its context.
        ftdi_free(ftdi_);
        throw;
    }
}

FtdiPort::~FtdiPort()
{
    // Releasing the chip sends it nothing: the lines keep the last step's levels.
    // The serial driver gets it back only if it still answers: its probe
    // would wait on a wedged chip, and hold up the program's exit, 5 s for
    // every request.
    if (failed_ && ftdi_->usb_dev)
        libusb_set_auto_detach_kernel_driver(ftdi_->usb_dev, 0);
    // Closing releases the interface, and that is when libusb would give it back to the kernel
    // driver, so the switch above has to come first.
    ftdi_usb_close(ftdi_);
    ftdi_free(ftdi_);
}

bool FtdiPort::gone() const
{
    pollfd state{presence_.get(), POLLIN, 0};
    // The zero timeout makes this a question, not a wait. Poll reports a hang-up or an error even
    // though only POLLIN is asked for.
    return presence_ && ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

void FtdiPort::fail(const char* during, int elapsedMs)
{
    failed_ = true;
    // With a limit of 5000 ms, a failure after 4900 ms or more counts as a timeout, so a
    // measurement slightly short of the limit still does. Being unplugged takes precedence,
    // however long the call took.
    const bool timedOut = elapsedMs >= ftdi_->usb_write_timeout - 100;
    PortError failed = error(gone()     ? PortCause::Gone
                             : timedOut ? PortCause::NotAnswering
                                        : PortCause::WriteFailed,
                             gone()     ? ENODEV
                             : timedOut ? ETIMEDOUT
                                        : EIO,
                             board_.usbPath());
    failed.serial = board_.serial;
    failed.reason = std::string(during) + ": " + ftdi_get_error_string(ftdi_);
    throw failed;
}

void FtdiPort::write(std::uint8_t value)
{
    const auto start = std::chrono::steady_clock::now();
    // The call returns the bytes written or a negative error, so anything but 1 means that the
    // byte did not go out.
    if (ftdi_write_data(ftdi_, &value, 1) != 1)
        fail("ftdi_write_data", int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count()));
}

void FtdiPort::checkPresent()
{
    // Unlike fail(), this leaves failed_ alone, so it does not by itself stop the destructor from
    // returning the chip to the serial driver.
    if (gone()) {
        PortError failed = error(PortCause::Gone, ENODEV, board_.usbPath());
        failed.serial = board_.serial;
        throw failed;
    }
}

} // namespace pupitre
