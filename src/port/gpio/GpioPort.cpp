// SPDX-License-Identifier: MIT
#include "port/gpio/GpioPort.h"

#include "port/DeviceNumber.h"
#include "port/SystemError.h"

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
// How many line names a message lists before it stops: a big SoC has hundreds.
constexpr std::size_t kNamesShown = 40;

QString q(const std::string& text)
{
    return QString::fromStdString(displayPath(text));
}

QString errnoQ(int error)
{
    return QString::fromStdString(errnoText(error));
}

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

QString chipList(const std::vector<ListedChip>& chips)
{
    QStringList shown;
    for (const auto& chip : chips) {
        if (chip.info)
            shown << GpioPort::tr("%1 [%2] (%3 lines)")
                         .arg(q(chip.info->name), q(chip.info->label))
                         .arg(chip.info->lines);
        else
            shown << GpioPort::tr("%1 (unreadable: %2)")
                         .arg(q(fs::path(chip.path).filename().string()), errnoQ(chip.error));
    }
    return shown.join(QStringLiteral(", "));
}

[[noreturn]] void failNoChip(int error, const std::string& wanted, const GpioPaths& paths)
{
    const auto chips = listChips(paths);
    if (chips.empty())
        throw SystemError(error, GpioPort::tr("No GPIO chip %1: this machine has no GPIO chip. "
                                              "Connect the board or USB bridge and load its "
                                              "driver, or use --port=- for a virtual port.")
                                     .arg(q(wanted))
                                     .toStdString());
    const GpioChipInfo* first = chips.front().info ? &*chips.front().info : nullptr;
    throw SystemError(
        error,
        GpioPort::tr("No GPIO chip %1: this machine has %2. Name one of them by its "
                     "label, which stays the same when the kernel numbers the chips "
                     "anew, as in --port=gpio:%3:17,27,22.")
            .arg(q(wanted), chipList(chips), first ? q(first->label) : QStringLiteral("LABEL"))
            .toStdString());
}

[[noreturn]] void failPermission(int error, const std::string& path)
{
    throw SystemError(
        error, GpioPort::tr("Permission denied on %1: the GPIO chips belong to root unless a "
                            "group may use them. Join that group (gpio on Raspberry Pi OS: sudo "
                            "adduser $USER gpio, then log in again); on Debian, first install the "
                            "udev rule %2 as the README says.")
                   .arg(q(path), QStringLiteral(PUPITRE_GPIO_RULE))
                   .toStdString());
}

