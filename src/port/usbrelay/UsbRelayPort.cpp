// SPDX-License-Identifier: MIT
#include "port/usbrelay/UsbRelayPort.h"

#include "port/DeviceHolder.h"
#include "port/DeviceNumber.h"
#include "port/PortError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

// Finds USB relay modules through sysfs and drives lamps on their relays with hidraw feature
// reports. Each sysfs entry that matches becomes a Listed record, which readBoard opens, checks
// and reads for its serial. The port's constructor takes the same path to choose one module, then
// locks it, checks the relay numbers and reads the relay mask. A write compares the wanted byte
// with mask_, sends one request for each relay that differs and reads the mask back. In the port,
// failures leave as PortError; in a listing they stay in the board's error field.
constexpr char kRelayHidId[] = "HID_ID=0003:000016C0:000005DF";
constexpr unsigned kVendor = 0x16c0;
constexpr unsigned kProduct = 0x05df;
constexpr char kProductName[] = "USBRelay";

// The module's report has no report number: hidraw takes a 0 before its 8 bytes.
constexpr std::size_t kReportSize = 9;
using Report = std::array<std::uint8_t, kReportSize>;
constexpr std::uint8_t kRelayOn = 0xff;
constexpr std::uint8_t kRelayOff = 0xfd;

// A hidraw device that sysfs shows as a relay module.
struct Listed {
    unsigned number = 0;
    std::string path;
    dev_t device = 0;
    long relays = -1;
};

// Takes the digit after the last product name in the text: a name ending in "USBRelay4" gives 4.
// No digit, two digits or a digit outside 1 to 8 gives -1, which the constructor takes as no known
// limit. sizeof counts the closing NUL, hence the - 1.
long relaysNamed(const std::string& hidName)
{
    const std::size_t at = hidName.rfind(kProductName);
    if (at == std::string::npos)
        return -1;
    const std::string count = hidName.substr(at + sizeof kProductName - 1);
    if (count.size() != 1 || count[0] < '1' || count[0] > '8')
        return -1;
    return count[0] - '0';
}

