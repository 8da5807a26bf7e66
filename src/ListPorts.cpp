// SPDX-License-Identifier: MIT
#include "ListPorts.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <system_error>

namespace pupitre {
namespace {

// Holds no data: it gives the free functions below a static tr() whose translation context is
// "ListPorts". Renaming it would detach existing translations of these texts.
struct ListPorts {
    Q_DECLARE_TR_FUNCTIONS(ListPorts)
};

// A name as it may appear in the listing: one line at most.
QString text(const std::string& bytes)
{
    // Counted in bytes, not characters: 120 bytes pass whole, 121 become the first 120 and three
    // dots.
    constexpr std::size_t kLongest = 120;
    if (bytes.size() <= kLongest)
        return QString::fromStdString(bytes);
    return QString::fromStdString(bytes.substr(0, kLongest)) + QStringLiteral("...");
}

// The value, then what it is, in two columns as far as the value allows.
QString line(const QString& value, const QString& what)
{
    // The negative width pads on the right: "--port=-" has 8 characters and gets 24 spaces. A
    // value longer than 32 is not cut; it pushes its description to the right.
    return QStringLiteral("  %1  %2\n").arg(value, -32).arg(what);
}

QString describe(const ListedPort& port)
{
    switch (port.kind) {
    case PortKind::Parallel: {
        // Both arguments go in with one call, so a "%2" inside the port's name is not taken for a
        // place to fill. Address 888 reads 0x378.
        const QString at =
            ListPorts::tr("parallel port %1 at %2")
                .arg(text(port.name), QStringLiteral("0x") + QString::number(port.address, 16));
        if (!port.hasDevice)
            return ListPorts::tr("%1, without its device: load ppdev (sudo modprobe ppdev)")
                .arg(at);
        return at;
    }
    case PortKind::Gpio:
        // The error is an errno number, tested first so that a chip that failed to read shows the
        // reason instead of a line count.
        if (port.error != 0)
            return ListPorts::tr("GPIO chip %1, which cannot be read: %2")
                .arg(text(port.name),
                     QString::fromStdString(std::generic_category().message(port.error)));
        if (port.lines == 1)
            return ListPorts::tr("GPIO chip %1 [%2], 1 line (offset 0)")
                .arg(text(port.name), text(port.label));
        // Offsets start at 0, so 8 lines read "0 to 7"; the test for zero keeps an empty chip from
        // showing a last offset below 0.
        return ListPorts::tr("GPIO chip %1 [%2], %3 lines (offsets 0 to %4)")
            .arg(text(port.name), text(port.label))
            .arg(port.lines)
            .arg(port.lines == 0 ? 0 : port.lines - 1);
    case PortKind::UsbRelay:
        if (port.error != 0)
            return ListPorts::tr("USB relay module at %1, which cannot be read: %2")
                .arg(text(port.device),
                     QString::fromStdString(std::generic_category().message(port.error)));
        // Zero here selects the wording that leaves the relay count out.
        if (port.lines == 0)
            return ListPorts::tr("USB relay module %1 at %2")
                .arg(text(port.name), text(port.device));
        return ListPorts::tr("USB relay module %1 at %2, %3 relays")
            .arg(text(port.name), text(port.device))
            .arg(port.lines);
    case PortKind::Ftdi:
        return ListPorts::tr("FTDI chip %1 at %2").arg(text(port.label), text(port.device));
    case PortKind::Virtual:
        break;
    }
    // Reached by the virtual kind, which breaks out of the switch, and by a value that matches no
    // case.
    QString what = text(port.name);
    if (!port.label.empty())
        what += QStringLiteral(" [%1]").arg(text(port.label));
    return what;
}

} // namespace

// Builds the text from the listing alone, in its order: the ports, the virtual port, notes on what
// is absent, then what a start without --port would do.
std::string portListingText(const PortListing& listing, const Options& options)
{
    QString out = ListPorts::tr("What this machine can drive, each with the --port value that "
                                "selects it:\n");
    bool anyParallel = false;
    for (const ListedPort& port : listing.ports) {
        QString value = QStringLiteral("--port=") + text(port.value);
        if (port.kind == PortKind::Gpio)
            value += QStringLiteral(":LINES");
        anyParallel = anyParallel || port.kind == PortKind::Parallel;
        out += line(value, describe(port));
    }
    out += line(QStringLiteral("--port=-"),
                ListPorts::tr("the virtual port: each byte on standard output"));
    // The driver is tested first, so at most one of these two notes appears.
    if (!listing.parportDriver)
        out += ListPorts::tr("No parallel port: no parallel-port driver is loaded "
                             "(sudo modprobe parport_pc ppdev).\n");
    else if (!anyParallel)
        out += ListPorts::tr("No parallel port: the kernel lists none.\n");
    // Also true for an empty listing, so this note and the LINES explanation below exclude each
    // other.
    if (std::none_of(listing.ports.begin(), listing.ports.end(),
                     [](const ListedPort& port) { return port.kind == PortKind::Gpio; }))
        out += ListPorts::tr("No GPIO chip.\n");
    if (std::any_of(listing.ports.begin(), listing.ports.end(),
                    [](const ListedPort& port) { return port.kind == PortKind::Gpio; }))
        out += ListPorts::tr("LINES: 1 to 8 offsets or line names, red first (gpioinfo lists "
                             "the names).\n");
    // Order matters: an error in the options outranks a port set in a file, and the 0x378 default
    // is named only when neither is present.
    if (!options.error.empty())
        out += ListPorts::tr("Without --port: nothing runs, as %1.\n")
                   .arg(QString::fromStdString(options.error));
    else if (!options.portFile.empty())
        out += ListPorts::tr("Without --port: %1, as set in %2.\n")
                   .arg(text(options.portValue), QString::fromLocal8Bit(options.portFile.c_str()));
    else
        out += ListPorts::tr("Without --port: the parallel port at 0x378 (no port is set in "
                             "%1).\n")
                   .arg(QString::fromLocal8Bit(userSettingsFile().c_str()));
    return out.toStdString();
}

} // namespace pupitre
