// SPDX-License-Identifier: MIT
// The command line, taken as raw bytes.

#include "Options.h"
#include "PortErrors.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pupitre;
using Action = Options::Action;
using Kind = PortChoice::Kind;

// Checks how raw command-line bytes and the two settings files become an Options value, and how a
// remembered port comes back from disk. Each check is a pair of slots: the one ending in _data
// fills a table, and QTest runs its partner once for every row. The port forms go through
// parseOptions alone; portSetting then hands the result to applyPortSetting, and
// rememberedPortReadsBack writes with rememberPort and reads with configuredPort. The tests that
// touch files share the process environment, so each calls configureIn on a fresh temporary folder
// before any call that looks for settings. The enums are declared as metatypes so that they can be
// columns of those tables.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Kind)

class tst_options : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs the slots by name, so renaming a test without its _data slot would leave its
    // QFETCH calls with no table to read.
    void parse_data();
    void parse();
    void gpio_data();
    void gpio();
    void usbRelay_data();
    void usbRelay();
    void ftdi_data();
    void ftdi();
    void portSetting_data();
    void portSetting();
    void rememberedPortReadsBack_data();
    void rememberedPortReadsBack();

private:
    // The user's and the machine's configuration folders, in a folder of the
    // test's own: the user's real settings are never read or written.
    void configureIn(const QTemporaryDir& dir)
    {
        // The variables stay set for the whole process, even after the temporary folder is gone;
        // the next test that needs settings has to point them at its own folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("home")));
        // XDG_CONFIG_DIRS is a list separated by colons. The first entry, "none", is never
        // created, so a machine setting is found only if the search goes on past a missing folder
        // to "etc".
        qputenv("XDG_CONFIG_DIRS",
                QFile::encodeName(dir.filePath("none") + ":" + dir.filePath("etc")));
    }
};

void tst_options::parse_data()
{
    // Each row must stream its values in the order and with the types of these columns. QTest
    // turns a bare string literal into a QString, which is why "" fits the error column while the
    // byte columns need an explicit QByteArray.
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("error");

    const auto run = Action::Run;
    const auto bad = Action::BadUsage;
    QTest::newRow("none: the port at 0x378")
        << QByteArrayList{} << run << Kind::KernelPortAtAddress << QByteArray() << "";
    QTest::newRow("virtual") << QByteArrayList{"--port=-"} << run << Kind::Virtual << QByteArray()
                             << "";
    QTest::newRow("device") << QByteArrayList{"--port=/dev/parport1"} << run << Kind::Device
                            << QByteArray("/dev/parport1") << "";
    // Here the value is an argument of its own, so parseOptions gets three arguments counting the
    // program name and must take the third as the value of the second.
    QTest::newRow("device, separate value") << QByteArrayList{"--port", "/dev/parport1"} << run
                                            << Kind::Device << QByteArray("/dev/parport1") << "";
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so a trip through a decoded string
    // would replace them and the path would no longer name the same file. The escape \xfe ends
    // before the "p", which is not a hexadecimal digit.
    QTest::newRow("bytes that are not UTF-8 kept as they are")
        << QByteArrayList{"--port=/dev/\xff\xfeport"} << run << Kind::Device
        << QByteArray("/dev/\xff\xfeport") << "";
    QTest::newRow("help") << QByteArrayList{"--help"} << Action::Help << Kind::KernelPortAtAddress
                          << QByteArray() << "";
    QTest::newRow("short help") << QByteArrayList{"-h"} << Action::Help << Kind::KernelPortAtAddress
                                << QByteArray() << "";
    QTest::newRow("version") << QByteArrayList{"--version"} << Action::Version
                             << Kind::KernelPortAtAddress << QByteArray() << "";
    // A refused value leaves the port at its default kind, the same one that an empty command line
    // gives.
    QTest::newRow("empty value") << QByteArrayList{"--port="} << bad << Kind::KernelPortAtAddress
                                 << QByteArray() << "--port needs a value";
    QTest::newRow("no value") << QByteArrayList{"--port"} << bad << Kind::KernelPortAtAddress
                              << QByteArray() << "--port needs a value";
    // The second --port is refused even though it repeats the same value. The first was already
    // taken by then, so the kind expected is Virtual and not the default.
    QTest::newRow("repeated") << QByteArrayList{"--port=-", "--port=-"} << bad << Kind::Virtual
                              << QByteArray() << "more than once";
    // The error quotes the whole argument, with the value after the equals sign.
    QTest::newRow("unknown option")
        << QByteArrayList{"--speed=20"} << bad << Kind::KernelPortAtAddress << QByteArray()
        << "unknown option '--speed=20'";
    QTest::newRow("Qt's own options are not ours")
        << QByteArrayList{"-platform", "xcb"} << bad << Kind::KernelPortAtAddress << QByteArray()
        << "unknown option '-platform'";
    QTest::newRow("argument") << QByteArrayList{"parport0"} << bad << Kind::KernelPortAtAddress
                              << QByteArray() << "unexpected argument 'parport0'";
    // Parsing has to go on after --help: the later mistake turns the action from Help into
    // BadUsage.
    QTest::newRow("a bad option wins over help")
        << QByteArrayList{"--help", "--bogus"} << bad << Kind::KernelPortAtAddress << QByteArray()
        << "unknown option";
}