std::vector<Listed> listModules(const HidrawPaths& paths)
{
    std::vector<Listed> found;
    std::error_code error;
    // A class folder that cannot be opened sets `error` and gives an end iterator, so the list
    // comes back empty instead of an exception leaving here.
    for (const auto& entry : fs::directory_iterator(paths.sysfsClass, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = deviceNumber("hidraw", name);
        if (!number)
            continue;
        std::ifstream uevent(entry.path() / "device" / "uevent");
        bool relay = false;
        std::string hidName;
        for (std::string line; std::getline(uevent, line);) {
            // The match sticks once found, so the ID and name lines may come in either order.
            relay = relay || line == kRelayHidId;
            if (line.rfind("HID_NAME=", 0) == 0)
                hidName = line.substr(9);
        }
        unsigned major = 0, minor = 0;
        char colon = 0;
        std::ifstream dev(entry.path() / "dev");
        // The device number, written as "241:0", is required: openModule compares the node with
        // it.
        if (!relay || !(dev >> major >> colon >> minor) || colon != ':')
            continue;
        found.push_back({*number, (paths.devices / name).string(), makedev(major, minor),
                         relaysNamed(hidName)});
    }
    // A directory is read in no set order. Sorting by number also puts hidraw2 before hidraw10,
    // which a sort by name would not.
    std::sort(found.begin(), found.end(),
              [](const Listed& a, const Listed& b) { return a.number < b.number; });
    return found;
}

PortError error(PortCause cause, int errnoValue, const std::string& path)
{
    return PortError(PortKind::UsbRelay, cause, errnoValue, path);
}

// Also used on a board's stored error: 0 and ENOTTY both come out as Failed, so failUnreadable
// passes over them.
PortCause openCause(int errnoValue)
{
    switch (errnoValue) {
    case EACCES:
    case EPERM:
        return PortCause::PermissionDenied;
    case ENOENT:
        return PortCause::NoDeviceNode;
    case ENODEV:
    case ENXIO:
        return PortCause::Gone;
    default:
        return PortCause::Failed;
    }
}

// Opens the module's node, having checked that it is the hidraw device sysfs
// named and that it answers as a relay module: no request reaches anything else.
// `failure` is the errno, or ENOTTY when the node is something else.
UniqueFd openModule(const Listed& module, int& failure)
{
    failure = 0;
    struct stat before = {};
    if (::stat(module.path.c_str(), &before) != 0) {
        failure = errno;
        return {};
    }
    // Checked before the open, since opening some device nodes already acts on the device.
    if (!S_ISCHR(before.st_mode) || before.st_rdev != module.device) {
        failure = ENOTTY;
        return {};
    }
    UniqueFd fd(::open(module.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        failure = errno;
        return {};
    }
    struct stat after = {};
    hidraw_devinfo info = {};
    // The node may have been replaced between stat and open, so the descriptor itself is checked
    // again. The mask drops the sign extension of hidraw's 16-bit signed IDs before they are
    // compared.
    if (::fstat(fd.get(), &after) != 0 || !S_ISCHR(after.st_mode) ||
        after.st_rdev != module.device || ::ioctl(fd.get(), HIDIOCGRAWINFO, &info) != 0 ||
        (unsigned(info.vendor) & 0xffff) != kVendor ||
        (unsigned(info.product) & 0xffff) != kProduct) {
        failure = ENOTTY;
        return {};
    }
    return fd;
}

// Returns 0 or an errno and throws nothing, so that a listing can go on to the next module.
// Clearing the buffer also sets byte 0, the report number the ioctl reads from it. A reply shorter
// than 9 bytes counts as EPROTO, so callers may use every byte after a 0.
int readReport(int fd, Report& report)
{
    report = {};
    int result = 0;
    do
        result = ::ioctl(fd, HIDIOCGFEATURE(kReportSize), report.data());
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return errno;
    return result < int(kReportSize) ? EPROTO : 0;
}

// The serial is in bytes 1 to 5, after the report number, and stops at the first NUL: 'A', 'B', 0,
// 0, 0 gives "AB".
std::string serialOf(const Report& report)
{
    std::string serial(report.begin() + 1, report.begin() + 6);
    serial.erase(std::find(serial.begin(), serial.end(), '\0'), serial.end());
    return serial;
}

UsbRelayBoard shown(const Listed& module)
{
    return UsbRelayBoard{module.path, {}, module.relays, 0};
}

// Reads the serial of a module, for a listing or a choice.
UsbRelayBoard readBoard(const Listed& module, UniqueFd* keep = nullptr)
{
    UsbRelayBoard board = shown(module);
    UniqueFd fd = openModule(module, board.error);
    if (!fd)
        return board;
    Report report;
    board.error = readReport(fd.get(), report);
    if (board.error == 0)
        board.serial = serialOf(report);
    // Handed over even when the report could not be read: the constructor tells an open module
    // that fails to answer from one that did not open by whether it holds a descriptor.
    if (keep)
        *keep = std::move(fd);
    return board;
}

std::vector<std::string> portsOf(const std::vector<UsbRelayBoard>& boards)
{
    std::vector<std::string> ports;
    for (const auto& board : boards)
        ports.push_back(board.port());
    return ports;
}

// A module that may not be read may be the one wanted: say what would let us look.
void failUnreadable(const std::vector<UsbRelayBoard>& boards)
{
    for (const auto& board : boards)
        if (openCause(board.error) == PortCause::PermissionDenied)
            throw error(PortCause::PermissionDenied, board.error, board.path);
}

} // namespace

// A module that cannot be opened or read stays in the list with its error set. No descriptor is
// kept.
std::vector<UsbRelayBoard> listUsbRelays(const HidrawPaths& paths)
{
    std::vector<UsbRelayBoard> boards;
    for (const Listed& module : listModules(paths))
        boards.push_back(readBoard(module));
    return boards;
}

// Relay numbers must be from 1 to 8, as relays[k] - 1 is a shift count. With current 0b001, relays
// {1, 2, 3} and byte 0b010, relay 1 is on but not wanted and relay 2 is wanted but off, so the
// result is 1 off, then 2 on. Relays already right get no request.
std::vector<RelaySwitch> relaySwitches(std::uint8_t current, const std::vector<unsigned>& relays,
                                       std::uint8_t byte)
{
    std::vector<RelaySwitch> off;
    std::vector<RelaySwitch> on;
    for (std::size_t k = 0; k < relays.size() && k < 8; ++k) {
        const bool lit = ((byte >> k) & 1) != 0;
        const bool isOn = ((current >> (relays[k] - 1)) & 1) != 0;
        if (lit && !isOn)
            on.push_back({relays[k], true});
        else if (!lit && isOn)
            off.push_back({relays[k], false});
    }
    off.insert(off.end(), on.begin(), on.end());
    return off;
}

UsbRelayPort::UsbRelayPort(const UsbRelaySpec& spec, HidrawPaths paths)
    : paths_(std::move(paths))
    , spec_(spec)
{
    const std::vector<Listed> modules = listModules(paths_);
    if (spec_.serial.empty()) {
        if (modules.empty())
            throw error(PortCause::NoSuchPort, ENOENT, {});
        if (modules.size() > 1) {
            std::vector<UsbRelayBoard> boards;
            for (const Listed& module : modules)
                boards.push_back(readBoard(module));
            // Comes before the ambiguity error, because a module that may not be read has no
            // serial to offer as a choice.
            failUnreadable(boards);
            PortError several = error(PortCause::Ambiguous, EEXIST, {});
            several.present = portsOf(boards);
            throw several;
        }
        board_ = readBoard(modules.front(), &fd_);
    } else {
        std::vector<UsbRelayBoard> boards;
        for (const Listed& module : modules) {
            // Declared inside the loop, so a module that does not match is let go before the next
            // one is opened.
            UniqueFd fd;
            UsbRelayBoard board = readBoard(module, &fd);
            if (board.error == 0 && board.serial == spec_.serial) {
                board_ = std::move(board);
                fd_ = std::move(fd);
                break;
            }
            boards.push_back(std::move(board));
        }
        if (!fd_) {
            failUnreadable(boards);
            PortError none = error(PortCause::NoSuchPort, ENOENT, {});
            none.serial = spec_.serial;
            none.present = portsOf(boards);
            throw none;
        }
    }
    if (board_.error != 0 && fd_)
        fail(board_.error, "HIDIOCGFEATURE"); // open, but its report could not be read
    // Reached only without a descriptor, when the single module present failed to open or failed
    // its identity check.
    if (board_.error != 0) {
        PortError refused =
            error(board_.error == ENOTTY ? PortCause::NotAPort : openCause(board_.error),
                  board_.error, board_.path);
        refused.serial = spec_.serial;
        throw refused;
    }

    // hidraw lets every opener in; the lock keeps a second Pupitre out.
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since the calls below may change errno.
        const int lockError = errno;
        PortError busy = error(lockError == EWOULDBLOCK ? PortCause::Busy : PortCause::Failed,
                               lockError, board_.path);
        busy.serial = board_.serial;
        struct stat status = {};
        if (::fstat(fd_.get(), &status) == 0) {
            if (const auto holder = deviceHolder(status.st_rdev, paths_.proc)) {
                busy.holder = holder->command;
                busy.holderPid = holder->pid;
            }
        }
        throw busy;
    }

    // Relays equal to the default 1,2,3 count as not named, even when written out. On a two-relay
    // module the default fails with TooFewRelays, number 3, limit 2; relays 5,1 on a four-relay
    // module fail with NoSuchLine, number 5, limit 4.
    const bool namedRelays =
        spec_.relays != std::vector<unsigned>(std::begin(UsbRelaySpec::kLampRelays),
                                              std::end(UsbRelaySpec::kLampRelays));
    for (const unsigned relay : spec_.relays) {
        // A module whose name gives no count (-1) skips the check.
        if (board_.relays < 0 || long(relay) <= board_.relays)
            continue;
        PortError few = error(namedRelays ? PortCause::NoSuchLine : PortCause::TooFewRelays, EINVAL,
                              board_.path);
        few.serial = board_.serial;
        few.number = namedRelays
                         ? long(relay)
                         : long(*std::max_element(spec_.relays.begin(), spec_.relays.end()));
        few.limit = board_.relays;
        throw few;
    }

    // The relays as they are: those that are no lamp's stay so.
    mask_ = readMask();
}

