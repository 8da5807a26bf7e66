// SPDX-License-Identifier: MIT
#include "port/gpio/GpioPort.h"

#include "port/DeviceNumber.h"
#include "port/PortError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pupitre {
namespace {

constexpr char kConsumer[] = "pupitre";

// A fixed-size name from the kernel, which need not end in a NUL.
std::string fromKernel(const char* text, std::size_t size)
{
    return std::string(text, ::strnlen(text, size));
}

bool isGpioDevice(dev_t device, const GpioPaths& paths)
{
    const fs::path link = paths.sysfsChar /
                          (std::to_string(major(device)) + ":" + std::to_string(minor(device))) /
                          "subsystem";
    std::error_code error;
    const fs::path bus = fs::canonical(link, error);
    return !error && bus.filename() == "gpio" && bus.parent_path().filename() == "bus";
}

std::optional<GpioChipInfo> chipInfo(int fd, const std::string& path)
{
    gpiochip_info info{};
    if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) != 0)
        return std::nullopt;
    return GpioChipInfo{path, fromKernel(info.name, sizeof info.name),
                        fromKernel(info.label, sizeof info.label), info.lines};
}

// A chip of the machine as a listing shows it: its info, or why it has none.
struct ListedChip {
    std::string path;
    std::optional<GpioChipInfo> info;
    int error = 0;
};

std::vector<ListedChip> listChips(const GpioPaths& paths)
{
    std::vector<std::pair<unsigned, ListedChip>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(paths.devices, error)) {
        const std::string name = entry.path().filename().string();
        const auto number = deviceNumber("gpiochip", name);
        if (!number)
            continue;
        const std::string path = entry.path().string();
        struct stat status = {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode) ||
            !isGpioDevice(status.st_rdev, paths))
            continue;
        ListedChip chip{path, std::nullopt, 0};
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd)
            chip.error = errno;
        else if (!(chip.info = chipInfo(fd.get(), path)))
            chip.error = errno;
        found.push_back({*number, std::move(chip)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ListedChip> chips;
    for (auto& [number, chip] : found)
        chips.push_back(std::move(chip));
    return chips;
}

[[noreturn]] void fail(PortCause cause, int error, const std::string& subject)
{
    throw PortError(PortKind::Gpio, cause, error, subject);
}

// No chip answers to `wanted`: the error lists the chips there are.
[[noreturn]] void failNoChip(int error, const std::string& wanted, const GpioPaths& paths)
{
    PortError none(PortKind::Gpio, PortCause::NoSuchPort, error, wanted);
    for (const auto& chip : listChips(paths)) {
        const std::string file = fs::path(chip.path).filename().string();
        if (chip.info)
            none.found.push_back({chip.info->name, chip.info->label, long(chip.info->lines), 0});
        else
            none.found.push_back({file, {}, -1, chip.error});
        none.present.push_back(none.found.back().name);
    }
    throw none;
}

[[noreturn]] void failNotAChip(const std::string& path, bool folder)
{
    fail(folder ? PortCause::IsAFolder : PortCause::NotAPort, ENOTTY, path);
}

[[noreturn]] void failOpen(int error, const std::string& path, const std::string& wanted,
                           const GpioPaths& paths)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        failNoChip(error, wanted, paths);
    case EACCES:
    case EPERM:
        fail(PortCause::PermissionDenied, error, path);
    case ENAMETOOLONG:
        fail(PortCause::NameTooLong, error, path);
    case ENXIO:
    case ENODEV:
        fail(PortCause::NoHardware, error, path);
    default:
        fail(PortCause::Failed, error, path);
    }
}

// Opens the chip at `path`, having checked that it is one: no ioctl reaches
// a device of another kind.
UniqueFd openChip(const std::string& path, const std::string& wanted, const GpioPaths& paths)
{
    struct stat before = {};
    if (::stat(path.c_str(), &before) != 0)
        failOpen(errno, path, wanted, paths);
    if (!S_ISCHR(before.st_mode) || !isGpioDevice(before.st_rdev, paths))
        failNotAChip(path, S_ISDIR(before.st_mode));
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        failOpen(errno, path, wanted, paths);
    // The path may have been replaced between the look and the open.
    struct stat after = {};
    if (::fstat(fd.get(), &after) != 0 || !S_ISCHR(after.st_mode) ||
        after.st_rdev != before.st_rdev)
        failNotAChip(path, false);
    return fd;
}

} // namespace