void tst_options::parse()
{
    QFETCH(QByteArrayList, args);
    QFETCH(Action, action);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, device);
    QFETCH(QString, error);

    // The pointers borrow the bytes held by args, which outlives the call. The program's name
    // fills slot 0, as in a real argv, so a row with no arguments still passes a count of 1.
    std::vector<const char*> argv{"pupitre"};
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    const Options options = parseOptions(int(argv.size()), argv.data());

    QCOMPARE(options.action, action);
    QCOMPARE(options.port.kind, kind);
    // Compared as bytes, so that two different invalid sequences can't look equal once decoded.
    QCOMPARE(QByteArray::fromStdString(options.port.device), device);
    QVERIFY2(QString::fromStdString(options.error).contains(error), options.error.c_str());
    // Any string contains the empty string, so the check above passes for every row that expects
    // no error. This one makes such a row fail if there is a message after all.
    QCOMPARE(options.error.empty(), error.isEmpty());
}

void tst_options::gpio_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("chip");
    QTest::addColumn<QStringList>("lines"); // "17" for an offset, "=NAME" for a name
    QTest::addColumn<bool>("activeLow");
    // An int and not a PortCause, so that -1 can stand beside the causes; gpio() takes any value
    // from 0 up as a refusal.
    QTest::addColumn<int>("cause");        // a PortCause, or -1 when the value is taken
    QTest::addColumn<QByteArray>("about"); // what the error names

    constexpr int taken = -1;
    QTest::newRow("offsets on a chip's name")
        << QByteArray("gpio:gpiochip0:17,27,22") << QByteArray("gpiochip0")
        << QStringList{"17", "27", "22"} << false << taken << QByteArray();
    QTest::newRow("names on a label, active-low")
        << QByteArray("gpio:pinctrl-rp1:GPIO17,GPIO27,GPIO22:active-low")
        << QByteArray("pinctrl-rp1") << QStringList{"=GPIO17", "=GPIO27", "=GPIO22"} << true
        << taken << QByteArray();
    QTest::newRow("a path") << QByteArray("gpio:/dev/gpiochip4:5") << QByteArray("/dev/gpiochip4")
                            << QStringList{"5"} << false << taken << QByteArray();
    // The lines are what follows the last colon, so the chip keeps the earlier ones:
    // INT34C5:00:3,RELAY,4 splits into INT34C5:00 and 3,RELAY,4. Offsets and names may be mixed in
    // one list.
    QTest::newRow("a label with colons of its own")
        << QByteArray("gpio:INT34C5:00:3,RELAY,4") << QByteArray("INT34C5:00")
        << QStringList{"3", "=RELAY", "4"} << false << taken << QByteArray();
    // Eight is the largest number of lines taken; the row with nine is refused with TooManyLines.
    QTest::newRow("eight lines") << QByteArray("gpio:c:0,1,2,3,4,5,6,7") << QByteArray("c")
                                 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"} << false
                                 << taken << QByteArray();
    // In double quotes, a name is a name whatever it holds.
    QTest::newRow("quoted names with a comma, a colon, digits")
        << QByteArray(R"(gpio:c:"LED,A","x:y","2",2)") << QByteArray("c")
        << QStringList{"=LED,A", "=x:y", "=2", "2"} << false << taken << QByteArray();
    QTest::newRow("a quoted name before the suffix")
        << QByteArray(R"(gpio:c:"A":active-low)") << QByteArray("c") << QStringList{"=A"} << true
        << taken << QByteArray();
    // The quotes keep the last field from being read as the suffix: it stays a line's name, and
    // activeLow stays false.
    QTest::newRow("a line named like the suffix, quoted")
        << QByteArray(R"(gpio:c:"active-low")") << QByteArray("c") << QStringList{"=active-low"}
        << false << taken << QByteArray();

    const QStringList none;
    // Adds a row for a refused value. The chip, lines and activeLow it fills in are placeholders,
    // since gpio() returns before comparing them; an empty about means that what the error names
    // isn't checked.
    const auto refused = [&none](const char* row, const char* value, PortCause cause,
                                 const char* about) {
        QTest::newRow(row) << QByteArray(value) << QByteArray() << none << false << int(cause)
                           << QByteArray(about);
    };
    refused("nothing after gpio:", "gpio:", PortCause::MalformedChoice, "");
    refused("no lines", "gpio:gpiochip0", PortCause::MalformedChoice, "gpiochip0");
    refused("empty lines", "gpio:gpiochip0:", PortCause::MalformedChoice, "gpiochip0:");
    refused("no chip", "gpio::17", PortCause::MalformedChoice, ":17");
    // The suffix is taken off first, which leaves gpiochip0 with no lines; so the error names the
    // chip alone.
    refused("only active-low", "gpio:gpiochip0:active-low", PortCause::MalformedChoice,
            "gpiochip0");
    // For a missing line the error names the whole list, since the empty item has no text of its
    // own to show.
    refused("an empty line", "gpio:gpiochip0:17,,22", PortCause::MissingLine, "17,,22");
    refused("a trailing comma", "gpio:gpiochip0:17,", PortCause::MissingLine, "17,");
    refused("nine lines", "gpio:c:0,1,2,3,4,5,6,7,8", PortCause::TooManyLines, "");
    // Offsets are compared as decimal numbers, not as text: 017 is 17 again, and not octal 15. The
    // error shows the second one as it was typed.
    refused("an offset twice", "gpio:c:17,017", PortCause::NamedTwice, "017");
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number can hold; cut to 32
    // bits it would become offset 0.
    refused("an offset past 32 bits", "gpio:c:4294967296", PortCause::NumberTooLarge, "4294967296");
    refused("a name twice", "gpio:c:LED,1,LED", PortCause::NamedTwice, "LED");
    // Quotes are not part of the name, so the quoted and the bare spelling count as the same line.
    refused("a quoted name twice", R"(gpio:c:"LED",LED)", PortCause::NamedTwice, "LED");
    // Misspelt, the suffix would be taken for the lines and the lines for
    // part of the chip's name.
    refused("the suffix without its hyphen", "gpio:gpiochip0:0,1,2:activelow",
            PortCause::UnknownSuffix, ":activelow");
    refused("the suffix in capitals", "gpio:gpiochip0:0,1,2:Active-Low", PortCause::UnknownSuffix,
            ":Active-Low");
    refused("the suffix twice", "gpio:gpiochip0:0,1,2:active-low:active-low",
            PortCause::SuffixTwice, ":active-low");
    // Spaces are refused, not trimmed, and the error keeps the space so that the user can see it.
    refused("a space after a comma", "gpio:gpiochip0:0, 1,2", PortCause::SpaceAround, " 1");
    refused("a space at the end", "gpio:gpiochip0:RED ", PortCause::SpaceAround, "RED ");
    refused("a quote not closed", R"(gpio:c:1,"LED)", PortCause::BadQuote, R"("LED)");
    refused("text after a quoted name", R"(gpio:c:"LED"x,1)", PortCause::BadQuote, R"("LED")");
    refused("an empty quoted name", R"(gpio:c:1,"")", PortCause::MissingLine, R"(1,"")");
}