UsbRelayPort::~UsbRelayPort() = default; // the relays stay as the last step left them

// Turns an errno from a report or poll into a PortError that names the module. `during` is the
// call that failed; an errno not listed here, such as EPROTO for a short report, keeps the cause
// WriteFailed.
void UsbRelayPort::fail(int errnoValue, const char* during) const
{
    PortCause cause = PortCause::WriteFailed;
    switch (errnoValue) {
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
        cause = PortCause::Gone;
        break;
    case ETIMEDOUT:
        cause = PortCause::NotAnswering;
        break;
    default:
        break;
    }
    PortError failed = error(cause, errnoValue, board_.path);
    failed.serial = board_.serial;
    failed.reason = during;
    throw failed;
}

std::uint8_t UsbRelayPort::readMask()
{
    Report report;
    if (const int failure = readReport(fd_.get(), report); failure != 0)
        fail(failure, "HIDIOCGFEATURE");
    // The last byte is the relay mask: bit 0 is relay 1, as relaySwitches reads it.
    return report[8];
}

void UsbRelayPort::request(std::uint8_t command, std::uint8_t relay)
{
    // The bytes not given are zero: relay 2 on is 00 ff 02, then six zeros.
    Report report{0, command, relay};
    int result = 0;
    do
        result = ::ioctl(fd_.get(), HIDIOCSFEATURE(kReportSize), report.data());
    while (result < 0 && errno == EINTR);
    if (result < 0)
        fail(errno, "HIDIOCSFEATURE");
}