[[noreturn]] void failNotAChip(const std::string& path, bool folder)
{
    const QString what = folder ? GpioPort::tr("%1 is a folder, not a GPIO chip")
                                : GpioPort::tr("%1 is not a GPIO chip");
    throw SystemError(ENOTTY, GpioPort::tr("%1: name a GPIO chip by its path (/dev/gpiochip0), "
                                           "its name (gpiochip0) or its label (gpiodetect lists "
                                           "them), or use --port=- for a virtual port.")
                                  .arg(what.arg(q(path)))
                                  .toStdString());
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
        failPermission(error, path);
    case ENAMETOOLONG:
        throw SystemError(error, GpioPort::tr("The GPIO chip's name is too long to be a device: "
                                              "%1.")
                                     .arg(q(path))
                                     .toStdString());
    case ENXIO:
    case ENODEV:
        throw SystemError(error, GpioPort::tr("The GPIO chip %1 is not there (its hardware or "
                                              "driver has gone away).")
                                     .arg(q(path))
                                     .toStdString());
    default:
        throw SystemError(error, GpioPort::tr("Cannot open the GPIO chip %1: %2.")
                                     .arg(q(path), errnoQ(error))
                                     .toStdString());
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

gpio_v2_line_request gpioOutputRequest(const std::vector<std::uint32_t>& offsets,
                                       const GpioLineValues& initial, bool activeLow)
{
    gpio_v2_line_request request = {};
    const std::size_t count = std::min<std::size_t>(offsets.size(), GPIO_V2_LINES_MAX);
    std::copy_n(offsets.begin(), count, request.offsets);
    request.num_lines = std::uint32_t(count);
    std::memcpy(request.consumer, kConsumer, sizeof kConsumer);
    request.config.flags =
        GPIO_V2_LINE_FLAG_OUTPUT | (activeLow ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0);
    request.config.num_attrs = 1;
    request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    request.config.attrs[0].attr.values = initial.bits;
    request.config.attrs[0].mask = initial.mask;
    return request;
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
            const auto chips = listChips(paths_);
            const auto labelled = std::find_if(chips.begin(), chips.end(), [&](const auto& c) {
                return c.info && c.info->label == spec_.chip;
            });
            if (labelled != chips.end()) {
                path = labelled->path;
            } else {
                // A chip that cannot be read may be the one: say what would let us look.
                const auto denied = std::find_if(chips.begin(), chips.end(), [](const auto& c) {
                    return c.error == EACCES || c.error == EPERM;
                });
                if (denied != chips.end())
                    failPermission(denied->error, denied->path);
                failNoChip(ENOENT, spec_.chip, paths_);
            }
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

    // Line names are asked for only when a line is given by name.
    std::vector<std::string> names;
    const auto lineNames = [&]() -> const std::vector<std::string>& {
        if (names.empty()) {
            for (std::uint32_t offset = 0; offset < chip_.lines; ++offset) {
                gpio_v2_line_info line = {};
                line.offset = offset;
                if (::ioctl(chipFd_.get(), GPIO_V2_GET_LINEINFO_IOCTL, &line) != 0) {
                    const int error = errno;
                    throw SystemError(error, tr("Cannot read line %1 of the GPIO chip %2: %3.")
                                                 .arg(offset)
                                                 .arg(chipShown(), errnoQ(error))
                                                 .toStdString());
                }
                names.push_back(fromKernel(line.name, sizeof line.name));
            }
        }
        return names;
    };

    for (const GpioLineRef& ref : spec_.lines) {
        std::uint32_t offset = 0;
        if (ref.offset) {
            offset = *ref.offset;
            if (offset >= chip_.lines)
                throw SystemError(
                    ENOENT, tr("The GPIO chip %1 has no line %2: it has %3 lines, offsets 0 to %4.")
                                .arg(chipShown())
                                .arg(offset)
                                .arg(chip_.lines)
                                .arg(chip_.lines == 0 ? 0 : chip_.lines - 1)
                                .toStdString());
        } else {
            const auto& all = lineNames();
            const auto match = std::find(all.begin(), all.end(), ref.name);
            if (match == all.end()) {
                QStringList named;
                for (const auto& name : all)
                    if (!name.empty() && std::size_t(named.size()) < kNamesShown)
                        named << q(name);
                const auto namedCount =
                    std::count_if(all.begin(), all.end(), [](const auto& n) { return !n.empty(); });
                const QString more =
                    std::size_t(namedCount) > kNamesShown ? QStringLiteral(", ...") : QString();
                if (named.isEmpty())
                    throw SystemError(ENOENT, tr("The GPIO chip %1 has no line named %2: none of "
                                                 "its %3 lines has a name, so give offsets from 0 "
                                                 "to %4.")
                                                  .arg(chipShown(), q(ref.name))
                                                  .arg(chip_.lines)
                                                  .arg(chip_.lines == 0 ? 0 : chip_.lines - 1)
                                                  .toStdString());
                throw SystemError(ENOENT, tr("The GPIO chip %1 has no line named %2: it has %3 "
                                             "lines, named %4%5 (or give offsets from 0 to %6).")
                                              .arg(chipShown(), q(ref.name))
                                              .arg(chip_.lines)
                                              .arg(named.join(QStringLiteral(", ")), more)
                                              .arg(chip_.lines - 1)
                                              .toStdString());
            }
            offset = std::uint32_t(match - all.begin());
        }
        if (std::find(offsets_.begin(), offsets_.end(), offset) != offsets_.end())
            throw SystemError(EINVAL, tr("Line %1 of the GPIO chip %2 is given twice in --port: "
                                         "give each lamp a line of its own.")
                                          .arg(offset)
                                          .arg(chipShown())
                                          .toStdString());
        offsets_.push_back(offset);
    }
}

GpioPort::~GpioPort() = default; // closing the request frees the lines and writes nothing

QString GpioPort::chipShown() const
{
    return tr("%1 [%2]").arg(q(chip_.name), q(chip_.label));
}

void GpioPort::write(std::uint8_t value)
{
    const auto values = gpioLineValues(value, offsets_.size());
    if (!values) {
        // The first bit without a line; there is one, or the byte would map.
        int bit = int(offsets_.size());
        while (((value >> bit) & 1) == 0)
            ++bit;
        throw SystemError(EINVAL, tr("The lamps' byte %1 sets bit %2, but --port names %3 GPIO "
                                     "lines (bits 0 to %4): name one line for each lamp.")
                                      .arg(QString::fromStdString(hexAddress(value)))
                                      .arg(bit)
                                      .arg(offsets_.size())
                                      .arg(offsets_.size() - 1)
                                      .toStdString());
    }
    if (!request_) {
        request(*values);
        return;
    }
    gpio_v2_line_values set = {values->bits, values->mask};
    int result = 0;
    do
        result = ::ioctl(request_.get(), GPIO_V2_LINE_SET_VALUES_IOCTL, &set);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        if (error == ENODEV)
            failGone(error);
        throw SystemError(error, tr("Setting the GPIO lines of the chip %1 failed: %2.")
                                     .arg(chipShown(), errnoQ(error))
                                     .toStdString());
    }
}