// A refused value is checked twice, through parseOptions for the action and through
// GpioSpec::parse for the exact cause. A value that is taken is checked field by field.
void tst_options::gpio()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, chip);
    QFETCH(QStringList, lines);
    QFETCH(bool, activeLow);
    QFETCH(int, cause);
    QFETCH(QByteArray, about);

    const QByteArray arg = "--port=" + value;
    const char* argv[] = {"pupitre", arg.constData()};
    const Options options = parseOptions(2, argv);
    if (cause >= 0) {
        QCOMPARE(options.action, Action::BadUsage);
        QVERIFY(!options.error.empty());
        // Options carries the refusal as text, so the parser is called directly to get at the
        // cause. The mid(5) drops the five characters of "gpio:", as the parser takes only what
        // follows them.
        const PortError e = thrown([&] { GpioSpec::parse(value.mid(5).toStdString()); });
        QCOMPARE_CAUSE(e, PortCause(cause), EINVAL);
        if (!about.isEmpty())
            QCOMPARE(QByteArray::fromStdString(e.name.empty() ? e.subject : e.name), about);
        return;
    }
    QVERIFY2(options.error.empty(), options.error.c_str());
    QCOMPARE(options.action, Action::Run);
    QCOMPARE(options.port.kind, Kind::Gpio);
    QCOMPARE(QByteArray::fromStdString(options.port.gpio.chip), chip);
    QStringList got;
    // The "=" put before names keeps a line named "2" apart from offset 2, which would otherwise
    // give the same string. The order of the lines is compared as well.
    for (const GpioLineRef& line : options.port.gpio.lines)
        got << (line.offset ? QString::number(*line.offset)
                            : "=" + QString::fromStdString(line.name));
    QCOMPARE(got, lines);
    QCOMPARE(options.port.gpio.activeLow, activeLow);
}