void UsbRelayPort::write(std::uint8_t value)
{
    // Refuses a set bit that has no relay before anything is sent. With 3 relays and value 0x20,
    // value >> 3 is 4, so the search goes from bit 3 to bit 5 and reports number 5, limit 3. With
    // 8 relays each bit has its own, so nothing is checked.
    if (spec_.relays.size() < 8 && (value >> spec_.relays.size()) != 0) {
        unsigned bit = unsigned(spec_.relays.size());
        while (((value >> bit) & 1) == 0)
            ++bit;
        PortError few = error(PortCause::TooFewLines, EINVAL, board_.path);
        few.serial = board_.serial;
        few.number = long(bit);
        few.limit = long(spec_.relays.size());
        throw few;
    }
    const auto switches = relaySwitches(mask_, spec_.relays, value);
    if (switches.empty())
        return;
    // A request that fails throws, so those after it are not sent and mask_ keeps its last
    // reading.
    for (const RelaySwitch& change : switches)
        request(change.on ? kRelayOn : kRelayOff, std::uint8_t(change.relay));
    mask_ = readMask();
}

void UsbRelayPort::checkPresent()
{
    pollfd state{fd_.get(), POLLIN, 0};
    // A zero timeout makes this a look, not a wait; nothing pending returns here.
    if (::poll(&state, 1, 0) != 1)
        return;
    if ((state.revents & (POLLHUP | POLLERR)) != 0)
        fail(ENODEV, "poll");
    // The module sends no input reports; should a clone send some, they are
    // read and dropped so the watch does not fire again for them.
    std::array<std::uint8_t, 64> input{};
    // Ends because openModule set O_NONBLOCK: once the queue is empty, read fails instead of
    // waiting.
    while (::read(fd_.get(), input.data(), input.size()) > 0) {
    }
}

} // namespace pupitre
