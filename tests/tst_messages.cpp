// SPDX-License-Identifier: MIT
// The words of every failure, in English and in Spanish: one table for every
// sentence the user reads about a port, the step clock or an internal fault.
// The other suites check which cause a failure has; this one what it says.

#include "port/PortError.h"
#include "sequencer/Checked.h"
#include "sequencer/TickTimer.h"
#include "window/PortMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

using namespace pupitre;

namespace {

// One table has to carry several exception types, so a row holds a shared pointer to the common
// base. Copying a Fault then copies the pointer and never slices the exception, and the
// dynamic_cast in expected() still finds the real type. A default-made Fault holds null, so each
// row must fill it before a test dereferences it.
struct Fault {
    std::shared_ptr<const std::exception> error;
};

using Details = std::function<void(PortError&)>;

// Details of one field alone.
Details found(std::vector<PortError::Found> entries)
{
    // The lists are captured by value because the returned function runs after this one has
    // returned and its parameter is gone. Running it replaces the whole list rather than adding to
    // it.
    return [entries](PortError& e) {
        e.found = entries;
    };
}

// Names of things that are there, for sentences that list them: chips sharing a label, connected
// modules, named lines. They keep the order given here, and some sentences take the first one as
// their example.
Details present(std::vector<std::string> names)
{
    return [names](PortError& e) {
        e.present = names;
    };
}

// Line offsets for sentences that quote several. The order is kept, not sorted: 17, 27, 22 must
// come out as "17,27,22", the order in which the lines were asked for.
Details numbers(std::vector<long> values)
{
    return [values](PortError& e) {
        e.numbers = values;
    };
}

// The root of the helpers below: each fixes the kind and passes the rest on. The constructor takes
// what every port error has, and the optional function then fills in the fields that only some
// sentences use.
Fault port(PortKind kind, PortCause cause, int error, std::string subject, const Details& more = {})
{
    // Made as a non-const PortError so that the details can still be written. It becomes const
    // only when it is put in the Fault, after which no test can change it.
    auto made = std::make_shared<PortError>(kind, cause, error, std::move(subject));
    // An empty std::function tests false, and calling it would throw std::bad_function_call. Rows
    // without details rely on this check.
    if (more)
        more(*made);
    return {made};
}

// The kind matters as much as the cause: NotAPort on a parallel port asks for a ppdev device,
// while the same cause on GPIO asks for a chip.
Fault parallel(PortCause cause, int error, std::string subject, const Details& more = {})
{
    return port(PortKind::Parallel, cause, error, std::move(subject), more);
}

// The subject here is whatever the sentence quotes: a part of the --port text such as "17,,22" for
// errors in how it is written, a chip's name or label while looking for it, or a device path once
// it is being opened.
Fault gpio(PortCause cause, int error, std::string subject, const Details& more = {})
{
    return port(PortKind::Gpio, cause, error, std::move(subject), more);
}

// An error about the chip the port found: gpiochip0 [pinctrl-bcm2711].
Fault chip(PortCause cause, int error, const Details& more = {})
{
    // Capturing the details by reference is enough here, because port() calls this lambda before
    // it returns and does not keep it. The label is set before the caller's details run, so those
    // could still replace it.
    return gpio(cause, error, "gpiochip0", [&more](PortError& e) {
        e.label = "pinctrl-bcm2711";
        if (more)
            more(e);
    });
}

// The subject is the module's hidraw node, or empty when no module was found or chosen. The serial
// is not part of it: board() adds that.
Fault relay(PortCause cause, int error, std::string subject, const Details& more = {})
{
    return port(PortKind::UsbRelay, cause, error, std::move(subject), more);
}

// The subject is the USB device node for a chip that was found, or the chip as the user named it
// when it was not. It is empty when none was named.
Fault ftdi(PortCause cause, int error, std::string subject, const Details& more = {})
{
    return port(PortKind::Ftdi, cause, error, std::move(subject), more);
}

// A board found and named, as most USB errors are: its serial and its node.
Details board(std::string serial, const Details& more = {})
{
    // Both captures are copies, unlike the reference in chip(), because this function is returned
    // and runs later, inside port(). Taking further details lets the helpers nest: board("PUPI1",
    // heldBy("pupitre", 4242)) sets the serial first and then the holder and its process.
    return [serial = std::move(serial), more](PortError& e) {
        e.serial = serial;
        if (more)
            more(e);
    };
}

// A pid of -1 stands for a holder whose process is not known. The sentence then gives the name
// alone, ("brltty"), where a real pid gives ("pupitre", process 4242).
Details heldBy(std::string holder, pid_t pid)
{
    return [holder = std::move(holder), pid](PortError& e) {
        e.holder = holder;
        e.holderPid = pid;
    };
}

// The subject "fd 1" appears in none of the sentences expected for these rows: they speak of
// standard output instead.
Fault virtualPort(PortCause cause, int error)
{
    return port(PortKind::Virtual, cause, error, "fd 1");
}

// The row's words with the system's own for its errno in place of %E (the C
// library's, in whatever language it speaks here), those for EACCES in place
// of %A, and the installed udev rules in place of %R (GPIO) and %U (USB).
QString expected(QString text, const std::exception& error)
{
    // Only a std::system_error carries a code to put into words. For other exceptions the cast
    // gives null and %E would stay in the text, so the rows for overflow, index and type errors
    // must not use it.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        text.replace("%E", QString::fromStdString(system->code().message()));
    // %A is separate from %E because one message can hold two errnos: in the row with other chips
    // the error itself is ENOENT, while the chip that could not be read has an EACCES of its own.
    text.replace("%A", QString::fromStdString(std::generic_category().message(EACCES)));
    // The paths of the rules come from macros, so the rows need not spell out where the rules are
    // installed.
    text.replace("%U", PUPITRE_USB_RULE);
    return text.replace("%R", PUPITRE_GPIO_RULE);
}

// The entries of a manual page's DIAGNOSTICS, as patterns a message must
// begin with: "..." stands for anything, and a word with a digit in it (a
// path, an address, a count) for any word.
QList<QRegularExpression> manualEntries(const QString& page, const QString& section)
{
    // A page that cannot be opened gives an empty list, not an error. The caller has to check the
    // size, or a missing page would show up only as messages that match nothing.
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The page is decoded as UTF-8 because the Spanish one has accents both in its section heading
    // and in its messages.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QList<QRegularExpression> entries;
    bool inSection = false;
    // The line before the current one, needed because .B alone is not enough to know an entry:
    // bold text in the middle of a paragraph uses it too. Only a .B right after .TP or .TQ is the
    // tag of an entry.
    QString previous;
    for (const QString& line : lines) {
        // Every heading sets the flag anew, so the wanted section ends at the next .SH. The
        // comparison is exact: ".SH DIAGNOSTICS" leaves "DIAGNOSTICS" after the first four
        // characters, while a heading written in quotes would not match.
        if (line.startsWith(QLatin1String(".SH ")))
            inSection = line.mid(4).trimmed() == section;
        else if (inSection && line.startsWith(QLatin1String(".B ")) &&
                 (previous == QLatin1String(".TP") || previous == QLatin1String(".TQ"))) {
            // Drops ".B " and leaves the tag's text, still in roff notation. The replacements that
            // follow must come before the text is escaped for a pattern, since escaping would
            // change the backslashes and quotes they look for.
            QString text = line.mid(3);
            text.replace(QLatin1String("\\-"), QLatin1String("-"));
            // Inside a quoted roff argument a doubled quote stands for one, so a quoted word is
            // written with three on each side: \"\"\"LED\"\"\" becomes \"LED\", as the message
            // shows it.
            text.replace(QLatin1String("\"\"\""), QLatin1String("\""));
            // One tag may hold several sentences with a slash in roman type between them. Each
            // becomes an entry of its own, so the size of the list counts sentences and not .B
            // lines.
            for (const QString& one : text.split(QLatin1String(" \\fR/\\fP "))) {
                QStringList words;
                // Empty parts are skipped so that two spaces in a row in the page do not ask for
                // two in the message: the words are joined again with exactly one.
                for (const QString& word : one.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    // An ellipsis standing alone becomes ".*", which may cover many words or none.
                    // The space before it is still required, because the words are joined with
                    // spaces.
                    if (word == QLatin1String("..."))
                        words << QStringLiteral(".*");
                    else if (word.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                        words << QStringLiteral("\\S+");
                    else
                        words << QRegularExpression::escape(word).replace(
                            QLatin1String("\\.\\.\\."), QLatin1String(".*"));
                }
                // An ellipsis inside a word, as in "(...)", is turned into ".*" after escaping,
                // when its dots already have backslashes. The pattern is tied to the start of the
                // message but not to its end, so an entry may give only the opening words of a
                // long message.
                entries << QRegularExpression(QStringLiteral("^") + words.join(QLatin1Char(' ')));
            }
        }
        // Set for every line, inside the section or out, so only the line directly after .TP or
        // .TQ counts. Trimming lets a trailing blank pass, but a .TP with an indent after it would
        // not be recognised.
        previous = line.trimmed();
    }
    return entries;
}

bool listed(const QString& message, const QList<QRegularExpression>& entries)
{
    // One matching entry is enough, and nothing checks that it is the only one. With an empty list
    // the answer is false.
    return std::any_of(entries.begin(), entries.end(), [&](const QRegularExpression& entry) {
        return entry.match(message).hasMatch();
    });
}

bool hasLeftOverPlaceholder(const QString& text)
{
    // Finds a numbered Qt placeholder such as %1 that no arg() call filled. It is static so that
    // the pattern is built once, as the test over all kinds and causes calls this twice for each
    // pair.
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    return text.contains(placeholder);
}

} // namespace

// Qt needs this to store a Fault in a QVariant, which is how a data column carries it to QFETCH.
// It has to stand outside any namespace and after the full definition of the type.
Q_DECLARE_METATYPE(Fault)

class tst_messages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the first test, and a failure in it keeps the others from
    // running.
    void initTestCase();
    void wording_data();
    void wording();
    // Qt Test finds a test's data by the _data suffix, so this hands the same table to the second
    // test. A row added to wording_data() therefore also needs an entry in both manual pages.
    void theManualListsEveryMessage_data() { wording_data(); }
    void theManualListsEveryMessage();
    void everyCauseOfEveryKindHasItsWords();
    void aLongNameKeepsTheMessageReadable_data();
    void aLongNameKeepsTheMessageReadable();

private:
    QString inSpanish(const std::function<QString()>& say);
    // Loaded once in initTestCase() and installed only for the length of an inSpanish() call. As a
    // member it outlives each of those calls, which it must, because Qt keeps only a pointer to an
    // installed translator.
    QTranslator spanish_;
};