namespace {

// Parses one --port argument. The joined bytes sit in a local variable because argv only points at
// them, and they must last until parseOptions returns.
Options parsedPort(const QByteArray& value)
{
    const QByteArray arg = "--port=" + value;
    const char* argv[] = {"pupitre", arg.constData()};
    return parseOptions(2, argv);
}

} // namespace

void tst_options::usbRelay_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("serial");
    // An empty list has two uses: on a row with an error it is a placeholder, and on a row without
    // one it says that the value is to be read as a device.
    QTest::addColumn<QList<unsigned>>("relays");
    QTest::addColumn<QString>("error");

    // The relays expected when the value names none: 1, 2 and 3, in that order.
    const QList<unsigned> lamps{1, 2, 3};
    const QList<unsigned> none;
    QTest::newRow("the only module") << QByteArray("usbrelay") << QByteArray() << lamps << "";
    QTest::newRow("a serial") << QByteArray("usbrelay:PUPI1") << QByteArray("PUPI1") << lamps << "";
    QTest::newRow("a serial and relays") << QByteArray("usbrelay:PUPI1:4,3,2")
                                         << QByteArray("PUPI1") << QList<unsigned>{4, 3, 2} << "";
    // The serial's field is left empty but its colon stays, so that 8,1 falls in the field for
    // relays. The order given is kept, not sorted.
    QTest::newRow("relays without a serial")
        << QByteArray("usbrelay::8,1") << QByteArray() << QList<unsigned>{8, 1} << "";
    QTest::newRow("relays alone, told from a serial by their commas")
        << QByteArray("usbrelay:2,4,6") << QByteArray() << QList<unsigned>{2, 4, 6} << "";
    // A single digit is read as a relay even without a comma, whereas 12345 in the next row is a
    // serial. To use a one-digit serial such as 5, this form alone won't do.
    QTest::newRow("one relay alone")
        << QByteArray("usbrelay:5") << QByteArray() << QList<unsigned>{5} << "";
    QTest::newRow("a serial of digits")
        << QByteArray("usbrelay:12345") << QByteArray("12345") << lamps << "";
    QTest::newRow("a word that begins like the kind is a device")
        << QByteArray("usbrelayX") << QByteArray() << none << "";
    // The relays run from 1 to 8, and this row and the next try the numbers just outside each end.
    QTest::newRow("relay 0") << QByteArray("usbrelay::0,1,2") << QByteArray() << none
                             << "'0' is not a relay: relays are numbered 1 to 8";
    QTest::newRow("relay 9") << QByteArray("usbrelay:AB:1,9") << QByteArray() << none
                             << "'9' is not a relay";
    QTest::newRow("a relay twice")
        << QByteArray("usbrelay::1,2,1") << QByteArray() << none << "relay 1 is named twice";
    QTest::newRow("an empty relay")
        << QByteArray("usbrelay::1,,3") << QByteArray() << none << "a relay is missing";
    // The relays may be left out together with their colon, which gives the default three; once
    // the second colon is there, at least one must follow.
    QTest::newRow("no relays after the second colon")
        << QByteArray("usbrelay:PUPI1:") << QByteArray() << none << "a relay is missing";
    // Only the first two colons separate fields. The rest, 1:2, is taken as a relay and quoted
    // whole in the error.
    QTest::newRow("a third field")
        << QByteArray("usbrelay:A:1:2") << QByteArray() << none << "'1:2' is not understood";
}

