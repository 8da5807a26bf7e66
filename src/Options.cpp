// SPDX-License-Identifier: MIT
#include "Options.h"

#include "Settings.h"
#include "port/PortError.h"
#include "window/PortMessages.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace pupitre {
namespace {

// Turns the command line, or failing a port there the settings file, into an Options value, and
// makes the help, usage and version texts. parseOptions walks the arguments and applyPortSetting
// looks up a configured port; both hand the value to takePort, so the two sources obey one
// grammar. takePort chooses the kind of port from the value's form and leaves the details to the
// matching spec parser. Failures come back as text in `error`, with the callers deciding the
// action. applyPortSetting relies on parseOptions having run, since it reads the action and port
// value left there.
std::string portNeedsValue()
{
    return Options::tr("--port needs a value: a device such as /dev/parport1, gpio:CHIP:LINES, "
                       "usbrelay, ftdi, or -")
        .toStdString();
}

// What the user typed, as it may appear inside a message: one line at most.
QString shown(std::string_view arg)
{
    // The length is passed explicitly because a view need not end in a null byte. A 200-byte
    // argument is cut to its first 80 bytes; one of 5 bytes keeps its 5.
    return QString::fromUtf8(arg.substr(0, 80).data(),
                             qsizetype(std::min<std::size_t>(arg.size(), 80)));
}
// The colon is part of this prefix, as a chip and its lines must follow; the two kinds below may
// stand alone. A bare "gpio" is therefore taken as a device path.
constexpr std::string_view kGpioPrefix = "gpio:";
constexpr std::string_view kUsbRelay = "usbrelay";
constexpr std::string_view kFtdi = "ftdi";

// The rest of a value that is `kind` alone or begins with "kind:".
std::optional<std::string_view> after(std::string_view value, std::string_view kind)
{
    // The kind must end the value or be followed by a colon, so "ftdi2" is no ftdi value and goes
    // on to be a device path. substr() shortens itself for a value shorter than the kind, and the
    // size test keeps the index in range.
    if (value.substr(0, kind.size()) != kind ||
        (value.size() > kind.size() && value[kind.size()] != ':'))
        return std::nullopt;
    // The colon stays in the result: "usbrelay" gives an empty rest and "usbrelay::4,3,2" gives
    // "::4,3,2". An empty rest is still a match, which is why the absence of one is nullopt.
    return value.substr(kind.size());
}

// `kind` serves only as the fallback at the end; the messages themselves already name the board
// they belong to.
std::string problemText(std::string_view kind, const SpecProblem& problem)
{
    const QString item = shown(problem.item);
    switch (problem.what) {
    case SpecProblem::What::EmptyItem:
        return Options::tr("--port=usbrelay: a relay is missing: give relay numbers separated by "
                           "commas, as in --port=usbrelay::1,2,3")
            .toStdString();
    case SpecProblem::What::NotARelay:
        return Options::tr("--port=usbrelay: '%1' is not a relay: relays are numbered 1 to 8")
            .arg(item)
            .toStdString();
    case SpecProblem::What::RelayTwice:
        return Options::tr("--port=usbrelay: relay %1 is named twice: give each lamp a relay of "
                           "its own")
            .arg(item)
            .toStdString();
    case SpecProblem::What::TooMany:
        return Options::tr("--port=usbrelay: at most 8 relays, one for each bit of the byte")
            .toStdString();
    case SpecProblem::What::TooManyParts:
        return Options::tr("--port=usbrelay: '%1' is not understood: write usbrelay, "
                           "usbrelay:SERIAL, usbrelay:SERIAL:RELAYS or usbrelay::RELAYS")
            .arg(item)
            .toStdString();
    case SpecProblem::What::BadDevice:
        return Options::tr("--port=ftdi: '%1' names no FTDI chip: write ftdi, ftdi:SERIAL, "
                           "ftdi:d:BUS/DEV, ftdi:i:VENDOR:PRODUCT[:INDEX] or "
                           "ftdi:s:VENDOR:PRODUCT:SERIAL")
            .arg(item)
            .toStdString();
    case SpecProblem::What::None:
        break;
    }
    // Reached when a parser refused the value without saying why; the bare kind at least keeps the
    // error from being empty.
    return std::string(kind);
}

// Returns false with `error` set and leaves the action alone, because a bad value is BadUsage on
// the command line but may be BadSetting from a file. On failure portValue can already hold the
// refused text, so a caller must not use the port then.
bool takePort(Options& options, std::string_view value, bool& seen)
{
    // A second --port is refused even if it repeats the first value, rather than letting the last
    // one win. The flag belongs to the caller, so parseOptions can also use it for the --remember
    // check.
    if (seen) {
        options.error = Options::tr("--port given more than once").toStdString();
        return false;
    }
    seen = true;
    if (value.empty()) {
        options.error = portNeedsValue();
        return false;
    }
    // The whole text is kept, prefix included, since this is what --remember stores and what a
    // later run parses again.
    options.portValue = std::string(value);
    if (value == "-") {
        options.port.kind = PortChoice::Kind::Virtual;
    } else if (const auto relay = after(value, kUsbRelay)) {
        // This parser reports failure through an empty optional and fills `problem`. The kind is
        // set only after success, so it never names a board whose spec was refused.
        SpecProblem problem;
        auto spec = UsbRelaySpec::parse(*relay, problem);
        if (!spec) {
            options.error = problemText(kUsbRelay, problem);
            return false;
        }
        options.port.kind = PortChoice::Kind::UsbRelay;
        options.port.usbRelay = std::move(*spec);
    } else if (const auto ftdi = after(value, kFtdi)) {
        SpecProblem problem;
        auto spec = FtdiSpec::parse(*ftdi, problem);
        if (!spec) {
            options.error = problemText(kFtdi, problem);
            return false;
        }
        options.port.kind = PortChoice::Kind::Ftdi;
        options.port.ftdi = std::move(*spec);
    } else if (value.substr(0, kGpioPrefix.size()) == kGpioPrefix) {
        // The GPIO parser reports by throwing, unlike the other two; catching PortError here turns
        // it into the same false-and-message result. It is given the text after the prefix:
        // "gpio:gpiochip0:17,27,22" passes on "gpiochip0:17,27,22".
        try {
            options.port.gpio = GpioSpec::parse(value.substr(kGpioPrefix.size()));
        } catch (const PortError& error) {
            options.error = portMessage(error).toStdString();
            return false;
        }
        options.port.kind = PortChoice::Kind::Gpio;
    } else {
        // Whatever matched no other form is a device path, kept byte for byte. Nothing is opened
        // or looked up here, so a mistyped path passes this stage.
        options.port.kind = PortChoice::Kind::Device;
        options.port.device = std::string(value);
    }
    return true;
}

} // namespace