void tst_messages::initTestCase()
{
    // Without this check a missing catalogue would show up later as a long run of mismatches, with
    // English text wherever Spanish was expected.
    QVERIFY(spanish_.load(QStringLiteral(":/i18n/pupitre_es.qm")));
}

// Takes a function rather than a finished string because Qt translates at the moment the text is
// built. A message made before the call would already be in English, and installing the translator
// would not change it.
QString tst_messages::inSpanish(const std::function<QString()>& say)
{
    QCoreApplication::installTranslator(&spanish_);
    const QString said = say();
    // The translator goes away again before the caller compares anything, so a failed comparison
    // cannot leave Spanish switched on for the rows and tests that follow, which expect English
    // when none is installed.
    QCoreApplication::removeTranslator(&spanish_);
    return said;
}

// Each row has an error and the exact text it must give in each language. Text that depends on the
// system or the installation is written as %E, %A, %R or %U and filled in by expected(), so the
// rows do not depend on the C library's wording.
void tst_messages::wording_data()
{
    // The names and types of these columns must match those in QFETCH, and the values of a row are
    // streamed in this same order.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("spanish");
    const auto row = [](const char* name, const Fault& fault, const char* english,
                        const char* spanish) {
        // The literals hold accents and Spanish quotation marks, so they are decoded as UTF-8
        // explicitly.
        QTest::newRow(name) << fault << QString::fromUtf8(english) << QString::fromUtf8(spanish);
    };

    // The parallel port
    row("parport: no driver",
        parallel(PortCause::NoDriver, ENOENT, "/proc/sys/dev/parport",
                 [](PortError& e) { e.number = 0x378; }),
        "No parallel port at 0x378: no parallel-port driver is loaded. Load it with 'sudo "
        "modprobe parport_pc ppdev', or use --port=- for a virtual port.",
        "No hay puerto paralelo en 0x378: no hay cargado ningún controlador de puerto paralelo. "
        "Cárguelo con «sudo modprobe parport_pc ppdev», o use --port=- para un puerto virtual.");
    // The address alone, with nothing in found: the sentence says that the kernel lists no port.
    // The next row has the same cause and errno and differs only in having found something.
    row("parport: none listed",
        parallel(PortCause::NoSuchPort, ENODEV, "", [](PortError& e) { e.number = 0x378; }),
        "No parallel port at 0x378: the kernel lists no parallel port. Check that the port is "
        "enabled in the BIOS, or use --port=- for a virtual port.",
        "No hay puerto paralelo en 0x378: el núcleo no enumera ningún puerto paralelo. Compruebe "
        "que el puerto está activado en la BIOS, o use --port=- para un puerto virtual.");
    row("parport: others listed",
        parallel(PortCause::NoSuchPort, ENODEV, "",
                 [](PortError& e) {
                     e.number = 0x378;
                     // For a parallel port the third value of an entry is its base address, shown
                     // in hexadecimal. For a GPIO chip the same place holds its number of lines.
                     // Here parport10 comes after parport2, the order of the entries given.
                     e.found = {{"parport2", {}, 0x3bc, 0}, {"parport10", {}, 0xd010, 0}};
                 }),
        "No parallel port at 0x378: the kernel lists parport2 at 0x3bc, parport10 at 0xd010. "
        "Drive one of them with --port=/dev/parportN, or use --port=- for a virtual port.",
        "No hay puerto paralelo en 0x378: el núcleo enumera parport2 en 0x3bc, parport10 en "
        "0xd010. Maneje uno de ellos con --port=/dev/parportN, o use --port=- para un puerto "
        "virtual.");
    row("parport: no device node",
        parallel(PortCause::NoDeviceNode, ENOENT, "/dev/parport0",
                 [](PortError& e) {
                     // This sentence needs three facts: the address asked for, the kernel's name
                     // for the port there, and the device path that is missing, which is the
                     // subject.
                     e.number = 0x378;
                     e.name = "parport0";
                 }),
        "The parallel port at 0x378 (parport0) has no device /dev/parport0: load the ppdev "
        "module with 'sudo modprobe ppdev'.",
        "El puerto paralelo en 0x378 (parport0) no tiene dispositivo /dev/parport0: cargue el "
        "módulo ppdev con «sudo modprobe ppdev».");
    // The same cause as the rows about 0x378, but with a path as the subject and no address: the
    // sentence then speaks of the device the user named and not of what the kernel lists.
    row("parport: no such device", parallel(PortCause::NoSuchPort, ENOENT, "/dev/parport5"),
        "No such device: /dev/parport5. Name an existing port device such as /dev/parport0, or "
        "use --port=- for a virtual port.",
        "No existe el dispositivo: /dev/parport5. Nombre un dispositivo de puerto que exista, "
        "como /dev/parport0, o use --port=- para un puerto virtual.");
    row("parport: permission", parallel(PortCause::PermissionDenied, EACCES, "/dev/parport0"),
        "Permission denied on /dev/parport0: join the 'lp' group (sudo adduser $USER lp, then "
        "log in again) and load the ppdev module (sudo modprobe ppdev).",
        "Permiso denegado en /dev/parport0: únase al grupo «lp» (sudo adduser $USER lp, y vuelva "
        "a iniciar la sesión) y cargue el módulo ppdev (sudo modprobe ppdev).");
    row("parport: folder", parallel(PortCause::IsAFolder, EISDIR, "/dev"),
        "/dev is a folder, not a parallel port device.",
        "/dev es una carpeta, no un dispositivo de puerto paralelo.");
    row("parport: name too long", parallel(PortCause::NameTooLong, ENAMETOOLONG, "/dev/pp"),
        "The port name is too long to be a device: /dev/pp.",
        "El nombre del puerto es demasiado largo para ser un dispositivo: /dev/pp.");
    row("parport: no hardware", parallel(PortCause::NoHardware, ENXIO, "/dev/parport0"),
        "The parallel port /dev/parport0 is not there (its hardware or driver has gone away).",
        "El puerto paralelo /dev/parport0 no está (su hardware o su controlador ha "
        "desaparecido).");
    row("parport: not a port", parallel(PortCause::NotAPort, ENOTTY, "/dev/null"),
        "/dev/null is not a parallel port: name a ppdev device such as /dev/parport0, or use "
        "--port=- for a virtual port.",
        "/dev/null no es un puerto paralelo: nombre un dispositivo ppdev como /dev/parport0, o "
        "use --port=- para un puerto virtual.");
    row("parport: busy", parallel(PortCause::Busy, EBUSY, "/dev/parport0"),
        "The parallel port /dev/parport0 is in use by another program: close that program and "
        "start Pupitre again.",
        "El puerto paralelo /dev/parport0 está en uso por otro programa: cierre ese programa y "
        "vuelva a iniciar Pupitre.");
    row("parport: not set to output", parallel(PortCause::LinesRefused, EIO, "/dev/parport0"),
        "Cannot set the parallel port /dev/parport0 to output: %E.",
        "No se puede poner el puerto paralelo /dev/parport0 como salida: %E.");
    row("parport: gone", parallel(PortCause::Gone, ENODEV, "/dev/parport0"),
        "The parallel port /dev/parport0 has gone away: the kernel removed its device (an "
        "adapter unplugged, or its driver unbound). Reconnect the port and start Pupitre again.",
        "El puerto paralelo /dev/parport0 ha desaparecido: el núcleo retiró su dispositivo (un "
        "adaptador desconectado, o su controlador desligado). Vuelva a conectar el puerto y "
        "vuelva a iniciar Pupitre.");
    row("parport: write failed", parallel(PortCause::WriteFailed, EIO, "/dev/parport0"),
        "Writing to the parallel port /dev/parport0 failed: %E.",
        "Falló la escritura en el puerto paralelo /dev/parport0: %E.");
    // Failed is the cause for errors without a sentence of their own, so the system's words are
    // all the user gets about the reason. EMFILE serves as the example.
    row("parport: anything else", parallel(PortCause::Failed, EMFILE, "/dev/parport0"),
        "Cannot open the parallel port /dev/parport0: %E.",
        "No se puede abrir el puerto paralelo /dev/parport0: %E.");

    // GPIO lines, as written on the command line
    row("gpio: malformed", gpio(PortCause::MalformedChoice, EINVAL, "gpiochip0"),
        "--port=gpio: needs a chip and its lines, as in --port=gpio:gpiochip0:17,27,22",
        "--port=gpio: necesita un chip y sus líneas, como en --port=gpio:gpiochip0:17,27,22");
    // Only the part with the lines is quoted, without the chip, so that the gap between the two
    // commas is easy to see.
    row("gpio: a line missing", gpio(PortCause::MissingLine, EINVAL, "17,,22"),
        "--port=gpio: a line is missing in '17,,22': give offsets or line names separated by "
        "commas, as in --port=gpio:gpiochip0:17,27,22",
        "--port=gpio: falta una línea en «17,,22»: dé desplazamientos o nombres de línea "
        "separados por comas, como en --port=gpio:gpiochip0:17,27,22");
    // Offsets 0 to 8 are nine lines, one more than the limit of 8.
    row("gpio: too many lines",
        gpio(PortCause::TooManyLines, EINVAL, "c:0,1,2,3,4,5,6,7,8",
             [](PortError& e) { e.limit = 8; }),
        "--port=gpio: at most 8 lines, one for each bit of the byte",
        "--port=gpio: como mucho 8 líneas, una por cada bit del byte");
    // 4294967296 is 2 to the power 32, one more than the largest 32-bit unsigned number. It
    // travels as text in name, so the sentence can quote what was typed without having to hold it
    // as a number.
    row("gpio: offset too large",
        gpio(PortCause::NumberTooLarge, EINVAL, "c:4294967296",
             [](PortError& e) { e.name = "4294967296"; }),
        "--port=gpio: 4294967296 is too large to be a line's offset",
        "--port=gpio: 4294967296 es demasiado grande para ser el desplazamiento de una línea");
    row("gpio: named twice",
        gpio(PortCause::NamedTwice, EINVAL, "c:LED,1,LED", [](PortError& e) { e.name = "LED"; }),
        "--port=gpio: line \"LED\" is named twice: give each lamp a line of its own",
        "--port=gpio: la línea «LED» se nombra dos veces: dé a cada lámpara una línea propia");
    // The name keeps its leading colon, so that the wrong suffix is quoted in the same form as the
    // right one beside it.
    row("gpio: the suffix misspelt",
        gpio(PortCause::UnknownSuffix, EINVAL, "c:0,1,2:activelow",
             [](PortError& e) { e.name = ":activelow"; }),
        "--port=gpio: unknown suffix ':activelow': the only one is ':active-low', written just "
        "so, at the end",
        "--port=gpio: sufijo desconocido «:activelow»: el único es «:active-low», escrito así, al "
        "final");
    row("gpio: the suffix twice",
        gpio(PortCause::SuffixTwice, EINVAL, "c:0:active-low:active-low",
             [](PortError& e) { e.name = ":active-low"; }),
        "--port=gpio: ':active-low' is given twice: write it once, at the end",
        "--port=gpio: «:active-low» aparece dos veces: escríbalo una vez, al final");
    // Split at the commas, \"0, 1,2\" gives \"0\", \" 1\" and \"2\". The name keeps its space, and
    // the quotation marks around it are what makes that space visible to the user.
    row("gpio: a space around a line",
        gpio(PortCause::SpaceAround, EINVAL, "0, 1,2", [](PortError& e) { e.name = " 1"; }),
        "--port=gpio: the line \" 1\" begins or ends with a space: write the lines without "
        "spaces around them, as in --port=gpio:gpiochip0:17,27,22",
        "--port=gpio: la línea « 1» empieza o termina con un espacio: escriba las líneas sin "
        "espacios alrededor, como en --port=gpio:gpiochip0:17,27,22");
    // The name already begins with the double quote that was typed, so the sentence adds no
    // quotation marks around it. The Spanish text keeps the straight quote too, since that is the
    // character to type.
    row("gpio: a quote not closed",
        gpio(PortCause::BadQuote, EINVAL, "1,\"LED", [](PortError& e) { e.name = "\"LED"; }),
        "--port=gpio: the quoted name \"LED must end with a double quote, followed by a comma or "
        "the end of the lines",
        "--port=gpio: el nombre entre comillas \"LED debe terminar con unas comillas dobles, "
        "seguidas de una coma o del final de las líneas");

    // GPIO lines: finding the chip
    row("gpio: no chip at all", gpio(PortCause::NoSuchPort, ENOENT, "pinctrl-rp1"),
        "No GPIO chip \"pinctrl-rp1\": this machine has no GPIO chip. Connect the board or USB "
        "bridge and load its driver, or use --port=- for a virtual port.",
        "No hay chip GPIO «pinctrl-rp1»: esta máquina no tiene ningún chip GPIO. Conecte la placa "
        "o el puente USB y cargue su controlador, o use --port=- para un puerto virtual.");
    row("gpio: other chips",
        gpio(PortCause::NoSuchPort, ENOENT, "pinctrl-rp1",
             [](PortError& e) {
                 // The second chip could not be opened, so it has no label, -1 for its lines and
                 // an errno of its own; the list shows \"unreadable\" and the reason in place of a
                 // count. That EACCES also brings in the last sentence, about permissions. The
                 // example takes the label of the first chip.
                 e.found = {{"gpiochip0", "pinctrl-bcm2711", 58, 0}, {"gpiochip1", {}, -1, EACCES}};
             }),
        "No GPIO chip \"pinctrl-rp1\": this machine has gpiochip0 [pinctrl-bcm2711] (58 lines), "
        "gpiochip1 (unreadable: %A). Name one of them by its label, which stays the same when "
        "the kernel numbers the chips anew, as in --port=gpio:pinctrl-bcm2711:0,1,2. The chip "
        "may be one of those this user may not read: see PERMISSIONS in 'man pupitre'.",
        "No hay chip GPIO «pinctrl-rp1»: esta máquina tiene gpiochip0 [pinctrl-bcm2711] (58 "
        "líneas), gpiochip1 (ilegible: %A). Nombre uno de ellos por su etiqueta, que no cambia "
        "cuando el núcleo vuelve a numerar los chips, como en "
        "--port=gpio:pinctrl-bcm2711:0,1,2. El chip puede ser uno de los que este usuario no "
        "puede leer: vea PERMISOS en «man pupitre».");
    // The example is cut to fit the chip: with 58 lines it reads 0,1,2, but this one has 2 lines
    // and so gets 0,1. No chip was unreadable, so the hint about permissions is absent.
    row("gpio: one small chip",
        gpio(PortCause::NoSuchPort, ENOENT, "cp2112_gpio",
             found({{"gpiochip0", "gpio-mockup", 2, 0}})),
        "No GPIO chip \"cp2112_gpio\": this machine has gpiochip0 [gpio-mockup] (2 lines). Name "
        "one of them by its label, which stays the same when the kernel numbers the chips anew, "
        "as in --port=gpio:gpio-mockup:0,1.",
        "No hay chip GPIO «cp2112_gpio»: esta máquina tiene gpiochip0 [gpio-mockup] (2 líneas). "
        "Nombre uno de ellos por su etiqueta, que no cambia cuando el núcleo vuelve a numerar los "
        "chips, como en --port=gpio:gpio-mockup:0,1.");
    // The label cannot tell these chips apart, so the advice goes the other way from the rows
    // above: use the name or path, with the first of the listed chips as the example.
    row("gpio: a label two chips have",
        gpio(PortCause::Ambiguous, EINVAL, "cp2112_gpio", present({"gpiochip2", "gpiochip3"})),
        "More than one GPIO chip has the label \"cp2112_gpio\": gpiochip2, gpiochip3. Name the "
        "one you mean by its name or path instead, as gpiochip2 or /dev/gpiochip2.",
        "Más de un chip GPIO tiene la etiqueta «cp2112_gpio»: gpiochip2, gpiochip3. Nombre el que "
        "quiere por su nombre o su ruta, como gpiochip2 o /dev/gpiochip2.");
    // The first chip has no label to offer, so the example falls back to the word LABEL, which
    // stays the same in Spanish, and to three offsets, as no line count is known.
    row("gpio: first chip unreadable",
        gpio(PortCause::NoSuchPort, ENOENT, "x", found({{"gpiochip0", {}, -1, EACCES}})),
        "No GPIO chip \"x\": this machine has gpiochip0 (unreadable: %A). Name one of them by "
        "its label, which stays the same when the kernel numbers the chips anew, as in "
        "--port=gpio:LABEL:0,1,2. The chip may be one of those this user may not read: see "
        "PERMISSIONS in 'man pupitre'.",
        "No hay chip GPIO «x»: esta máquina tiene gpiochip0 (ilegible: %A). Nombre uno de ellos "
        "por su etiqueta, que no cambia cuando el núcleo vuelve a numerar los chips, como en "
        "--port=gpio:LABEL:0,1,2. El chip puede ser uno de los que este usuario no puede leer: "
        "vea PERMISOS en «man pupitre».");
    row("gpio: permission", gpio(PortCause::PermissionDenied, EACCES, "/dev/gpiochip0"),
        "Permission denied on /dev/gpiochip0: the GPIO chips belong to root unless a group may "
        "use them. Join that group (gpio on Raspberry Pi OS: sudo adduser $USER gpio, then log "
        "in again); on Debian, first install the udev rule %R as 'man pupitre' explains.",
        "Permiso denegado en /dev/gpiochip0: los chips GPIO pertenecen a root salvo que un grupo "
        "pueda usarlos. Únase a ese grupo (gpio en Raspberry Pi OS: sudo adduser $USER gpio, y "
        "vuelva a iniciar la sesión); en Debian, instale antes la regla udev %R como explica "
        "«man pupitre».");
    row("gpio: not a chip", gpio(PortCause::NotAPort, ENOTTY, "/dev/null"),
        "/dev/null is not a GPIO chip: name a GPIO chip by its path (/dev/gpiochip0), its name "
        "(gpiochip0) or its label (gpiodetect lists them), or use --port=- for a virtual port.",
        "/dev/null no es un chip GPIO: nombre un chip GPIO por su ruta (/dev/gpiochip0), su "
        "nombre (gpiochip0) o su etiqueta (gpiodetect las enumera), o use --port=- para un "
        "puerto virtual.");
    // The errno here is ENOTTY, while the parallel port's folder row has EISDIR. The sentence
    // follows the cause and not the errno.
    row("gpio: folder", gpio(PortCause::IsAFolder, ENOTTY, "/dev"),
        "/dev is a folder, not a GPIO chip: name a GPIO chip by its path (/dev/gpiochip0), its "
        "name (gpiochip0) or its label (gpiodetect lists them), or use --port=- for a virtual "
        "port.",
        "/dev es una carpeta, no un chip GPIO: nombre un chip GPIO por su ruta (/dev/gpiochip0), "
        "su nombre (gpiochip0) o su etiqueta (gpiodetect las enumera), o use --port=- para un "
        "puerto virtual.");
    row("gpio: name too long", gpio(PortCause::NameTooLong, ENAMETOOLONG, "/dev/gg"),
        "The GPIO chip's name is too long to be a device: /dev/gg.",
        "El nombre del chip GPIO es demasiado largo para ser un dispositivo: /dev/gg.");
    row("gpio: no hardware", gpio(PortCause::NoHardware, ENODEV, "/dev/gpiochip0"),
        "The GPIO chip /dev/gpiochip0 is not there (its hardware or driver has gone away).",
        "El chip GPIO /dev/gpiochip0 no está (su hardware o su controlador ha desaparecido).");
    row("gpio: anything else", gpio(PortCause::Failed, EMFILE, "/dev/gpiochip0"),
        "Cannot open the GPIO chip /dev/gpiochip0: %E.",
        "No se puede abrir el chip GPIO /dev/gpiochip0: %E.");

    // GPIO lines: the chip's lines
    row("gpio: line unreadable",
        chip(PortCause::LineUnreadable, EIO, [](PortError& e) { e.number = 3; }),
        "Cannot read line 3 of the GPIO chip gpiochip0 [pinctrl-bcm2711]: %E.",
        "No se puede leer la línea 3 del chip GPIO gpiochip0 [pinctrl-bcm2711]: %E.");
    row("gpio: no such offset",
        chip(PortCause::NoSuchLine, ENOENT,
             [](PortError& e) {
                 // The number equals the limit, the smallest offset that is out of range: 58 lines
                 // have offsets 0 to 57.
                 e.number = 58;
                 e.limit = 58;
             }),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] has no line 58: it has 58 lines, offsets 0 "
        "to 57.",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] no tiene línea 58: tiene 58 líneas, "
        "desplazamientos de 0 a 57.");
    // A name was asked for and present is empty, which means that no line of the chip has one.
    // Listing names would be useless, so the sentence turns to offsets, 0 to 7 for 8 lines.
    row("gpio: no such name, none named",
        chip(PortCause::NoSuchLine, ENOENT,
             [](PortError& e) {
                 e.name = "LED";
                 e.limit = 8;
             }),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] has no line named \"LED\": none of its 8 "
        "lines has a name, so give offsets from 0 to 7.",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] no tiene ninguna línea llamada «LED»: ninguna de "
        "sus 8 líneas tiene nombre, así que dé desplazamientos de 0 a 7.");
    row("gpio: no such name",
        chip(PortCause::NoSuchLine, ENOENT,
             [](PortError& e) {
                 e.name = "LED";
                 e.limit = 3;
                 // Two names for a limit of 3: the sentence counts the chip's lines, not its
                 // names, so a line without a name is still reachable by its offset.
                 e.present = {"ID_SDA", "GPIO2"};
             }),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] has no line named \"LED\": it has 3 lines, "
        "named \"ID_SDA\", \"GPIO2\" (or give offsets from 0 to 2).",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] no tiene ninguna línea llamada «LED»: tiene 3 "
        "líneas, llamadas «ID_SDA», «GPIO2» (o dé desplazamientos de 0 a 2).");
    row("gpio: a name two lines have",
        chip(PortCause::Ambiguous, EINVAL,
             [](PortError& e) {
                 e.name = "LED";
                 // The count in the sentence is the size of this list: two offsets give \"2 lines
                 // named\".
                 e.numbers = {3, 7};
             }),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] has 2 lines named \"LED\", offsets 3, 7: give "
        "the offset of the one you mean.",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] tiene 2 líneas llamadas «LED», desplazamientos "
        "3, 7: dé el desplazamiento de la que quiere.");
    row("gpio: digits that are an offset and a name",
        chip(PortCause::Ambiguous, EINVAL,
             [](PortError& e) {
                 // Both readings of \"2\" are possible: number is the offset it would be, numbers
                 // holds the line that has it as a name. Having number set is what separates this
                 // from the row above, which has the same cause. Each reading has its own
                 // spelling: \"2\" in quotes is the name, 02 is the offset.
                 e.name = "2";
                 e.number = 2;
                 e.numbers = {5};
             }),
        "\"2\" on the GPIO chip gpiochip0 [pinctrl-bcm2711] is offset 2 and also the name of line "
        "5: in --port, write the name in double quotes (\"2\") for line 5, or 02 for offset 2.",
        "«2» en el chip GPIO gpiochip0 [pinctrl-bcm2711] es el desplazamiento 2 y también el "
        "nombre de la línea 5: en --port, escriba el nombre entre comillas dobles (\"2\") para la "
        "línea 5, o 02 para el desplazamiento 2.");
    // NamedTwice, further up, is about a word written twice in the option. This one is about the
    // line on the chip, so it gives the offset and names the chip.
    row("gpio: same line twice",
        chip(PortCause::LineTwice, EINVAL, [](PortError& e) { e.number = 17; }),
        "Line 17 of the GPIO chip gpiochip0 [pinctrl-bcm2711] is given twice in --port: give "
        "each lamp a line of its own.",
        "La línea 17 del chip GPIO gpiochip0 [pinctrl-bcm2711] aparece dos veces en --port: dé a "
        "cada lámpara una línea propia.");
    row("gpio: too few lines",
        chip(PortCause::TooFewLines, EINVAL,
             [](PortError& e) {
                 // 0x4 is binary 100, so its highest bit is bit 2. Two lines can carry only bits 0
                 // and 1, and a third would be needed.
                 e.value = 0x4;
                 e.number = 2;
                 e.limit = 2;
             }),
        "The lamps' byte 0x4 sets bit 2, but --port names 2 GPIO lines (bits 0 to 1): name one "
        "line for each lamp.",
        "El byte de las lámparas 0x4 activa el bit 2, pero --port nombra 2 líneas GPIO (bits 0 a "
        "1): nombre una línea para cada lámpara.");
    row("gpio: lines refused", chip(PortCause::LinesRefused, EINVAL, numbers({17, 27, 22})),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] would not give lines 17,27,22 as outputs: %E.",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] no quiso dar las líneas 17,27,22 como salidas: "
        "%E.");

    // GPIO lines: holding them
    row("gpio: line held by a named program",
        chip(PortCause::Busy, EBUSY,
             [](PortError& e) {
                 // With a number, a name and a holder all known, the sentence gives all three. The
                 // rows after this one take them away one at a time: first the name and the
                 // holder, then the line itself.
                 e.number = 17;
                 e.name = "GPIO17";
                 e.holder = "gpioset";
             }),
        "Line 17 (GPIO17) of the GPIO chip gpiochip0 [pinctrl-bcm2711] is in use by \"gpioset\": "
        "close the program that holds it, or free the line, and start Pupitre again.",
        "La línea 17 (GPIO17) del chip GPIO gpiochip0 [pinctrl-bcm2711] está en uso por "
        "«gpioset»: cierre el programa que la retiene, o libere la línea, y vuelva a iniciar "
        "Pupitre.");
    row("gpio: unnamed line held by someone",
        chip(PortCause::Busy, EBUSY, [](PortError& e) { e.number = 4; }),
        "Line 4 of the GPIO chip gpiochip0 [pinctrl-bcm2711] is in use by another program or a "
        "driver: close the program that holds it, or free the line, and start Pupitre again.",
        "La línea 4 del chip GPIO gpiochip0 [pinctrl-bcm2711] está en uso por otro programa o un "
        "controlador: cierre el programa que la retiene, o libere la línea, y vuelva a iniciar "
        "Pupitre.");
    row("gpio: line held by a nameless holder",
        chip(PortCause::Busy, EBUSY,
             [](PortError& e) {
                 e.number = 4;
                 // A question mark stands for a line that is held by something without a name. It
                 // is not the same as an empty holder, as in the row above, where the sentence
                 // speaks of another program or a driver.
                 e.holder = "?";
             }),
        "Line 4 of the GPIO chip gpiochip0 [pinctrl-bcm2711] is in use by a holder without a name "
        "(most often the kernel, for a hog): close the program that holds it, or free the line, "
        "and start Pupitre again.",
        "La línea 4 del chip GPIO gpiochip0 [pinctrl-bcm2711] está en uso por un poseedor sin "
        "nombre (casi siempre el núcleo, por un hog): cierre el programa que la retiene, o libere "
        "la línea, y vuelva a iniciar Pupitre.");
    // Without a line number the sentence speaks of all the lines together, as it cannot say which
    // of them is held.
    row("gpio: lines held", chip(PortCause::Busy, EBUSY),
        "The lines of the GPIO chip gpiochip0 [pinctrl-bcm2711] are in use by another program: "
        "close it and start Pupitre again.",
        "Las líneas del chip GPIO gpiochip0 [pinctrl-bcm2711] están en uso por otro programa: "
        "ciérrelo y vuelva a iniciar Pupitre.");
    row("gpio: gone", chip(PortCause::Gone, ENODEV),
        "The GPIO chip gpiochip0 [pinctrl-bcm2711] has gone away (a USB bridge unplugged, or its "
        "driver unbound): connect it again and start Pupitre again.",
        "El chip GPIO gpiochip0 [pinctrl-bcm2711] ha desaparecido (un puente USB desconectado, o "
        "su controlador desligado): vuelva a conectarlo y vuelva a iniciar Pupitre.");
    row("gpio: write failed", chip(PortCause::WriteFailed, EIO),
        "Setting the GPIO lines of the chip gpiochip0 [pinctrl-bcm2711] failed: %E.",
        "Falló la escritura de las líneas GPIO del chip gpiochip0 [pinctrl-bcm2711]: %E.");

    // The virtual port
    row("virtual: reader gone", virtualPort(PortCause::ReaderGone, EPIPE),
        "The virtual port's reader has gone away: standard output is a closed pipe.",
        "El lector del puerto virtual se ha ido: la salida estándar es una tubería cerrada.");
    row("virtual: output full", virtualPort(PortCause::OutputFull, ENOSPC),
        "The virtual port's output is full: no space left on the device behind standard output.",
        "La salida del puerto virtual está llena: no queda espacio en el dispositivo tras la "
        "salida estándar.");
    row("virtual: output closed", virtualPort(PortCause::OutputClosed, EBADF),
        "The virtual port has no output: standard output is closed.",
        "El puerto virtual no tiene salida: la salida estándar está cerrada.");
    row("virtual: write failed", virtualPort(PortCause::WriteFailed, EIO),
        "Writing the virtual port to standard output failed: %E.",
        "Falló la escritura del puerto virtual en la salida estándar: %E.");

    // USB relay modules
    const std::vector<std::string> modules{"usbrelay:AAAAA", "usbrelay:BBBBB"};
    // No subject and no serial: the user asked for no particular module. The two rows after this
    // one add a serial, and the sentence then names it.
    row("usbrelay: none connected", relay(PortCause::NoSuchPort, ENOENT, ""),
        "No USB relay module is connected (USBRelay1 to USBRelay8, USB id 16c0:05df). Connect "
        "it, or use --port=- for a virtual port.",
        "No hay ningún módulo de relés USB conectado (USBRelay1 a USBRelay8, identificador USB "
        "16c0:05df). Conéctelo, o use --port=- para un puerto virtual.");
    row("usbrelay: no module with the serial, none connected",
        relay(PortCause::NoSuchPort, ENOENT, "", board("NOPE1")),
        "No USB relay module with serial NOPE1: none is connected.",
        "No hay ningún módulo de relés USB con número de serie NOPE1: no hay ninguno conectado.");
    // The lambda captures the list by reference. That holds because port() runs the details while
    // this row is being built, when the list is still in scope.
    row("usbrelay: no module with the serial, others listed",
        relay(PortCause::NoSuchPort, ENOENT, "",
              board("NOPE1", [&](PortError& e) { e.present = modules; })),
        "No USB relay module with serial NOPE1: connected are usbrelay:AAAAA, usbrelay:BBBBB. "
        "Choose one with --port.",
        "No hay ningún módulo de relés USB con número de serie NOPE1: están conectados "
        "usbrelay:AAAAA, usbrelay:BBBBB. Elija uno con --port.");
    // The sentence counts the list and uses its first entry as the example. The entries are
    // already written as --port takes them, with \"usbrelay:\" in front, so the user can copy one.
    row("usbrelay: several, none chosen",
        relay(PortCause::Ambiguous, EEXIST, "", [&](PortError& e) { e.present = modules; }),
        "2 USB relay modules are connected: usbrelay:AAAAA, usbrelay:BBBBB. Choose one with "
        "--port, as in --port=usbrelay:AAAAA.",
        "Hay 2 módulos de relés USB conectados: usbrelay:AAAAA, usbrelay:BBBBB. Elija uno con "
        "--port, como en --port=usbrelay:AAAAA.");
    row("usbrelay: permission", relay(PortCause::PermissionDenied, EACCES, "/dev/hidraw3"),
        "Permission denied on /dev/hidraw3, a USB relay module: install the udev rule %U (as "
        "'man pupitre' explains), then plug the module in again.",
        "Permiso denegado en /dev/hidraw3, un módulo de relés USB: instale la regla udev %U "
        "(como explica «man pupitre») y vuelva a conectar el módulo.");
    row("usbrelay: busy, its holder known",
        relay(PortCause::Busy, EBUSY, "/dev/hidraw3", board("PUPI1", heldBy("pupitre", 4242))),
        "The USB relay module PUPI1 (/dev/hidraw3) is in use by another program (\"pupitre\", "
        "process 4242), most likely another Pupitre: close it and start Pupitre again. Other "
        "programs, such as usbrelay, are not kept out.",
        "El módulo de relés USB PUPI1 (/dev/hidraw3) está en uso por otro programa («pupitre», "
        "proceso 4242), probablemente otro Pupitre: ciérrelo y vuelva a iniciar Pupitre. Otros "
        "programas, como usbrelay, no quedan excluidos.");
    row("usbrelay: busy, its holder out of sight",
        relay(PortCause::Busy, EBUSY, "/dev/hidraw3", board("PUPI1")),
        "The USB relay module PUPI1 (/dev/hidraw3) is in use by another program, most likely "
        "another Pupitre: close it and start Pupitre again. Other programs, such as usbrelay, "
        "are not kept out.",
        "El módulo de relés USB PUPI1 (/dev/hidraw3) está en uso por otro programa, "
        "probablemente otro Pupitre: ciérrelo y vuelva a iniciar Pupitre. Otros programas, como "
        "usbrelay, no quedan excluidos.");
    row("usbrelay: too few relays",
        relay(PortCause::TooFewRelays, EINVAL, "/dev/hidraw3",
              board("PUPI1",
                    [](PortError& e) {
                        // The limit is how many relays the module has and the number how many the
                        // lamps need, so the advice names only the models with at least 3.
                        e.limit = 2;
                        e.number = 3;
                    })),
        "The USB relay module PUPI1 (/dev/hidraw3) has 2 relays, but the lamps need 3: use a "
        "module with at least 3 relays (USBRelay4 or USBRelay8).",
        "El módulo de relés USB PUPI1 (/dev/hidraw3) tiene 2 relés, pero las lámparas necesitan "
        "3: use un módulo con al menos 3 relés (USBRelay4 o USBRelay8).");
    row("usbrelay: no such relay",
        relay(PortCause::NoSuchLine, ENOENT, "/dev/hidraw3",
              board("PUPI1",
                    [](PortError& e) {
                        // Here number is a relay, not a count, and relays count from 1: a limit of
                        // 4 gives \"1 to 4\", where 4 GPIO lines would give offsets 0 to 3.
                        e.number = 5;
                        e.limit = 4;
                    })),
        "The USB relay module PUPI1 (/dev/hidraw3) has no relay 5: it has 4 relays, numbered 1 "
        "to 4.",
        "El módulo de relés USB PUPI1 (/dev/hidraw3) no tiene relé 5: tiene 4 relés, numerados "
        "del 1 al 4.");
    row("usbrelay: gone", relay(PortCause::Gone, ENODEV, "/dev/hidraw3", board("PUPI1")),
        "The USB relay module PUPI1 (/dev/hidraw3) has gone away (unplugged): plug it in again "
        "and start Pupitre again.",
        "El módulo de relés USB PUPI1 (/dev/hidraw3) ha desaparecido (desconectado): vuelva a "
        "conectarlo y vuelva a iniciar Pupitre.");
    // Without a serial the node alone has to identify the module, and the sentence is built
    // differently: \"at /dev/hidraw3\" in place of a serial with the node in brackets.
    row("usbrelay: not answering, a module without a serial",
        relay(PortCause::NotAnswering, ETIMEDOUT, "/dev/hidraw3"),
        "The USB relay module at /dev/hidraw3 does not answer: unplug it, plug it in again and "
        "start Pupitre again.",
        "El módulo de relés USB de /dev/hidraw3 no responde: desconéctelo, vuelva a conectarlo "
        "y vuelva a iniciar Pupitre.");
    // The mixed case must come through unchanged, since the user has to recognise the serial as
    // the module reports it.
    row("usbrelay: write failed, the serial as the module gives it",
        relay(PortCause::WriteFailed, EIO, "/dev/hidraw3", board("AbCdE")),
        "Switching a relay of the USB relay module AbCdE (/dev/hidraw3) failed: %E.",
        "Falló la conmutación de un relé en el módulo de relés USB AbCdE (/dev/hidraw3): %E.");

    // FTDI chips
    const std::vector<std::string> chips{"ftdi:A1", "ftdi:d:001/004"};
    // The node of device 4 on bus 1, the same place that the list above writes as d:001/004.
    const std::string usb = "/dev/bus/usb/001/004";
    row("ftdi: none connected", ftdi(PortCause::NoSuchPort, ENOENT, ""),
        "No FTDI chip is connected (FT232R, FT245R, FT-X and the others libftdi knows, USB ids "
        "0403:6001, 6010, 6011, 6014, 6015). Connect the board, or use --port=- for a virtual "
        "port.",
        "No hay ningún chip FTDI conectado (FT232R, FT245R, FT-X y los demás que conoce "
        "libftdi, identificadores USB 0403:6001, 6010, 6011, 6014, 6015). Conecte la placa, o "
        "use --port=- para un puerto virtual.");
    row("ftdi: no chip with the serial, none connected",
        ftdi(PortCause::NoSuchPort, ENOENT, "A9", board("A9")),
        "No FTDI chip A9: none is connected.",
        "No hay ningún chip FTDI A9: no hay ninguno conectado.");
    // When the user named the chip in the longer form, the sentence repeats that form from the
    // subject and not just the serial A9 inside it.
    row("ftdi: no chip so named, others listed",
        ftdi(PortCause::NoSuchPort, ENOENT, "s:0x0403:0x6001:A9",
             board("A9", [&](PortError& e) { e.present = chips; })),
        "No FTDI chip s:0x0403:0x6001:A9: connected are ftdi:A1, ftdi:d:001/004. Choose one "
        "with --port.",
        "No hay ningún chip FTDI s:0x0403:0x6001:A9: están conectados ftdi:A1, ftdi:d:001/004. "
        "Elija uno con --port.");
    row("ftdi: several, none chosen",
        ftdi(PortCause::Ambiguous, EEXIST, "", [&](PortError& e) { e.present = chips; }),
        "2 FTDI chips are connected: ftdi:A1, ftdi:d:001/004. Choose one with --port, as in "
        "--port=ftdi:A1.",
        "Hay 2 chips FTDI conectados: ftdi:A1, ftdi:d:001/004. Elija uno con --port, como en "
        "--port=ftdi:A1.");
    row("ftdi: permission", ftdi(PortCause::PermissionDenied, EACCES, usb),
        "Permission denied on /dev/bus/usb/001/004, an FTDI chip: install the udev rule %U (as "
        "'man pupitre' explains), then plug the board in again.",
        "Permiso denegado en /dev/bus/usb/001/004, un chip FTDI: instale la regla udev %U "
        "(como explica «man pupitre») y vuelva a conectar la placa.");
    row("ftdi: busy, its holder known",
        ftdi(PortCause::Busy, EBUSY, usb, board("A1", heldBy("pupitre", 4242))),
        "The FTDI chip A1 (/dev/bus/usb/001/004) is in use by another program (\"pupitre\", "
        "process 4242): close it and start Pupitre again.",
        "El chip FTDI A1 (/dev/bus/usb/001/004) está en uso por otro programa («pupitre», "
        "proceso 4242): ciérrelo y vuelva a iniciar Pupitre.");
    row("ftdi: busy, its holder named without a process",
        ftdi(PortCause::Busy, EBUSY, usb, board("A1", heldBy("brltty", -1))),
        "The FTDI chip A1 (/dev/bus/usb/001/004) is in use by another program (\"brltty\"): "
        "close it and start Pupitre again.",
        "El chip FTDI A1 (/dev/bus/usb/001/004) está en uso por otro programa («brltty»): "
        "ciérrelo y vuelva a iniciar Pupitre.");
    row("ftdi: busy, its holder out of sight", ftdi(PortCause::Busy, EBUSY, usb, board("A1")),
        "The FTDI chip A1 (/dev/bus/usb/001/004) is in use by another program: close it and "
        "start Pupitre again.",
        "El chip FTDI A1 (/dev/bus/usb/001/004) está en uso por otro programa: ciérrelo y vuelva "
        "a iniciar Pupitre.");
    // The patterns for naming a chip are translated as well: DEV, VENDOR and SERIAL have Spanish
    // words, while the letters d, i and s stay, because they are typed as they are.
    row("ftdi: not a chip", ftdi(PortCause::NotAPort, ENOTTY, "d:001/002"),
        "d:001/002 is not an FTDI chip: name one by its serial number, or as d:BUS/DEV, "
        "i:VENDOR:PRODUCT or s:VENDOR:PRODUCT:SERIAL.",
        "d:001/002 no es un chip FTDI: nombre uno por su número de serie, o como d:BUS/DISP, "
        "i:FABRICANTE:PRODUCTO o s:FABRICANTE:PRODUCTO:SERIE.");
    row("ftdi: gone", ftdi(PortCause::Gone, ENODEV, usb, board("A1")),
        "The FTDI chip A1 (/dev/bus/usb/001/004) has gone away (unplugged): plug it in again and "
        "start Pupitre again.",
        "El chip FTDI A1 (/dev/bus/usb/001/004) ha desaparecido (desconectado): vuelva a "
        "conectarlo y vuelva a iniciar Pupitre.");
    row("ftdi: not answering, a chip without a serial",
        ftdi(PortCause::NotAnswering, ETIMEDOUT, usb),
        "The FTDI chip at /dev/bus/usb/001/004 does not answer: unplug it, plug it in again and "
        "start Pupitre again.",
        "El chip FTDI de /dev/bus/usb/001/004 no responde: desconéctelo, vuelva a conectarlo y "
        "vuelva a iniciar Pupitre.");
    // When a reason is given it takes the place of the system's words: the errno is EIO, but its
    // text is not in the sentence. The reason is libftdi's own and stays in English in the Spanish
    // message.
    row("ftdi: write failed, in libftdi's words",
        ftdi(
            PortCause::WriteFailed, EIO, usb,
            board("A1", [](PortError& e) { e.reason = "ftdi_write_data: usb bulk write failed"; })),
        "Writing to the FTDI chip A1 (/dev/bus/usb/001/004) failed: ftdi_write_data: usb bulk "
        "write failed.",
        "Falló la escritura en el chip FTDI A1 (/dev/bus/usb/001/004): ftdi_write_data: usb bulk "
        "write failed.");

    // Any kind
    row("a second address",
        port(PortKind::Virtual, PortCause::OtherAddress, EINVAL, "",
             [](PortError& e) {
                 // The number is the address the port is bound to and the value the other one it
                 // was asked to write. Swapping them would turn the sentence round.
                 e.number = 0x378;
                 e.value = 0x278;
             }),
        "The port is bound to 0x378 and cannot also write 0x278.",
        "El puerto está ligado a 0x378 y no puede escribir también en 0x278.");
    // The time limit is given in milliseconds and shown in seconds: 1000 becomes \"1 s\".
    row("a board that does not answer",
        port(PortKind::Gpio, PortCause::NotAnswering, ETIMEDOUT, "cp2112_gpio",
             [](PortError& e) { e.number = 1000; }),
        "The board on cp2112_gpio does not answer: a write to it has not returned within 1 s. "
        "Check the board, its cable and its power, then start Pupitre again.",
        "La placa en cp2112_gpio no responde: una escritura en ella no ha terminado en 1 s. "
        "Revise la placa, su cable y su alimentación, y vuelva a iniciar Pupitre.");
    row("virtual: a reader that stopped reading",
        port(PortKind::Virtual, PortCause::NotAnswering, ETIMEDOUT, "-",
             [](PortError& e) { e.number = 1000; }),
        "The virtual port's reader has stopped reading: a line written to standard output has "
        "not gone out within 1 s.",
        "El lector del puerto virtual ha dejado de leer: una línea escrita en la salida estándar "
        "no ha salido en 1 s.");
    row("a group kept out by the device's mode",
        port(PortKind::Parallel, PortCause::GroupHasNoAccess, EACCES, "/dev/parport0",
             [](PortError& e) {
                 // This cause uses the fields in its own way: name is the user's group, holder the
                 // owner and group of the device, and number its mode. The mode is written in
                 // octal here and must be shown in octal: 0600 is 384 in decimal.
                 e.name = "lp";
                 e.holder = "root:root";
                 e.number = 0600;
             }),
        "Permission denied on /dev/parport0, although you are in the group lp: the device "
        "belongs to root:root with mode 0600, which keeps that group out. A udev rule or a "
        "change made on this machine set it so; give the device back to its group with read "
        "and write for it (mode 0660), or ask the machine's administrator.",
        "Permiso denegado en /dev/parport0, aunque usted está en el grupo lp: el dispositivo "
        "pertenece a root:root con modo 0600, que deja fuera a ese grupo. Lo ha dispuesto así "
        "una regla de udev o un cambio hecho en esta máquina; devuelva el dispositivo a su "
        "grupo con lectura y escritura para él (modo 0660), o consulte al administrador de la "
        "máquina.");
    // The errno is ENXIO, the same as in the row for missing hardware. Only the cause tells the
    // two apart, and the advice differs: here the port exists and another program has to be
    // closed.
    row("parport: held exclusively",
        port(PortKind::Parallel, PortCause::HeldExclusively, ENXIO, "/dev/parport0",
             [](PortError& e) { e.present = {"ppdev0"}; }),
        "The parallel port /dev/parport0 is held exclusively by another program (the kernel "
        "lists ppdev0 on it): while that program keeps the port open, no other may use it. "
        "Close that program and start Pupitre again.",
        "El puerto paralelo /dev/parport0 está retenido en exclusiva por otro programa (el "
        "núcleo enumera ppdev0 en él): mientras ese programa mantenga abierto el puerto, "
        "ningún otro puede usarlo. Cierre ese programa y vuelva a iniciar Pupitre.");
    // TooFewLines belongs to GPIO, so a parallel port has no sentence for it. The general one is
    // used, with the subject and the system's words, and the user never gets an empty message.
    row("a cause a kind has no words of its own for",
        parallel(PortCause::TooFewLines, EINVAL, "/dev/parport0"),
        "The port /dev/parport0 cannot be used: %E.",
        "No se puede usar el puerto /dev/parport0: %E.");

    // The step clock and the panel's own faults
    row("timer: not made", {std::make_shared<TimerError>(TimerError::Step::Create, EMFILE)},
        "Cannot create the step timer: %E.", "No se puede crear el temporizador de pasos: %E.");
    // The same exception type as the row above: the step recorded in it chooses between \"create\"
    // and \"arm\".
    row("timer: not armed", {std::make_shared<TimerError>(TimerError::Step::Arm, EINVAL)},
        "Cannot arm the step timer: %E.", "No se puede armar el temporizador de pasos: %E.");
    row("overflow", {std::make_shared<checked::Overflow>()}, "Arithmetic overflow",
        "Desbordamiento aritmético");
    // Index 3 in a table of 3 entries is the first one out of range; the sentence gives the valid
    // range, 0 to 2, rather than the size.
    row("index out of range", {std::make_shared<checked::OutOfRange>(3, 3)},
        "Table index 3 out of range 0-2", "Índice de tabla 3 fuera del intervalo 0-2");
    row("type mismatch", {std::make_shared<checked::TypeMismatch>("red")},
        "Type mismatch: lamp colour \"red\" is not a number",
        "No coinciden los tipos: el color de lámpara «red» no es un número");
}