void tst_options::usbRelay()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, serial);
    QFETCH(QList<unsigned>, relays);
    QFETCH(QString, error);

    const Options options = parsedPort(value);
    QVERIFY2(QString::fromStdString(options.error).contains(error), options.error.c_str());
    if (!error.isEmpty()) {
        QCOMPARE(options.action, Action::BadUsage);
        return;
    }
    QCOMPARE(options.action, Action::Run);
    // Such a row expects a plain device, so there is no serial or relay list to compare.
    if (relays.isEmpty()) {
        QCOMPARE(options.port.kind, Kind::Device);
        return;
    }
    QCOMPARE(options.port.kind, Kind::UsbRelay);
    QCOMPARE(QByteArray::fromStdString(options.port.usbRelay.serial), serial);
    // Both sides are made lists of the same type, and the comparison covers order as well as
    // content.
    QCOMPARE(
        QList<unsigned>(options.port.usbRelay.relays.begin(), options.port.usbRelay.relays.end()),
        relays);
}

// It stands at global scope, outside the functions, and comes before the first use of the type as
// a column below.
Q_DECLARE_METATYPE(FtdiSpec::By)

void tst_options::ftdi_data()
{
    using By = FtdiSpec::By;
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<By>("by");
    // vendor, product, index, bus, device
    QTest::addColumn<QList<unsigned>>("numbers");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QString>("error");

    // Numbers that a form doesn't give are expected to be 0, so a field filled by mistake shows up
    // in the comparison.
    const QList<unsigned> zero{0, 0, 0, 0, 0};
    QTest::newRow("the only chip") << QByteArray("ftdi") << By::Only << zero << QByteArray() << "";
    QTest::newRow("a bare serial")
        << QByteArray("ftdi:A7001234") << By::Serial << zero << QByteArray("A7001234") << "";
    // Leading zeros don't make the numbers octal: 012 is device 12, not 10.
    QTest::newRow("bus and device") << QByteArray("ftdi:d:001/012") << By::BusDevice
                                    << QList<unsigned>{0, 0, 0, 1, 12} << QByteArray() << "";
    QTest::newRow("an id") << QByteArray("ftdi:i:0x0403:0x6015") << By::VendorProduct
                           << QList<unsigned>{0x403, 0x6015, 0, 0, 0} << QByteArray() << "";
    // Decimal and hexadecimal are both taken: 1027 is 0x403 and 24577 is 0x6001. The last field is
    // the index, 2.
    QTest::newRow("an id and an index")
        << QByteArray("ftdi:i:1027:24577:2") << By::VendorProduct
        << QList<unsigned>{0x403, 0x6001, 2, 0, 0} << QByteArray() << "";
    // After the vendor and product, all the rest is the serial, colons included.
    QTest::newRow("an id and a serial with a colon")
        << QByteArray("ftdi:s:0x0403:0x6001:AB:CD") << By::VendorProductSerial
        << QList<unsigned>{0x403, 0x6001, 0, 0, 0} << QByteArray("AB:CD") << "";
    const QString bad = "names no FTDI chip";
    QTest::newRow("nothing after the colon")
        << QByteArray("ftdi:") << By::Only << zero << QByteArray() << bad;
    QTest::newRow("bus without device")
        << QByteArray("ftdi:d:1") << By::Only << zero << QByteArray() << bad;
    // 256 is the first number past the limit; kept in 8 bits it would turn into bus 0.
    QTest::newRow("a bus past 255")
        << QByteArray("ftdi:d:256/1") << By::Only << zero << QByteArray() << bad;
    QTest::newRow("an id without a product")
        << QByteArray("ftdi:i:0x0403") << By::Only << zero << QByteArray() << bad;
    // Cut to 16 bits, 0x10403 would become 0x0403 and pass for an ordinary vendor, so the range
    // has to be checked before the number is narrowed.
    QTest::newRow("an id past 16 bits")
        << QByteArray("ftdi:i:0x10403:0x6001") << By::Only << zero << QByteArray() << bad;
    QTest::newRow("an id and no serial")
        << QByteArray("ftdi:s:0x0403:0x6001") << By::Only << zero << QByteArray() << bad;
    // An unknown letter followed by a colon is refused and not taken for a serial, although a bare
    // word after "ftdi:" is one.
    QTest::newRow("a form libftdi does not have")
        << QByteArray("ftdi:x:1") << By::Only << zero << QByteArray() << bad;
}