void GpioPort::request(const GpioLineValues& initial)
{
    gpio_v2_line_request request = gpioOutputRequest(offsets_, initial, spec_.activeLow);
    if (::ioctl(chipFd_.get(), GPIO_V2_GET_LINE_IOCTL, &request) != 0) {
        const int error = errno;
        if (error == EBUSY)
            failBusy(error);
        if (error == ENODEV)
            failGone(error);
        QStringList lines;
        for (const auto offset : offsets_)
            lines << QString::number(offset);
        throw SystemError(error,
                          tr("The GPIO chip %1 would not give lines %2 as outputs: %3.")
                              .arg(chipShown(), lines.join(QStringLiteral(",")), errnoQ(error))
                              .toStdString());
    }
    request_.reset(request.fd);
    chipFd_.reset(); // the request holds the lines by itself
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
        const std::string consumer = fromKernel(line.consumer, sizeof line.consumer);
        const std::string name = fromKernel(line.name, sizeof line.name);
        const QString holder =
            consumer.empty() ? tr("another program or a driver") : tr("\"%1\"").arg(q(consumer));
        const QString which = name.empty() ? tr("Line %1").arg(offsets_[k])
                                           : tr("Line %1 (%2)").arg(offsets_[k]).arg(q(name));
        throw SystemError(error, tr("%1 of the GPIO chip %2 is in use by %3: close the program "
                                    "that holds it, or free the line, and start Pupitre again.")
                                     .arg(which, chipShown(), holder)
                                     .toStdString());
    }
    throw SystemError(error, tr("The lines of the GPIO chip %1 are in use by another program: "
                                "close it and start Pupitre again.")
                                 .arg(chipShown())
                                 .toStdString());
}

void GpioPort::failGone(int error) const
{
    throw SystemError(error, tr("The GPIO chip %1 has gone away (a USB bridge unplugged, or its "
                                "driver unbound): connect it again and start Pupitre again.")
                                 .arg(chipShown())
                                 .toStdString());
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
