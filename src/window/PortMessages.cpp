// SPDX-License-Identifier: MIT
#include "PortMessages.h"

#include "port/PortError.h"
#include "sequencer/Checked.h"
#include "sequencer/TickTimer.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pupitre {
namespace {

// The context of every sentence here, for translators.
struct PortMessages {
    // Gives this plain struct a static tr() without making it a QObject. The class name in the
    // macro is the translation context, so changing it would leave existing translations unfound.
    Q_DECLARE_TR_FUNCTIONS(PortMessages)
};

// A name as it may appear inside a message: never longer than a line,
// whatever was passed on the command line.
QString shown(const std::string& text, qsizetype longest = 120)
{
    // The text is read as UTF-8 and the limit counts QString's 16-bit units. A name of exactly 120
    // stays whole; one of 121 keeps its first 120 and gains three dots, so the result can be three
    // longer than the limit.
    const QString whole = QString::fromStdString(text);
    return whole.size() <= longest ? whole : whole.left(longest) + QStringLiteral("...");
}

// "0x378"
QString hex(long value)
{
    // Lower-case digits without padding: 888 gives "0x378".
    return QStringLiteral("0x") + QString::number(value, 16);
}

// The system's own words for an errno ("No such file or directory"), in the
// language of the C library's locale.
QString reason(int error)
{
    // The generic category is the one whose values are errno numbers, so the argument must be an
    // errno and not a library's own return code.
    return QString::fromStdString(std::generic_category().message(error));
}

// Lets a caught error be passed whole. The number in its code is looked up as an errno; its
// category and its what() text do not reach the user.
QString reason(const std::system_error& error)
{
    return reason(error.code().value());
}

// A name as the user wrote it or the chip gives it, in quotes, so that a
// space or a comma in it shows: "GPIO17".
QString quoted(const std::string& text, qsizetype longest = 120)
{
    // The quotation marks are part of the translated text, so a translation can use the marks of
    // its own language.
    return PortMessages::tr("\"%1\"").arg(shown(text, longest));
}

// A chip the port layer has found, as "gpiochip0 [pinctrl-bcm2711]".
QString chipShown(const PortError& e)
{
    // Both names go in through one arg() call, which fills the markers in a single pass: a "%2"
    // that happens to stand in the subject is not taken for the label's place.
    return PortMessages::tr("%1 [%2]").arg(shown(e.subject), shown(e.label));
}

// Where the GPIO permission message sends the user: the example rule as installed.
QString gpioRule()
{
    // QStringLiteral builds the string at compile time, so the macro has to expand to a string
    // literal.
    return QStringLiteral(PUPITRE_GPIO_RULE);
}

// A time limit in milliseconds, as seconds ("1", "1.5").
QString seconds(long milliseconds)
{
    // The division is done in double because whole-number division would turn 1500 ms into "1".
    // The default number format drops trailing zeros, and 250 gives "0.25".
    return QString::number(double(milliseconds) / 1000.0);
}

// For a cause a kind of port has no sentence of its own for.
QString anyPortMessage(const PortError& e)
{
    // The parallel, GPIO and virtual functions come here from their default branch, and
    // portMessage() for a kind it does not know. The USB relay and FTDI functions have a default
    // sentence of their own and do not come here.
    switch (e.cause) {
    case PortCause::OtherAddress:
        // `number` is the address the port is bound to and `value` the one that was asked for,
        // both shown in hexadecimal.
        return PortMessages::tr("The port is bound to %1 and cannot also write %2.")
            .arg(hex(e.number), hex(e.value));
    case PortCause::NotAnswering:
        // `number` is the limit the write overran, in milliseconds.
        if (e.kind == PortKind::Virtual)
            return PortMessages::tr("The virtual port's reader has stopped reading: a line "
                                    "written to standard output has not gone out within %1 s.")
                .arg(seconds(e.number));
        // The virtual port has been answered above, so this sentence can speak of a board with a
        // cable and power. The subject names its device.
        return PortMessages::tr("The board on %1 does not answer: a write to it has not returned "
                                "within %2 s. Check the board, its cable and its power, then "
                                "start Pupitre again.")
            .arg(shown(e.subject), seconds(e.number));
    case PortCause::GroupHasNoAccess:
        // Here `number` holds the device's permission bits. They are printed in octal, filled with
        // zeros to four digits, the way chmod writes them: decimal 384 appears as 0600, which
        // gives the group nothing.
        return PortMessages::tr("Permission denied on %1, although you are in the group %2: the "
                                "device belongs to %3 with mode %4, which keeps that group out. "
                                "A udev rule or a change made on this machine set it so; give "
                                "the device back to its group with read and write for it (mode "
                                "0660), or ask the machine's administrator.")
            .arg(shown(e.subject), shown(e.name), shown(e.holder),
                 QStringLiteral("%1").arg(e.number, 4, 8, QLatin1Char('0')));
    default:
        // For a cause without wording of its own, the errno carried by the error supplies the
        // explanation, so it has to be set for the sentence to say anything useful.
        return PortMessages::tr("The port %1 cannot be used: %2.").arg(shown(e.subject), reason(e));
    }
}

// Words the causes a parallel port can meet. `subject` is the device as a path or name; `number`,
// where a sentence uses it, is the port's I/O address, negative when there is none.
QString parallelMessage(const PortError& e)
{
    const QString port = shown(e.subject);
    switch (e.cause) {
    case PortCause::HeldExclusively: {
        // `present` holds the devices the kernel lists on this port. They are shown so that the
        // user can tell which program to look for.
        QStringList devices;
        for (const std::string& device : e.present)
            devices << shown(device);
        return PortMessages::tr("The parallel port %1 is held exclusively by another program (the "
                                "kernel lists %2 on it): while that program keeps the port open, "
                                "no other may use it. Close that program and start Pupitre again.")
            .arg(port, devices.join(QStringLiteral(", ")));
    }
    case PortCause::NoDriver:
        // This sentence shows the address without testing its sign, so whoever raises NoDriver
        // must have set `number`.
        return PortMessages::tr("No parallel port at %1: no parallel-port driver is loaded. Load "
                                "it with 'sudo modprobe parport_pc ppdev', or use --port=- for a "
                                "virtual port.")
            .arg(hex(e.number));
    case PortCause::NoSuchPort: {
        // A negative number means the port was chosen by its device and there is no address to
        // print. This test has to come first, because both sentences after it begin with the
        // address.
        if (e.number < 0)
            return PortMessages::tr("No such device: %1. Name an existing port device such as "
                                    "/dev/parport0, or use --port=- for a virtual port.")
                .arg(port);
        // An empty list calls for other advice than a wrong address: there is no port to choose
        // instead, so the user is sent to the BIOS settings.
        if (e.found.empty())
            return PortMessages::tr("No parallel port at %1: the kernel lists no parallel port. "
                                    "Check that the port is enabled in the BIOS, or use --port=- "
                                    "for a virtual port.")
                .arg(hex(e.number));
        QStringList listed;
        // The second argument of tr() is a note for translators and is not displayed. An entry
        // reads "parport0 at 0x378".
        for (const auto& found : e.found)
            listed << PortMessages::tr("%1 at %2", "one port of the kernel's list: name, address")
                          .arg(shown(found.name), hex(found.number));
        return PortMessages::tr("No parallel port at %1: the kernel lists %2. Drive one of them "
                                "with --port=/dev/parportN, or use --port=- for a virtual port.")
            .arg(hex(e.number), listed.join(QStringLiteral(", ")));
    }
    case PortCause::NoDeviceNode:
        // Three fields name one port here: `number` its address, `name` what the kernel calls it,
        // and `subject` the device path that does not exist.
        return PortMessages::tr("The parallel port at %1 (%2) has no device %3: load the ppdev "
                                "module with 'sudo modprobe ppdev'.")
            .arg(hex(e.number), shown(e.name), port);
    case PortCause::NotAPort:
        return PortMessages::tr("%1 is not a parallel port: name a ppdev device such as "
                                "/dev/parport0, or use --port=- for a virtual port.")
            .arg(port);
    case PortCause::IsAFolder:
        return PortMessages::tr("%1 is a folder, not a parallel port device.").arg(port);
    case PortCause::NameTooLong:
        return PortMessages::tr("The port name is too long to be a device: %1.").arg(port);
    case PortCause::PermissionDenied:
        return PortMessages::tr("Permission denied on %1: join the 'lp' group (sudo adduser $USER "
                                "lp, then log in again) and load the ppdev module (sudo modprobe "
                                "ppdev).")
            .arg(port);
    case PortCause::NoHardware:
        return PortMessages::tr("The parallel port %1 is not there (its hardware or driver has "
                                "gone away).")
            .arg(port);
    case PortCause::Busy:
        return PortMessages::tr("The parallel port %1 is in use by another program: close that "
                                "program and start Pupitre again.")
            .arg(port);
    case PortCause::LinesRefused:
        // The port was reached but would not switch its lines to output; the errno tells the
        // cause, which the sentence alone cannot.
        return PortMessages::tr("Cannot set the parallel port %1 to output: %2.")
            .arg(port, reason(e));
    case PortCause::Gone:
        return PortMessages::tr("The parallel port %1 has gone away: the kernel removed its "
                                "device (an adapter unplugged, or its driver unbound). Reconnect "
                                "the port and start Pupitre again.")
            .arg(port);
    case PortCause::WriteFailed:
        return PortMessages::tr("Writing to the parallel port %1 failed: %2.").arg(port, reason(e));
    case PortCause::Failed:
        return PortMessages::tr("Cannot open the parallel port %1: %2.").arg(port, reason(e));
    default:
        // OtherAddress, NotAnswering and GroupHasNoAccess take this way to their sentences.
        return anyPortMessage(e);
    }
}

// Words the causes a GPIO port can meet. The causes from MalformedChoice to BadQuote are faults in
// the --port text, so they quote what was written and describe no chip. The later ones concern a
// chip, and where its label is known they show it through chipShown(). `limit` changes meaning
// with the cause: the most lines allowed, the lines a chip has, or the lines --port names.
QString gpioMessage(const PortError& e)
{
    // How many line names a message lists before it stops: a big SoC has hundreds.
    constexpr qsizetype kNamesShown = 40;
    // What the user wrote after "gpio:", shown shorter: it sits inside a usage line.
    constexpr qsizetype kWritten = 60;
    // Shared by three of the sentences about --port, so that they show the same correct form.
    const QString example = QStringLiteral("gpio:gpiochip0:17,27,22");
    const QString path = shown(e.subject);
    // Turns a count into the last number when counting from 0: 54 lines give 53. A count of zero
    // or less gives 0, so that no message speaks of offsets "0 to -1".
    const auto lastOffset = [&e] {
        return e.limit <= 0 ? 0 : e.limit - 1;
    };

    switch (e.cause) {
    case PortCause::MalformedChoice:
        return PortMessages::tr("--port=gpio: needs a chip and its lines, as in --port=%1")
            .arg(example);
    case PortCause::MissingLine:
        // Takes the subject again instead of `path`, which may be 120 characters long; inside this
        // usage line it is cut at 60.
        return PortMessages::tr("--port=gpio: a line is missing in '%1': give offsets or line "
                                "names separated by commas, as in --port=%2")
            .arg(shown(e.subject, kWritten), example);
    case PortCause::TooManyLines:
        return PortMessages::tr("--port=gpio: at most %1 lines, one for each bit of the byte")
            .arg(e.limit);
    case PortCause::NumberTooLarge:
        // The offending digits come from `name`, as text, and not from `number`, since they stand
        // for a value too large to be an offset.
        return PortMessages::tr("--port=gpio: %1 is too large to be a line's offset")
            .arg(shown(e.name, kWritten));
    case PortCause::NamedTwice:
        return PortMessages::tr("--port=gpio: line %1 is named twice: give each lamp a line of "
                                "its own")
            .arg(quoted(e.name, kWritten));
    case PortCause::UnknownSuffix:
        return PortMessages::tr("--port=gpio: unknown suffix '%1': the only one is "
                                "':active-low', written just so, at the end")
            .arg(shown(e.name, kWritten));
    case PortCause::SuffixTwice:
        return PortMessages::tr("--port=gpio: '%1' is given twice: write it once, at the end")
            .arg(shown(e.name, kWritten));
    case PortCause::SpaceAround:
        return PortMessages::tr("--port=gpio: the line %1 begins or ends with a space: write the "
                                "lines without spaces around them, as in --port=%2")
            .arg(quoted(e.name, kWritten), example);
    case PortCause::BadQuote:
        // Uses shown() and not quoted(): added marks would display a closing quote that the user
        // did not write, in the very sentence that asks for one.
        return PortMessages::tr("--port=gpio: the quoted name %1 must end with a double quote, "
                                "followed by a comma or the end of the lines")
            .arg(shown(e.name, kWritten));

    case PortCause::NoSuchPort: {
        // With no chip at all there is nothing to list and no example to build, so this case is
        // answered before the rest.
        if (e.found.empty())
            return PortMessages::tr("No GPIO chip %1: this machine has no GPIO chip. Connect the "
                                    "board or USB bridge and load its driver, or use --port=- "
                                    "for a virtual port.")
                .arg(quoted(e.subject));
        QStringList chips;
        // Remembers whether some chip was refused for lack of rights. The hint about permissions
        // is then added once at the end, however many chips were refused.
        bool denied = false;
        for (const auto& chip : e.found) {
            // An error of 0 means the chip could be read and its label and line count are valid,
            // as in "gpiochip0 [pinctrl-bcm2711] (54 lines)". Otherwise the name and the errno are
            // shown.
            if (chip.error == 0)
                chips << PortMessages::tr("%1 [%2] (%3 lines)")
                             .arg(shown(chip.name), shown(chip.label))
                             .arg(chip.number);
            else
                chips << PortMessages::tr("%1 (unreadable: %2)")
                             .arg(shown(chip.name), reason(chip.error));
            // Both errno values count as a refusal. Other errors, such as a chip that has
            // vanished, do not bring up the permission hint.
            denied = denied || chip.error == EACCES || chip.error == EPERM;
        }
        // The example is the first chip that could be read, with lines it has.
        const auto readable = std::find_if(e.found.begin(), e.found.end(),
                                           [](const auto& chip) { return chip.error == 0; });
        // These stand if no chip could be read: the example then says "gpio:LABEL:0,1,2", with
        // LABEL as a word for the user to replace.
        QString label = QStringLiteral("LABEL");
        QStringList offsets{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
        if (readable != e.found.end()) {
            label = shown(readable->label);
            // Drops offsets the chip does not have: with 2 lines the list shrinks from 0,1,2 to
            // 0,1, and with 54 it stays whole. The lower bound of 1 keeps offset 0 for a chip that
            // reports no lines, so the example does not end in a bare colon. It is written 1L
            // because std::max needs both arguments of one type.
            while (offsets.size() > std::max(1L, readable->number))
                offsets.removeLast();
        }
        // All four texts go in through a single arg() call, so a percent sign in a chip's label
        // cannot be mistaken for a later marker.
        QString message =
            PortMessages::tr("No GPIO chip %1: this machine has %2. Name one of them by its "
                             "label, which stays the same when the kernel numbers the chips "
                             "anew, as in --port=gpio:%3:%4.")
                .arg(quoted(e.subject), chips.join(QStringLiteral(", ")), label,
                     offsets.join(QLatin1Char(',')));
        // The hint is a sentence of its own for translators. The space that joins it is added
        // outside tr(), where a translation cannot lose it.
        if (denied)
            message += QLatin1Char(' ') +
                       PortMessages::tr("The chip may be one of those this user may not read: "
                                        "see PERMISSIONS in 'man pupitre'.");
        return message;
    }
    case PortCause::Ambiguous: {
        // Three situations share this cause. Without a name, the chip's label is ambiguous; with a
        // name and `number` not negative, digits fit both an offset and a line's name; with a name
        // and a negative number, several lines of one chip have that name.
        if (e.name.empty()) {
            // A label that more than one chip has.
            QStringList chips;
            for (const auto& name : e.present)
                chips << shown(name);
            // The first chip serves as the example. Its marker %3 stands twice in the sentence,
            // and arg() fills both places.
            const QString first = chips.isEmpty() ? QStringLiteral("gpiochip0") : chips.front();
            return PortMessages::tr("More than one GPIO chip has the label %1: %2. Name the one "
                                    "you mean by its name or path instead, as %3 or /dev/%3.")
                .arg(quoted(e.subject), chips.join(QStringLiteral(", ")), first);
        }
        // `numbers` holds the offsets of the lines that have this name. The sentence for digits
        // needs just the first; the last one lists them all.
        QStringList offsets;
        for (const long offset : e.numbers)
            offsets << QString::number(offset);
        // 0 is a valid offset, so the test must include it; a negative number marks a name that is
        // not also an offset.
        if (e.number >= 0) {
            // Digits, which are an offset, and the name of another line too.
            const long other = e.numbers.empty() ? -1 : e.numbers.front();
            return PortMessages::tr("%1 on the GPIO chip %2 is offset %3 and also the name of "
                                    "line %4: in --port, write the name in double quotes (%5) "
                                    "for line %4, or %6 for offset %3.")
                .arg(quoted(e.name, kWritten), chipShown(e))
                .arg(e.number)
                .arg(other)
                .arg(QLatin1Char('"') + shown(e.name, kWritten) + QLatin1Char('"'),
                     QLatin1Char('0') + QString::number(e.number));
        }
        // The count is the size of the same list that is printed, so the two agree: offsets 4 and
        // 9 give "2 lines".
        return PortMessages::tr("The GPIO chip %1 has %2 lines named %3, offsets %4: give the "
                                "offset of the one you mean.")
            .arg(chipShown(e))
            .arg(e.numbers.size())
            .arg(quoted(e.name, kWritten), offsets.join(QStringLiteral(", ")));
    }
    case PortCause::PermissionDenied:
        return PortMessages::tr("Permission denied on %1: the GPIO chips belong to root unless a "
                                "group may use them. Join that group (gpio on Raspberry Pi OS: "
                                "sudo adduser $USER gpio, then log in again); on Debian, first "
                                "install the udev rule %2 as 'man pupitre' explains.")
            .arg(path, gpioRule());
    case PortCause::NotAPort:
    case PortCause::IsAFolder: {
        // The two causes differ in their first words and share the remedy. `what` keeps its own %1
        // until the path is put in below, and the finished clause then goes into the longer
        // sentence.
        const QString what = e.cause == PortCause::IsAFolder
                                 ? PortMessages::tr("%1 is a folder, not a GPIO chip")
                                 : PortMessages::tr("%1 is not a GPIO chip");
        return PortMessages::tr("%1: name a GPIO chip by its path (/dev/gpiochip0), its name "
                                "(gpiochip0) or its label (gpiodetect lists them), or use "
                                "--port=- for a virtual port.")
            .arg(what.arg(path));
    }
    case PortCause::NameTooLong:
        return PortMessages::tr("The GPIO chip's name is too long to be a device: %1.").arg(path);
    case PortCause::NoHardware:
        return PortMessages::tr("The GPIO chip %1 is not there (its hardware or driver has gone "
                                "away).")
            .arg(path);
    case PortCause::Failed:
        return PortMessages::tr("Cannot open the GPIO chip %1: %2.").arg(path, reason(e));

    case PortCause::LineUnreadable:
        return PortMessages::tr("Cannot read line %1 of the GPIO chip %2: %3.")
            .arg(e.number)
            .arg(chipShown(e), reason(e));
    case PortCause::NoSuchLine: {
        // An empty name means the line was asked for by offset. For a chip of 54 lines the message
        // ends with "offsets 0 to 53".
        if (e.name.empty())
            return PortMessages::tr("The GPIO chip %1 has no line %2: it has %3 lines, offsets 0 "
                                    "to %4.")
                .arg(chipShown(e))
                .arg(e.number)
                .arg(e.limit)
                .arg(lastOffset());
        // Tells a chip whose lines have no names from one that lacks just this name: here another
        // name would not help, so offsets are advised.
        if (e.present.empty())
            return PortMessages::tr("The GPIO chip %1 has no line named %2: none of its %3 lines "
                                    "has a name, so give offsets from 0 to %4.")
                .arg(chipShown(e), quoted(e.name))
                .arg(e.limit)
                .arg(lastOffset());
        QStringList named;
        for (const auto& name : e.present) {
            // Tested before adding, so the list stops at exactly 40 names.
            if (named.size() == kNamesShown)
                break;
            named << quoted(name);
        }
        // The dots appear from the 41st name on; a chip with exactly 40 named lines is shown in
        // full without them. The cast makes both sides of the comparison signed.
        const QString more =
            qsizetype(e.present.size()) > kNamesShown ? QStringLiteral(", ...") : QString();
        return PortMessages::tr("The GPIO chip %1 has no line named %2: it has %3 lines, named "
                                "%4%5 (or give offsets from 0 to %6).")
            .arg(chipShown(e), quoted(e.name))
            .arg(e.limit)
            .arg(named.join(QStringLiteral(", ")), more)
            .arg(lastOffset());
    }
    case PortCause::LineTwice:
        // NamedTwice reports the text as written, before a chip comes into it; this cause has a
        // chip and reports the offset that came up twice.
        return PortMessages::tr("Line %1 of the GPIO chip %2 is given twice in --port: give each "
                                "lamp a line of its own.")
            .arg(e.number)
            .arg(chipShown(e));
    case PortCause::TooFewLines:
        // `number` is a bit, counted from 0, and `limit` is how many lines --port names. With
        // three lines and the byte 0x8, bit 3 is set but the lines cover bits 0 to 2.
        return PortMessages::tr("The lamps' byte %1 sets bit %2, but --port names %3 GPIO lines "
                                "(bits 0 to %4): name one line for each lamp.")
            .arg(hex(e.value))
            .arg(e.number)
            .arg(e.limit)
            .arg(lastOffset());
    case PortCause::LinesRefused: {
        // Joined with commas and no spaces, the form in which --port takes offsets, so the user
        // can compare the two directly.
        QStringList lines;
        for (const long offset : e.numbers)
            lines << QString::number(offset);
        return PortMessages::tr("The GPIO chip %1 would not give lines %2 as outputs: %3.")
            .arg(chipShown(e), lines.join(QStringLiteral(",")), reason(e));
    }
    case PortCause::Busy: {
        // A negative number means it is not known which line is taken, so the sentence speaks of
        // the chip's lines as a whole and names no holder.
        if (e.number < 0)
            return PortMessages::tr("The lines of the GPIO chip %1 are in use by another "
                                    "program: close it and start Pupitre again.")
                .arg(chipShown(e));
        // The kernel shows a holder that gave no name as "?": a hog, mostly.
        const QString holder = e.holder.empty() ? PortMessages::tr("another program or a driver")
                               : e.holder == "?"
                                   ? PortMessages::tr("a holder without a name (most often the "
                                                      "kernel, for a hog)")
                                   : quoted(e.holder);
        const QString which =
            e.name.empty() ? PortMessages::tr("Line %1").arg(e.number)
                           : PortMessages::tr("Line %1 (%2)").arg(e.number).arg(shown(e.name));
        return PortMessages::tr("%1 of the GPIO chip %2 is in use by %3: close the program that "
                                "holds it, or free the line, and start Pupitre again.")
            .arg(which, chipShown(e), holder);
    }
    case PortCause::Gone:
        return PortMessages::tr("The GPIO chip %1 has gone away (a USB bridge unplugged, or its "
                                "driver unbound): connect it again and start Pupitre again.")
            .arg(chipShown(e));
    case PortCause::WriteFailed:
        return PortMessages::tr("Setting the GPIO lines of the chip %1 failed: %2.")
            .arg(chipShown(e), reason(e));
    default:
        // OtherAddress, NotAnswering and GroupHasNoAccess are worded there for GPIO chips as well.
        return anyPortMessage(e);
    }
}

// The virtual port is standard output, so these sentences name that and not the error's subject.
// NotAnswering has no case here: anyPortMessage() has a sentence for it that is meant for the
// virtual port.
QString virtualMessage(const PortError& e)
{
    switch (e.cause) {
    case PortCause::ReaderGone:
        return PortMessages::tr("The virtual port's reader has gone away: standard output is a "
                                "closed pipe.");
    case PortCause::OutputFull:
        return PortMessages::tr("The virtual port's output is full: no space left on the device "
                                "behind standard output.");
    case PortCause::OutputClosed:
        return PortMessages::tr("The virtual port has no output: standard output is closed.");
    case PortCause::WriteFailed:
        return PortMessages::tr("Writing the virtual port to standard output failed: %1.")
            .arg(reason(e));
    default:
        return anyPortMessage(e);
    }
}

// USB boards

QString listed(const std::vector<std::string>& present)
{
    // Long names are cut one by one, but the number of entries is not limited. An empty list gives
    // an empty string, which is why the NoSuchPort cases test for that before they build a
    // sentence around it.
    QStringList ports;
    for (const auto& port : present)
        ports << shown(port);
    return ports.join(QStringLiteral(", "));
}

// What went wrong below us, as the system or the library said it.
QString why(const PortError& error)
{
    // EIO says little more than "Input/output error", so the text in `reason` replaces it when
    // there is one. With any other errno the system's words are used, even if `reason` is filled:
    // ENODEV reads "No such device".
    return error.reason.empty() || error.code().value() != EIO ? reason(error)
                                                               : shown(error.reason);
}

// Says as much about the holder as is known: nothing, its name, or its name and process number.
// The result fits after "in use by", so it begins in lower case.
QString holderOf(const PortError& error)
{
    if (error.holder.empty())
        return PortMessages::tr("another program");
    // A negative process number means it is unknown. With 412 the result ends in "process 412".
    if (error.holderPid < 0)
        return PortMessages::tr("another program (\"%1\")").arg(shown(error.holder));
    return PortMessages::tr("another program (\"%1\", process %2)")
        .arg(shown(error.holder))
        .arg(error.holderPid);
}

// The board as the subject of a sentence, and inside one.
QString relayModule(const PortError& error, bool inside = false)
{
    // Without a serial number the board is named by its place alone; with one, the serial comes
    // first and the place follows in parentheses. `inside` chooses between whole phrases, not just
    // a capital letter, because a translation may need other words in the middle of a sentence.
    if (error.serial.empty())
        return (inside ? PortMessages::tr("the USB relay module at %1")
                       : PortMessages::tr("The USB relay module at %1"))
            .arg(shown(error.subject));
    return (inside ? PortMessages::tr("the USB relay module %1 (%2)")
                   : PortMessages::tr("The USB relay module %1 (%2)"))
        .arg(shown(error.serial), shown(error.subject));
}

// Follows the same rules as relayModule(), with the wording for an FTDI chip.
QString ftdiChip(const PortError& error, bool inside = false)
{
    if (error.serial.empty())
        return (inside ? PortMessages::tr("the FTDI chip at %1")
                       : PortMessages::tr("The FTDI chip at %1"))
            .arg(shown(error.subject));
    return (inside ? PortMessages::tr("the FTDI chip %1 (%2)")
                   : PortMessages::tr("The FTDI chip %1 (%2)"))
        .arg(shown(error.serial), shown(error.subject));
}

QString relayMessage(const PortError& e)
{
    // The form that opens a sentence. WriteFailed and the default case ask for the other form,
    // since the name stands in the middle there.
    const QString module = relayModule(e);
    switch (e.cause) {
    case PortCause::NoSuchPort:
        // For this cause `serial` is what the user asked for. If it is empty, no particular module
        // was wanted, so the failure means that none was found.
        if (e.serial.empty())
            return PortMessages::tr(
                "No USB relay module is connected (USBRelay1 to USBRelay8, USB id "
                "16c0:05df). Connect it, or use --port=- for a virtual port.");
        if (e.present.empty())
            return PortMessages::tr("No USB relay module with serial %1: none is connected.")
                .arg(shown(e.serial));
        return PortMessages::tr(
                   "No USB relay module with serial %1: connected are %2. Choose one with "
                   "--port.")
            .arg(shown(e.serial), listed(e.present));
    case PortCause::Ambiguous:
        // The first module found serves as the example. The test for an empty list is needed
        // because calling front() on an empty vector is undefined.
        return PortMessages::tr(
                   "%1 USB relay modules are connected: %2. Choose one with --port, as in "
                   "--port=%3.")
            .arg(e.present.size())
            .arg(listed(e.present), shown(e.present.empty() ? std::string() : e.present.front()));
    case PortCause::PermissionDenied:
        return PortMessages::tr(
                   "Permission denied on %1, a USB relay module: install the udev rule %2 "
                   "(as 'man pupitre' explains), then plug the module in again.")
            .arg(shown(e.subject), QStringLiteral(PUPITRE_USB_RULE));
    case PortCause::Busy:
        return PortMessages::tr(
                   "%1 is in use by %2, most likely another Pupitre: close it and start "
                   "Pupitre again. Other programs, such as usbrelay, are not kept out.")
            .arg(module, holderOf(e));
    case PortCause::TooFewRelays:
        // `limit` is how many relays the module has and `number` how many the lamps need: 2 and 3
        // give "has 2 relays, but the lamps need 3". In TooFewLines below, `number` is a bit
        // instead.
        return PortMessages::tr(
                   "%1 has %2 relays, but the lamps need %3: use a module with at least %3 "
                   "relays (USBRelay4 or USBRelay8).")
            .arg(module)
            .arg(e.limit)
            .arg(e.number);
    case PortCause::NoSuchLine:
        // Relays are numbered from 1, unlike GPIO offsets, so the count is also the last number: a
        // module with 4 relays has 1 to 4.
        return PortMessages::tr("%1 has no relay %2: it has %3 relays, numbered 1 to %3.")
            .arg(module)
            .arg(e.number)
            .arg(e.limit);
    case PortCause::TooFewLines:
        // `limit` is the number of relays named in --port here, not the number on the module. Bits
        // count from 0, so three named relays cover bits 0 to 2 and a set bit 3 brings this
        // message.
        return PortMessages::tr(
                   "The lamps' byte sets bit %1, but --port names %2 relays: name one relay "
                   "for each lamp.")
            .arg(e.number)
            .arg(e.limit);
    case PortCause::NotAPort:
        // Uses the bare subject, because `module` would call the device a USB relay module in the
        // same sentence that denies it.
        return PortMessages::tr("%1 is not a USB relay module.").arg(shown(e.subject));
    case PortCause::NoDeviceNode:
        return PortMessages::tr("%1 has no device node: its hidraw device is missing.").arg(module);
    case PortCause::Gone:
        return PortMessages::tr(
                   "%1 has gone away (unplugged): plug it in again and start Pupitre again.")
            .arg(module);
    case PortCause::NotAnswering:
        return PortMessages::tr(
                   "%1 does not answer: unplug it, plug it in again and start Pupitre again.")
            .arg(module);
    case PortCause::WriteFailed:
        return PortMessages::tr("Switching a relay of %1 failed: %2.")
            .arg(relayModule(e, true), reason(e));
    default:
        // Takes the remaining causes, with why() so that a library's own explanation can appear in
        // place of a plain EIO.
        return PortMessages::tr("Cannot use %1: %2.").arg(relayModule(e, true), why(e));
    }
}

QString ftdiMessage(const PortError& e)
{
    const QString chip = ftdiChip(e);
    switch (e.cause) {
    case PortCause::NoSuchPort:
        // Here the user's choice is in `subject`, not in `serial` as for relay modules. An empty
        // one means that any chip would have done and none was found.
        if (e.subject.empty())
            return PortMessages::tr(
                "No FTDI chip is connected (FT232R, FT245R, FT-X and the others "
                "libftdi knows, USB ids 0403:6001, 6010, 6011, 6014, 6015). Connect "
                "the board, or use --port=- for a virtual port.");
        if (e.present.empty())
            return PortMessages::tr("No FTDI chip %1: none is connected.").arg(shown(e.subject));
        return PortMessages::tr("No FTDI chip %1: connected are %2. Choose one with --port.")
            .arg(shown(e.subject), listed(e.present));
    case PortCause::Ambiguous:
        // As for relay modules, the first entry is offered as the example, and an empty list gives
        // an empty example instead of a call to front().
        return PortMessages::tr(
                   "%1 FTDI chips are connected: %2. Choose one with --port, as in --port=%3.")
            .arg(e.present.size())
            .arg(listed(e.present), shown(e.present.empty() ? std::string() : e.present.front()));
    case PortCause::PermissionDenied:
        return PortMessages::tr("Permission denied on %1, an FTDI chip: install the udev rule %2 "
                                "(as 'man pupitre' explains), then plug the board in again.")
            .arg(shown(e.subject), QStringLiteral(PUPITRE_USB_RULE));
    case PortCause::Busy:
        return PortMessages::tr("%1 is in use by %2: close it and start Pupitre again.")
            .arg(chip, holderOf(e));
    case PortCause::NotAPort:
        // Shows the subject alone, since `chip` would begin with "The FTDI chip" and contradict
        // the sentence.
        return PortMessages::tr("%1 is not an FTDI chip: name one by its serial number, or as "
                                "d:BUS/DEV, i:VENDOR:PRODUCT or s:VENDOR:PRODUCT:SERIAL.")
            .arg(shown(e.subject));
    case PortCause::Gone:
        return PortMessages::tr(
                   "%1 has gone away (unplugged): plug it in again and start Pupitre again.")
            .arg(chip);
    case PortCause::NotAnswering:
        return PortMessages::tr(
                   "%1 does not answer: unplug it, plug it in again and start Pupitre again.")
            .arg(chip);
    case PortCause::WriteFailed:
        // Uses why(), where the relay's WriteFailed uses reason(): text in `reason` that came with
        // an EIO is shown here.
        return PortMessages::tr("Writing to %1 failed: %2.").arg(ftdiChip(e, true), why(e));
    default:
        return PortMessages::tr("Cannot use %1: %2.").arg(ftdiChip(e, true), why(e));
    }
}

} // namespace

// Chooses the wording by the kind of port; the function for that kind then chooses by cause.
QString portMessage(const PortError& error)
{
    // Without a default label, a compiler that checks switches over enumerations can warn when a
    // new kind has no case here.
    switch (error.kind) {
    case PortKind::Parallel:
        return parallelMessage(error);
    case PortKind::Gpio:
        return gpioMessage(error);
    case PortKind::Virtual:
        return virtualMessage(error);
    case PortKind::UsbRelay:
        return relayMessage(error);
    case PortKind::Ftdi:
        return ftdiMessage(error);
    }
    // Reached when the kind matches no case above, so the function returns a message for such a
    // value too.
    return anyPortMessage(error);
}

// The step that failed chooses the sentence, and the errno completes it.
QString timerMessage(const TimerError& error)
{
    // Arm leaves the switch for the return below it, which also ends the function properly for a
    // value outside the enumeration.
    switch (error.step) {
    case TimerError::Step::Create:
        return PortMessages::tr("Cannot create the step timer: %1.").arg(reason(error));
    case TimerError::Step::Arm:
        break;
    }
    return PortMessages::tr("Cannot arm the step timer: %1.").arg(reason(error));
}

// Finds the real type behind the base class, so handlers must catch by reference and pass that on:
// a copy made as std::exception would lose the type and end at the last line.
QString errorMessage(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for another type instead of throwing, so the
    // tests can follow one another. The types known here come before the general what() text,
    // which is not translated.
    if (const auto* port = dynamic_cast<const PortError*>(&error))
        return portMessage(*port);
    if (const auto* timer = dynamic_cast<const TimerError*>(&error))
        return timerMessage(*timer);
    if (dynamic_cast<const checked::Overflow*>(&error))
        return PortMessages::tr("Arithmetic overflow");
    // `size` is a count, so the last valid index is one less: index 8 in a table of 8 reads "Table
    // index 8 out of range 0-7".
    if (const auto* range = dynamic_cast<const checked::OutOfRange*>(&error))
        return PortMessages::tr("Table index %1 out of range 0-%2")
            .arg(range->index)
            .arg(qulonglong(range->size) - 1);
    // `text` is what stood in place of the colour number; shown() keeps a long one from filling
    // the message.
    if (const auto* mismatch = dynamic_cast<const checked::TypeMismatch*>(&error))
        return PortMessages::tr("Type mismatch: lamp colour \"%1\" is not a number")
            .arg(shown(mismatch->text));
    // Not one of ours (out of memory, say): the library's own words.
    return QString::fromLocal8Bit(error.what());
}

QString unknownErrorMessage()
{
    // For a handler that catches everything: there is no exception object to ask, so no cause can
    // be given.
    return PortMessages::tr("Unknown error");
}

QString outputFailedMessage(int error)
{
    // Takes the errno as a plain number. The caller has to save it right after the failed write,
    // because later library calls may change errno.
    return PortMessages::tr("Writing to standard output failed: %1.").arg(reason(error));
}

} // namespace pupitre