void tst_options::ftdi()
{
    QFETCH(QByteArray, value);
    QFETCH(FtdiSpec::By, by);
    QFETCH(QList<unsigned>, numbers);
    QFETCH(QByteArray, serial);
    QFETCH(QString, error);

    const Options options = parsedPort(value);
    QVERIFY2(QString::fromStdString(options.error).contains(error), options.error.c_str());
    if (!error.isEmpty()) {
        QCOMPARE(options.action, Action::BadUsage);
        return;
    }
    QCOMPARE(options.port.kind, Kind::Ftdi);
    const FtdiSpec& spec = options.port.ftdi;
    QCOMPARE(spec.by, by);
    // The inner parentheses are needed: the preprocessor doesn't treat braces as grouping, and the
    // commas in the list would split it into several macro arguments.
    QCOMPARE((QList<unsigned>{spec.vendor, spec.product, spec.index, spec.bus, spec.device}),
             numbers);
    QCOMPARE(QByteArray::fromStdString(spec.serial), serial);
}

void tst_options::portSetting_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("user"); // the user's file; empty for none
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("port"); // the value taken
    QTest::addColumn<QString>("from");    // "home", "etc" or "" for the command line
    QTest::addColumn<QString>("error");

    const QByteArrayList none;
    const auto run = Action::Run;
    QTest::newRow("no setting: the port at 0x378")
        << none << QByteArray() << QByteArray() << run << Kind::KernelPortAtAddress << QByteArray()
        << ""
        << "";
    QTest::newRow("the user's setting") << none << QByteArray("port=-\n") << QByteArray() << run
                                        << Kind::Virtual << QByteArray("-") << "home"
                                        << "";
    // The commas are not quoted in the file, yet the value must come back as one string and not as
    // a list cut at each comma. The spaces around the equals sign are dropped.
    QTest::newRow("the machine's setting, written by hand with commas")
        << none << QByteArray() << QByteArray("port = gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22\n")
        << run << Kind::Gpio << QByteArray("gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22") << "etc"
        << "";
    // A port under [General] counts the same as one written before any section, as in the rows
    // above.
    QTest::newRow("the user's wins over the machine's")
        << none << QByteArray("[General]\nport=/dev/parport1\n") << QByteArray("port=-\n") << run
        << Kind::Device << QByteArray("/dev/parport1") << "home"
        << "";
    // A port in another section is no port setting, so the search goes on to the machine's file.
    // The quotes around that file's value are not part of it.
    QTest::newRow("a user's file without a port leaves the machine's")
        << none << QByteArray("[other]\nport=-\n") << QByteArray("port=\"gpio:c:1,2,3\"\n") << run
        << Kind::Gpio << QByteArray("gpio:c:1,2,3") << "etc"
        << "";
    QTest::newRow("--port wins over a setting")
        << QByteArrayList{"--port=/dev/parport2"} << QByteArray("port=-\n") << QByteArray() << run
        << Kind::Device << QByteArray("/dev/parport2") << ""
        << "";
    QTest::newRow("--port wins over a bad setting, which is not even read")
        << QByteArrayList{"--port=-"} << QByteArray("port=gpio:\n") << QByteArray() << run
        << Kind::Virtual << QByteArray("-") << ""
        << "";
    // The message says where the setting is and quotes it, then gives the same complaint as a bad
    // --port. The action is BadSetting, and portFile stays empty because no setting was taken.
    QTest::newRow("a bad setting, as a bad --port, naming its file")
        << none << QByteArray("port=gpio:gpiochip0\n") << QByteArray() << Action::BadSetting
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "the port set in HOME/pupitre/pupitre.conf (port=gpio:gpiochip0): --port=gpio: needs "
           "a chip and its lines";
    // A key with nothing after it counts as set and is refused; it doesn't fall back to the port
    // at 0x378.
    QTest::newRow("an empty setting")
        << none << QByteArray() << QByteArray("port=\n") << Action::BadSetting
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "the port set in ETC/pupitre/pupitre.conf (port=): --port needs a value";
    // Here an error and an action other than a refusal go together: ListPorts stays, with the
    // message beside it.
    QTest::newRow("the listing says what is wrong with the setting, and still lists")
        << QByteArrayList{"--list-ports"} << QByteArray("port=gpio::1\n") << QByteArray()
        << Action::ListPorts << Kind::KernelPortAtAddress << QByteArray() << ""
        << "needs a chip and its lines";
    QTest::newRow("help needs no setting")
        << QByteArrayList{"--help"} << QByteArray("port=gpio:\n") << QByteArray() << Action::Help
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "";
    // The user's file holds a good port, but only one given with --port can be remembered.
    QTest::newRow("--remember needs a port on the command line")
        << QByteArrayList{"--remember"} << QByteArray("port=-\n") << QByteArray()
        << Action::BadUsage << Kind::KernelPortAtAddress << QByteArray() << ""
        << "--remember needs the port to remember";
}