// The first bad argument ends the parse. Help, version and list are only noted during the loop and
// settled after it, so "--help --bogus" is still a usage error.
Options parseOptions(int argc, const char* const argv[])
{
    Options options;
    bool help = false;
    bool version = false;
    bool list = false;
    bool portSeen = false;
    constexpr std::string_view kPortEq = "--port=";

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool ok = true;
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--no-realtime") {
            options.realTime = false;
        } else if (arg == "--list-ports") {
            list = true;
        } else if (arg == "--remember") {
            options.remember = true;
        } else if (arg.substr(0, kPortEq.size()) == kPortEq) {
            ok = takePort(options, arg.substr(kPortEq.size()), portSeen);
        } else if (arg == "--port") {
            if (i + 1 >= argc) {
                options.error = portNeedsValue();
                ok = false;
            } else {
                // The next argument is consumed as the value whatever it looks like: "--port -"
                // selects the virtual port, and "--port --help" names a device called "--help".
                ok = takePort(options, argv[++i], portSeen);
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            options.error = Options::tr("unknown option '%1'").arg(shown(arg)).toStdString();
            ok = false;
        } else {
            options.error = Options::tr("unexpected argument '%1'").arg(shown(arg)).toStdString();
            ok = false;
        }
        if (!ok) {
            options.action = Options::Action::BadUsage;
            return options;
        }
    }

    // Tested before the other actions, so "--remember --help" is a usage error too. After that
    // help wins over version, and version over the listing, whatever order they were typed in.
    if (options.remember && !portSeen) {
        options.error = Options::tr("--remember needs the port to remember, as in "
                                    "--port=gpio:gpiochip0:17,27,22 --remember")
                            .toStdString();
        options.action = Options::Action::BadUsage;
    } else if (help) {
        options.action = Options::Action::Help;
    } else if (version) {
        options.action = Options::Action::Version;
    } else if (list) {
        options.action = Options::Action::ListPorts;
    }
    return options;
}

void applyPortSetting(Options& options)
{
    // A port from the command line wins, and actions that use no port never read the settings, so
    // a broken file cannot get in the way of --help or replace a usage error.
    if (!options.portValue.empty() ||
        (options.action != Options::Action::Run && options.action != Options::Action::ListPorts))
        return;
    // A listing still lists what there is, and says what is wrong with the setting.
    const auto bad = [&options](std::string error) {
        if (options.action == Options::Action::Run)
            options.action = Options::Action::BadSetting;
        options.error = std::move(error);
    };
    std::string error;
    const auto setting = configuredPort(error);
    // An empty result means either that no file sets a port or that one could not be read; only
    // `error` tells them apart, so it is tested first.
    if (!error.empty())
        return bad(std::move(error));
    if (!setting)
        return;
    // The setting is parsed into a scratch object, so a refused value leaves the caller's port and
    // portValue as they were.
    Options taken;
    bool seen = false;
    // The three arguments go in by one arg() call, so a "%3" inside a file name or value is not
    // itself replaced.
    if (!takePort(taken, setting->value, seen))
        return bad(Options::tr("the port set in %1 (port=%2): %3")
                       .arg(QString::fromLocal8Bit(setting->file.c_str()), shown(setting->value),
                            QString::fromStdString(taken.error))
                       .toStdString());
    options.port = std::move(taken.port);
    options.portValue = setting->value;
    options.portFile = setting->file;
}

