// SPDX-License-Identifier: MIT
#include "UsbPortMessages.h"

#include "port/PortError.h"
#include "port/SystemError.h"

#include <QCoreApplication>
#include <QStringList>

namespace pupitre {
namespace {

// Builds the sentences for errors of USB relay modules and FTDI chips. usbPortMessage chooses one
// of two functions by the port's kind, and each switches on the cause to pick a text. Small
// helpers supply the parts that vary: the board's name, the program holding it, the list of
// connected boards and the system's reason. The functions share no state and read everything from
// the error passed in. The struct just provides tr() with its own translation context.
struct UsbPortMessages {
    Q_DECLARE_TR_FUNCTIONS(UsbPortMessages)
};

// The error's subject, serial, holder, reason and list of ports all enter a sentence through here,
// so displayPath treats each of them before the conversion from UTF-8. Pass a new placeholder
// filled from such a field through it too.
QString q(const std::string& text)
{
    return QString::fromStdString(displayPath(text));
}

// Keeps the order of the error's list; an empty list gives an empty string, so the callers' "none
// is connected" cases test for that first.
QString listed(const std::vector<std::string>& present)
{
    QStringList shown;
    for (const auto& port : present)
        shown << q(port);
    return shown.join(QStringLiteral(", "));
}

QString errnoQ(const PortError& error)
{
    return QString::fromStdString(errnoText(error.code().value()));
}

// What went wrong below us, as the system or the library said it.
QString why(const PortError& error)
{
    // The library's reason is used just when there is one and the code is EIO, which by itself
    // says little more than that input or output failed. EIO with a reason shows the reason;
    // EACCES with a reason, or EIO without one, shows the errno text.
    return error.reason.empty() || error.code().value() != EIO ? errnoQ(error) : q(error.reason);
}

// Says as much as is known about the holder: nothing, its name, or its name and process. A
// negative holderPid means the process is unknown, and it is looked at only when there is a name.
QString holderOf(const PortError& error)
{
    if (error.holder.empty())
        return UsbPortMessages::tr("another program");
    if (error.holderPid < 0)
        return UsbPortMessages::tr("another program (\"%1\")").arg(q(error.holder));
    return UsbPortMessages::tr("another program (\"%1\", process %2)")
        .arg(q(error.holder))
        .arg(error.holderPid);
}

// The board as the subject of a sentence, and inside one.
QString relayModule(const PortError& error, bool inside = false)
{
    using T = UsbPortMessages;
    // Without a serial number the subject alone identifies the board. Each form has two complete
    // texts, not one with its first letter changed, so a translation can word them differently.
    if (error.serial.empty())
        return (inside ? T::tr("the USB relay module at %1") : T::tr("The USB relay module at %1"))
            .arg(q(error.subject));
    return (inside ? T::tr("the USB relay module %1 (%2)") : T::tr("The USB relay module %1 (%2)"))
        .arg(q(error.serial), q(error.subject));
}

QString ftdiChip(const PortError& error, bool inside = false)
{
    using T = UsbPortMessages;
    if (error.serial.empty())
        return (inside ? T::tr("the FTDI chip at %1") : T::tr("The FTDI chip at %1"))
            .arg(q(error.subject));
    return (inside ? T::tr("the FTDI chip %1 (%2)") : T::tr("The FTDI chip %1 (%2)"))
        .arg(q(error.serial), q(error.subject));
}

QString relayMessage(const PortError& e)
{
    using T = UsbPortMessages;
    // Capitalised, for sentences that begin with the board; those naming it further on call
    // relayModule again with inside set.
    const QString module = relayModule(e);
    switch (e.cause) {
    case PortCause::NoSuchPort:
        // An empty serial means no particular module was asked for. Otherwise the list decides:
        // serial A with B and C connected gives "No USB relay module with serial A: connected are
        // B, C."
        if (e.serial.empty())
            return T::tr("No USB relay module is connected (USBRelay1 to USBRelay8, USB id "
                         "16c0:05df). Connect it, or use --port=- for a virtual port.");
        if (e.present.empty())
            return T::tr("No USB relay module with serial %1: none is connected.").arg(q(e.serial));
        return T::tr("No USB relay module with serial %1: connected are %2. Choose one with "
                     "--port.")
            .arg(q(e.serial), listed(e.present));
    case PortCause::Ambiguous:
        // The count fills %1 first, then the two-argument call fills %2 and %3 together. The first
        // connected module serves as the example for --port; the empty check matters because
        // front() on an empty vector is undefined.
        return T::tr("%1 USB relay modules are connected: %2. Choose one with --port, as in "
                     "--port=%3.")
            .arg(e.present.size())
            .arg(listed(e.present), q(e.present.empty() ? std::string() : e.present.front()));
    case PortCause::PermissionDenied:
        return T::tr("Permission denied on %1, a USB relay module: install the udev rule %2 "
                     "(the README says how), then plug the module in again.")
            .arg(q(e.subject), QStringLiteral(PUPITRE_USB_RULE));
    case PortCause::Busy:
        return T::tr("%1 is in use by %2, most likely another Pupitre: close it and start "
                     "Pupitre again. Other programs, such as usbrelay, are not kept out.")
            .arg(module, holderOf(e));
    case PortCause::TooFewRelays:
        // The meaning of number and limit depends on the cause. Here limit is what the module has
        // and number what the lamps need: limit 2 and number 3 read "has 2 relays, but the lamps
        // need 3". For NoSuchLine number is the relay asked for, and for TooFewLines it is the bit
        // set. One arg() call fills both places marked %3.
        return T::tr("%1 has %2 relays, but the lamps need %3: use a module with at least %3 "
                     "relays (USBRelay4 or USBRelay8).")
            .arg(module)
            .arg(e.limit)
            .arg(e.number);
    case PortCause::NoSuchLine:
        return T::tr("%1 has no relay %2: it has %3 relays, numbered 1 to %3.")
            .arg(module)
            .arg(e.number)
            .arg(e.limit);
    case PortCause::TooFewLines:
        return T::tr("The lamps' byte sets bit %1, but --port names %2 relays: name one relay "
                     "for each lamp.")
            .arg(e.number)
            .arg(e.limit);
    case PortCause::NotAPort:
        return T::tr("%1 is not a USB relay module.").arg(q(e.subject));
    case PortCause::NoDeviceNode:
        return T::tr("%1 has no device node: its hidraw device is missing.").arg(module);
    case PortCause::Gone:
        return T::tr("%1 has gone away (unplugged): plug it in again and start Pupitre again.")
            .arg(module);
    case PortCause::NotAnswering:
        return T::tr("%1 does not answer: unplug it, plug it in again and start Pupitre again.")
            .arg(module);
    case PortCause::WriteFailed:
        return T::tr("Switching a relay of %1 failed: %2.").arg(relayModule(e, true), errnoQ(e));
    default:
        return T::tr("Cannot use %1: %2.").arg(relayModule(e, true), why(e));
    }
}

QString ftdiMessage(const PortError& e)
{
    using T = UsbPortMessages;
    const QString chip = ftdiChip(e);
    switch (e.cause) {
    case PortCause::NoSuchPort:
        // Tests the subject where the relay version tests the serial, since a chip can also be
        // requested by bus and device or by vendor and product, as the NotAPort text lists.
        if (e.subject.empty())
            return T::tr("No FTDI chip is connected (FT232R, FT245R, FT-X and the others "
                         "libftdi knows, USB ids 0403:6001, 6010, 6011, 6014, 6015). Connect "
                         "the board, or use --port=- for a virtual port.");
        if (e.present.empty())
            return T::tr("No FTDI chip %1: none is connected.").arg(q(e.subject));
        return T::tr("No FTDI chip %1: connected are %2. Choose one with --port.")
            .arg(q(e.subject), listed(e.present));
    case PortCause::Ambiguous:
        return T::tr("%1 FTDI chips are connected: %2. Choose one with --port, as in --port=%3.")
            .arg(e.present.size())
            .arg(listed(e.present), q(e.present.empty() ? std::string() : e.present.front()));
    case PortCause::PermissionDenied:
        return T::tr("Permission denied on %1, an FTDI chip: install the udev rule %2 "
                     "(the README says how), then plug the board in again.")
            .arg(q(e.subject), QStringLiteral(PUPITRE_USB_RULE));
    case PortCause::Busy:
        return T::tr("%1 is in use by %2: close it and start Pupitre again.")
            .arg(chip, holderOf(e));
    case PortCause::NotAPort:
        return T::tr("%1 is not an FTDI chip: name one by its serial number, or as "
                     "d:BUS/DEV, i:VENDOR:PRODUCT or s:VENDOR:PRODUCT:SERIAL.")
            .arg(q(e.subject));
    case PortCause::Gone:
        return T::tr("%1 has gone away (unplugged): plug it in again and start Pupitre again.")
            .arg(chip);
    case PortCause::NotAnswering:
        return T::tr("%1 does not answer: unplug it, plug it in again and start Pupitre again.")
            .arg(chip);
    case PortCause::WriteFailed:
        // Uses why(), so a reason from the library can appear with EIO; the relay's WriteFailed
        // text gives the errno alone.
        return T::tr("Writing to %1 failed: %2.").arg(ftdiChip(e, true), why(e));
    default:
        return T::tr("Cannot use %1: %2.").arg(ftdiChip(e, true), why(e));
    }
}

} // namespace

// Ask this before calling usbPortMessage, which does not check the kind itself.
bool isUsbPortError(const PortError& error)
{
    return error.kind == PortKind::UsbRelay || error.kind == PortKind::Ftdi;
}

QString usbPortMessage(const PortError& error)
{
    // Every kind other than Ftdi gets the relay module's wording, so a new USB kind needs a branch
    // here as well as a place in isUsbPortError.
    return error.kind == PortKind::Ftdi ? ftdiMessage(error) : relayMessage(error);
}

} // namespace pupitre