void tst_messages::wording()
{
    QFETCH(Fault, fault);
    QFETCH(QString, english);
    QFETCH(QString, spanish);
    // The reference is to the exception owned by the local fault, which lasts until the end of the
    // test. Going through the base class is the point: errorMessage() must find out the real type
    // by itself.
    const std::exception& error = *fault.error;
    // English is checked with no translator installed, so this compares the texts as they stand in
    // the source.
    QCOMPARE(errorMessage(error), expected(english, error));
    // Only the building of the message happens in Spanish. The words for %E are filled in
    // afterwards and are the same in both checks, as they come from the C library and not from the
    // translator.
    QCOMPARE(inSpanish([&] { return errorMessage(error); }), expected(spanish, error));
}

void tst_messages::theManualListsEveryMessage()
{
    // The manual pages are the one list of messages: each has its entry there,
    // in its language.
    static const auto english =
        manualEntries(PUPITRE_MANUAL_DIR "/pupitre.1", QStringLiteral("DIAGNOSTICS"));
    // Both lists are static: the test runs once for every row, and the pages are read and parsed
    // only the first time.
    static const auto spanish =
        manualEntries(PUPITRE_MANUAL_DIR "/pupitre.es.1", QStringLiteral("DIAGNÓSTICOS"));
    // Two unreadable pages would give two empty lists of equal size, so the lower bound is needed
    // beside the comparison. Equal sizes keep the two pages in step: a sentence added to one of
    // them alone fails here, for every row.
    QVERIFY(english.size() > 20 && spanish.size() == english.size());
    QFETCH(Fault, fault);
    const QString inEnglish = errorMessage(*fault.error);
    const QString inSpanishToo = inSpanish([&] { return errorMessage(*fault.error); });
    // The entry is looked up by the finished message, and the message is printed on failure, since
    // the row's name alone would not show which words the page lacks.
    QVERIFY2(listed(inEnglish, english), qPrintable(inEnglish));
    QVERIFY2(listed(inSpanishToo, spanish), qPrintable(inSpanishToo));
}