bool isGpioChip(const fs::path& device, const GpioPaths& paths)
{
    struct stat status = {};
    return ::stat(device.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
           isGpioDevice(status.st_rdev, paths);
}

gpio_v2_line_request gpioLineRequest(const std::vector<std::uint32_t>& offsets)
{
    gpio_v2_line_request request = {};
    const std::size_t count = std::min<std::size_t>(offsets.size(), GPIO_V2_LINES_MAX);
    std::copy_n(offsets.begin(), count, request.offsets);
    request.num_lines = std::uint32_t(count);
    std::memcpy(request.consumer, kConsumer, sizeof kConsumer);
    return request;
}

gpio_v2_line_config gpioOutputConfig(const GpioLineValues& initial, std::uint64_t lines,
                                     bool activeLow)
{
    // Lines whose flags ask for no direction are left as they are.
    gpio_v2_line_config config = {};
    config.num_attrs = 2;
    config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
    config.attrs[0].attr.flags =
        GPIO_V2_LINE_FLAG_OUTPUT | (activeLow ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0);
    config.attrs[0].mask = lines & initial.mask;
    config.attrs[1].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    config.attrs[1].attr.values = initial.bits;
    config.attrs[1].mask = lines & initial.mask;
    return config;
}

GpioPort::GpioPort(const GpioSpec& spec, GpioPaths paths)
    : paths_(std::move(paths))
    , spec_(spec)
{
    // A path names the device itself; a bare word is a chip's name in the
    // devices folder, or else a label.
    std::string path;
    if (spec_.chip.find('/') != std::string::npos) {
        path = spec_.chip;
    } else {
        struct stat status = {};
        const fs::path named = paths_.devices / spec_.chip;
        if (::lstat(named.c_str(), &status) == 0) {
            path = named.string();
        } else {
            // A name the devices folder does not have is a label; a chip
            // that cannot be read is listed as such, and the message says
            // the named chip is not among those that can.
            const auto chips = listChips(paths_);
            std::vector<const ListedChip*> labelled;
            for (const auto& chip : chips)
                if (chip.info && chip.info->label == spec_.chip)
                    labelled.push_back(&chip);
            if (labelled.empty())
                failNoChip(ENOENT, spec_.chip, paths_);
            if (labelled.size() > 1) {
                PortError twice(PortKind::Gpio, PortCause::Ambiguous, EINVAL, spec_.chip);
                for (const ListedChip* chip : labelled)
                    twice.present.push_back(chip->info->name);
                throw twice;
            }
            path = labelled.front()->path;
        }
    }

    chipFd_ = openChip(path, spec_.chip, paths_);
    auto info = chipInfo(chipFd_.get(), path);
    if (!info) {
        const int error = errno;
        if (error == ENOTTY || error == EINVAL)
            failNotAChip(path, false);
        failOpen(error, path, spec_.chip, paths_);
    }
    chip_ = std::move(*info);

    // Every line's name, to find the lines given by name and to tell when
    // digits given as an offset are also another line's name.
    std::vector<std::string> names;
    for (std::uint32_t offset = 0; offset < chip_.lines; ++offset) {
        gpio_v2_line_info line = {};
        line.offset = offset;
        if (::ioctl(chipFd_.get(), GPIO_V2_GET_LINEINFO_IOCTL, &line) != 0) {
            PortError unreadable = chipError(PortCause::LineUnreadable, errno);
            unreadable.number = offset;
            throw unreadable;
        }
        names.push_back(fromKernel(line.name, sizeof line.name));
    }
    const auto namedSo = [&names](const std::string& name) {
        std::vector<long> offsets;
        for (std::size_t offset = 0; offset < names.size(); ++offset)
            if (names[offset] == name)
                offsets.push_back(long(offset));
        return offsets;
    };

    for (const GpioLineRef& ref : spec_.lines) {
        std::uint32_t offset = 0;
        const std::vector<long> named = namedSo(ref.name);
        if (ref.offset) {
            offset = *ref.offset;
            if (offset >= chip_.lines) {
                PortError noLine = chipError(PortCause::NoSuchLine, ENOENT);
                noLine.number = offset;
                noLine.limit = chip_.lines;
                throw noLine;
            }
            // "2" for offset 2, on a chip whose line 5 is named "2".
            if (std::any_of(named.begin(), named.end(),
                            [&](long o) { return o != long(offset); })) {
                PortError both = chipError(PortCause::Ambiguous, EINVAL);
                both.name = ref.name;
                both.number = offset;
                both.numbers = named;
                throw both;
            }
        } else {
            if (named.empty()) {
                PortError noLine = chipError(PortCause::NoSuchLine, ENOENT);
                noLine.name = ref.name;
                noLine.limit = chip_.lines;
                std::copy_if(names.begin(), names.end(), std::back_inserter(noLine.present),
                             [](const auto& name) { return !name.empty(); });
                throw noLine;
            }
            if (named.size() > 1) {
                PortError twice = chipError(PortCause::Ambiguous, EINVAL);
                twice.name = ref.name;
                twice.numbers = named;
                throw twice;
            }
            offset = std::uint32_t(named.front());
        }
        if (std::find(offsets_.begin(), offsets_.end(), offset) != offsets_.end()) {
            PortError twice = chipError(PortCause::LineTwice, EINVAL);
            twice.number = offset;
            throw twice;
        }
        offsets_.push_back(offset);
    }
}

GpioPort::~GpioPort() = default; // closing the request frees the lines and writes nothing

PortError GpioPort::chipError(PortCause cause, int error) const
{
    PortError about(PortKind::Gpio, cause, error, chip_.name);
    about.label = chip_.label;
    return about;
}

void GpioPort::write(std::uint8_t value)
{
    const auto values = gpioLineValues(value, offsets_.size());
    if (!values) {
        // The first bit without a line; there is one, or the byte would map.
        int bit = int(offsets_.size());
        while (((value >> bit) & 1) == 0)
            ++bit;
        PortError tooFew = chipError(PortCause::TooFewLines, EINVAL);
        tooFew.value = value;
        tooFew.number = bit;
        tooFew.limit = long(offsets_.size());
        throw tooFew;
    }
    if (!request_) {
        request(*values);
        lit_ = values->bits;
        return;
    }
    for (const GpioLineValues& call : gpioStepCalls(lit_, *values)) {
        gpio_v2_line_values set = {call.bits, call.mask};
        int result = 0;
        do
            result = ::ioctl(request_.get(), GPIO_V2_LINE_SET_VALUES_IOCTL, &set);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            if (error == ENODEV)
                failGone(error);
            throw chipError(PortCause::WriteFailed, error);
        }
        lit_ = (lit_ & ~call.mask) | call.bits;
    }
}