void tst_options::portSetting()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, machine);
    QFETCH(Action, action);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, port);
    QFETCH(QString, from);
    QFETCH(QString, error);

    QTemporaryDir dir;
    configureIn(dir);
    const auto write = [&](const QString& folder, const QByteArray& text) {
        // An empty column means no file at all, so a row that wants a file without a port has to
        // put some other text in it.
        if (text.isEmpty())
            return;
        QVERIFY(QDir().mkpath(dir.filePath(folder + "/pupitre")));
        // The file is closed, and so flushed, when this object goes out of scope, before
        // applyPortSetting reads it.
        QFile file(dir.filePath(folder + "/pupitre/pupitre.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("home", user);
    write("etc", machine);

    std::vector<const char*> argv{"pupitre"};
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    // Not const, unlike in the other tests: applyPortSetting changes this same object, and must
    // come after parsing because it depends on whether --port was given.
    Options options = parseOptions(int(argv.size()), argv.data());
    applyPortSetting(options);

    // The temporary folder has a new name on each run, so its paths are replaced with fixed words
    // that the table can hold.
    const QString said = QString::fromStdString(options.error)
                             .replace(dir.filePath("home"), "HOME")
                             .replace(dir.filePath("etc"), "ETC");
    QVERIFY2(said.contains(error), qPrintable(said));
    QCOMPARE(said.isEmpty(), error.isEmpty());
    QCOMPARE(options.action, action);
    QCOMPARE(options.port.kind, kind);
    // The value is compared only when the program would run; rows that end in another action leave
    // that column as a placeholder.
    if (action == Action::Run)
        QCOMPARE(QByteArray::fromStdString(options.portValue), port);
    QCOMPARE(QString::fromStdString(options.portFile),
             from.isEmpty() ? QString() : dir.filePath(from + "/pupitre/pupitre.conf"));
}

void tst_options::rememberedPortReadsBack_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("virtual") << QByteArray("-");
    QTest::newRow("lines with commas") << QByteArray("gpio:pinctrl-rp1:GPIO17,GPIO27,GPIO22");
    QTest::newRow("a label with colons") << QByteArray("gpio:INT34C5:00:3,RELAY,4:active-low");
    // In an INI file these characters can start a comment, separate key from value, quote or
    // escape. The bytes meant are /dev/my port;#1="a"\b, and all of them must come back.
    QTest::newRow("INI's own characters") << QByteArray("/dev/my port;#1=\"a\"\\b");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("/dev/\xff\xfeport");
}

// Nothing creates the settings folder here, so the first rememberPort has to do it; the second
// then finds a file already in place.
void tst_options::rememberedPortReadsBack()
{
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    configureIn(dir);
    std::string error;
    QVERIFY2(rememberPort("/dev/parport9", error), error.c_str()); // replaced, not added to
    QVERIFY2(rememberPort(value.toStdString(), error), error.c_str());
    QCOMPARE(QString::fromStdString(userSettingsFile()), dir.filePath("home/pupitre/pupitre.conf"));
    const auto setting = configuredPort(error);
    QVERIFY2(error.empty(), error.c_str());
    // Checked before the value is read below, since a setting that was not found has none, and the
    // error alone wouldn't tell.
    QVERIFY(setting);
    QCOMPARE(QByteArray::fromStdString(setting->value), value);
}

// Runs the tests without creating an application object, so what is called here has to work
// without one.
QTEST_APPLESS_MAIN(tst_options)
#include "tst_options.moc"