// Ends with a newline of its own, as main() prints it last and adds none.
std::string usageText()
{
    return Options::tr("Usage: pupitre [--port=PORT]\n"
                       "Try 'pupitre --help' for more information.\n")
        .toStdString();
}

std::string helpText()
{
    // Four separately translated blocks are joined; each after the first starts with the newline
    // that sets it apart. An option added to parseOptions needs its line here as well.
    return Options::tr(
               "Usage: pupitre [--port=PORT]\n"
               "A control panel for a board of three lamps on a parallel port or on GPIO\n"
               "lines: a running light (red, yellow, green) whose direction and speed the\n"
               "window sets.\n"
               "\n"
               "Without options it drives the kernel's parallel port at 0x378 (the first\n"
               "parallel port) through its ppdev device.\n"
               "\n"
               "Options:\n"
               "  --port=PORT   drive PORT instead:\n"
               "                  a ppdev device such as /dev/parport1 (a port elsewhere);\n"
               "                  - for a virtual port, which prints each byte as the port\n"
               "                    would receive it, one line a step, on standard output:\n"
               "                    \"0x378 0x01\" (address, then the byte, in hex);\n"
               "                  gpio:CHIP:LINES[:active-low] for lamps on GPIO lines:\n"
               "                    CHIP is a path (/dev/gpiochip0), a name (gpiochip0)\n"
               "                    or a label, as gpiodetect prints it (labels stay the\n"
               "                    same when the kernel numbers the chips anew);\n"
               "                    LINES are 1 to 8 offsets or line names, red first,\n"
               "                    then yellow, then green; active-low for boards\n"
               "                    whose lamps light on a low level (many relay boards)\n"
               "  -h, --help    show this help and exit\n"
               "      --version show the version and exit\n"
               "\n"
               "Data lines: red D0 (pin 2), yellow D1 (pin 3), green D2 (pin 4); ground on\n"
               "pins 18-25.\n"
               "\n"
               "On a Raspberry Pi, lamps on GPIO17, GPIO27 and GPIO22 (header pins 11, 13\n"
               "and 15; ground on pin 9):\n"
               "  pupitre --port=gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22\n"
               "with the label of the header's chip (gpiodetect lists them):\n"
               "pinctrl-bcm2835 on a Pi 1 to 3 or Zero, pinctrl-bcm2711 on a Pi 4 or 400,\n"
               "pinctrl-rp1 on a Pi 5.\n"
               "\n"
               "Exit status: 0 when the window is closed, 1 when the port or the program\n"
               "fails (the message says why), 2 for a bad command line.\n")
               .toStdString() +
           Options::tr(
               "\n"
               "USB boards:\n"
               "  --port=usbrelay[:SERIAL][:RELAYS]\n"
               "                a USB HID relay module (USBRelay1 to USBRelay8, 16c0:05df):\n"
               "                the one with that serial, or the only one; lamps on relays\n"
               "                1, 2, 3, or on the RELAYS named, red first (usbrelay::4,3,2)\n"
               "  --port=ftdi[:DEVICE]\n"
               "                an FTDI chip in bit-bang mode (FT232R, FT245R, FT-X): DEVICE\n"
               "                is a serial number, d:BUS/DEV, i:VENDOR:PRODUCT[:INDEX] or\n"
               "                s:VENDOR:PRODUCT:SERIAL, else the only one; lamps on D0, D1,\n"
               "                D2 (TXD, RXD, RTS# on an FT232R); its /dev/ttyUSB* is gone\n"
               "                while Pupitre runs\n")
               .toStdString() +
           Options::tr("\n"
                       "Real-time scheduling:\n"
                       "  --no-realtime leave the step clock's scheduling as it is (so does\n"
                       "                PUPITRE_NO_REALTIME=1 in the environment); by default it\n"
                       "                asks for real-time scheduling (SCHED_RR, priority 3)\n"
                       "                where the system grants it (root, an RLIMIT_RTPRIO from\n"
                       "                limits.conf, or rtkit), so that the lamps keep time on\n"
                       "                a busy machine\n")
               .toStdString() +
           Options::tr(
               "\n"
               "The port without --port, and what can be driven:\n"
               "  --list-ports  list the parallel ports, GPIO chips and boards of this\n"
               "                machine, each with the --port value that selects it\n"
               "  --remember    with --port: once the port has been driven, keep it as the\n"
               "                port to drive without --port (for the menu's Pupitre)\n"
               "Without --port, Pupitre drives the port set by a line port=PORT in\n"
               "~/.config/pupitre/pupitre.conf, or for every user in\n"
               "/etc/xdg/pupitre/pupitre.conf; without either, the port at 0x378.\n")
               .toStdString();
}

std::string versionText()
{
    // PUPITRE_VERSION must be a string literal, since the compiler joins it to its neighbours.
    return "pupitre " PUPITRE_VERSION "\n";
}

} // namespace pupitre