void tst_messages::everyCauseOfEveryKindHasItsWords()
{
    // Whatever a port layer throws, the user reads a whole sentence in each
    // language: no cause falls through to an empty text or an unfilled %1.
    const PortKind kinds[] = {PortKind::Parallel, PortKind::Gpio, PortKind::Virtual,
                              PortKind::UsbRelay, PortKind::Ftdi};
    for (const PortKind kind : kinds) {
        // Walking the causes by number relies on them running from 0 without gaps and on Failed
        // being the last. A cause declared after Failed would not be visited.
        for (int cause = 0; cause <= int(PortCause::Failed); ++cause) {
            // No details are filled in, so this also tries the sentences with their fields
            // missing: number, name and lists are left as the constructor sets them. Pairs that
            // make no sense, such as too few relays on a virtual port, are included on purpose of
            // the loop and must still give a sentence.
            const PortError error(kind, PortCause(cause), EIO, "/dev/x");
            const QString english = portMessage(error);
            const QString spanish = inSpanish([&] { return portMessage(error); });
            // The cause appears as a number because the loop has nothing else to call it by. The
            // text is kept in a variable so that it is still there when the checks below print it.
            const QByteArray which =
                error.what() + QByteArray(" cause ") + QByteArray::number(cause);
            QVERIFY2(english.size() > 10 && !hasLeftOverPlaceholder(english), which);
            QVERIFY2(spanish.size() > 10 && !hasLeftOverPlaceholder(spanish), which);
            // Qt returns the source text when a translation is missing, so a Spanish message equal
            // to the English one means that the sentence was not translated.
            QVERIFY2(spanish != english, which);
        }
    }
    QCOMPARE(unknownErrorMessage(), QString("Unknown error"));
    // The function itself is passed, not its result, so that it is called while the translator is
    // installed.
    QCOMPARE(inSpanish(unknownErrorMessage), QString("Error desconocido"));
}