void GpioPort::request(const GpioLineValues& initial)
{
    gpio_v2_line_request request = gpioLineRequest(offsets_);
    if (::ioctl(chipFd_.get(), GPIO_V2_GET_LINE_IOCTL, &request) != 0)
        failRequest(errno);
    UniqueFd lines(request.fd);
    // The dark lamps' lines first, then the lit ones: a CP2112 makes a line
    // an output before it sets its level, so for a moment the line drives
    // whatever its latch held, which must not light a second lamp.
    for (const std::uint64_t part : {initial.mask & ~initial.bits, initial.bits}) {
        if (part == 0)
            continue;
        gpio_v2_line_config config = gpioOutputConfig(initial, part, spec_.activeLow);
        int result = 0;
        do
            result = ::ioctl(lines.get(), GPIO_V2_LINE_SET_CONFIG_IOCTL, &config);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            lines.reset(); // a line already made an output keeps its level, as on any exit
            failRequest(error);
        }
    }
    request_ = std::move(lines);
    chipFd_.reset(); // the request holds the lines by itself
}

void GpioPort::failRequest(int error) const
{
    if (error == EBUSY)
        failBusy(error);
    if (chipGone(error))
        failGone(error);
    PortError refused = chipError(PortCause::LinesRefused, error);
    refused.numbers.assign(offsets_.begin(), offsets_.end());
    throw refused;
}

bool GpioPort::chipGone(int error) const
{
    // Once the kernel has removed a chip, its descriptor answers ENODEV.
    const auto gone = [this] {
        gpiochip_info info{};
        return ::ioctl(chipFd_.get(), GPIO_GET_CHIPINFO_IOCTL, &info) != 0 && errno == ENODEV;
    };
    if (error == ENODEV || gone())
        return true;
    // A USB bridge pulled out fails the report under way a moment before
    // the kernel removes its chip: after such an error, look a little longer.
    if (error != EIO && error != ESHUTDOWN && error != EPROTO && error != EPIPE &&
        error != ETIMEDOUT)
        return false;
    for (int look = 0; look < 25; ++look) {
        ::usleep(10'000);
        if (gone())
            return true;
    }
    return false;
}

void GpioPort::failBusy(int error) const
{
    // The kernel refuses at once; its line info says who holds the line.
    for (std::size_t k = 0; k < offsets_.size(); ++k) {
        gpio_v2_line_info line = {};
        line.offset = offsets_[k];
        if (::ioctl(chipFd_.get(), GPIO_V2_GET_LINEINFO_IOCTL, &line) != 0 ||
            (line.flags & GPIO_V2_LINE_FLAG_USED) == 0)
            continue;
        PortError held = chipError(PortCause::Busy, error);
        held.number = offsets_[k];
        held.name = fromKernel(line.name, sizeof line.name);
        held.holder = fromKernel(line.consumer, sizeof line.consumer);
        throw held;
    }
    throw chipError(PortCause::Busy, error);
}

void GpioPort::failGone(int error) const
{
    throw chipError(PortCause::Gone, error);
}

void GpioPort::checkPresent()
{
    if (!request_)
        return;
    pollfd state{request_.get(), POLLIN, 0};
    if (::poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP)) != 0)
        failGone(ENODEV);
}

} // namespace pupitre