void tst_messages::aLongNameKeepsTheMessageReadable_data()
{
    QTest::addColumn<Fault>("fault");
    // 5005 characters in all. Text of this length can come from the command line, and it is quoted
    // in the messages, so it has to be shortened there.
    const std::string longName = "/dev/" + std::string(5000, 'p');
    QTest::newRow("parport: no such device") << parallel(PortCause::NoSuchPort, ENOENT, longName);
    QTest::newRow("parport: name too long")
        << parallel(PortCause::NameTooLong, ENAMETOOLONG, longName);
    QTest::newRow("gpio: not a chip") << gpio(PortCause::NotAPort, ENOTTY, longName);
    // The quoted text is the list of lines here and not a path: 5000 commas, with no line named
    // between them.
    QTest::newRow("gpio: line list written")
        << gpio(PortCause::MissingLine, EINVAL, std::string(5000, ','));
    QTest::newRow("gpio: a chip's many line names")
        << chip(PortCause::NoSuchLine, ENOENT, [](PortError& e) {
               e.name = "LED";
               e.limit = 500;
               // The length comes from the number of names, not from one long name: 500 names of
               // 21 characters are 10500 characters before separators. Shortening each name would
               // not be enough; the list itself has to be cut.
               e.present.assign(500, "GPIO_WITH_A_LONG_NAME");
           });
}

void tst_messages::aLongNameKeepsTheMessageReadable()
{
    QFETCH(Fault, fault);
    const QString message = errorMessage(*fault.error);
    // The bound leaves room for a full sentence around a shortened name but is far below the 5000
    // characters put in. On failure only the first 200 characters are printed, to keep the log
    // readable as well.
    QVERIFY2(message.size() < 1200, qPrintable(message.left(200)));
}

// Starts a QCoreApplication, which installing a translator needs, but no graphical one, so the
// suite runs without a display.
QTEST_GUILESS_MAIN(tst_messages)
#include "tst_messages.moc"
