// SPDX-License-Identifier: MIT
// The command line, taken as raw bytes.

#include "Options.h"
#include "PortErrors.h"

#include <QTest>

using namespace pupitre;
using Action = Options::Action;
using Kind = PortChoice::Kind;

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Kind)

class tst_options : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void gpio_data();
    void gpio();
};

void tst_options::parse_data()
{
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
    QTest::newRow("device, separate value") << QByteArrayList{"--port", "/dev/parport1"} << run
                                            << Kind::Device << QByteArray("/dev/parport1") << "";
    QTest::newRow("bytes that are not UTF-8 kept as they are")
        << QByteArrayList{"--port=/dev/\xff\xfeport"} << run << Kind::Device
        << QByteArray("/dev/\xff\xfeport") << "";
    QTest::newRow("help") << QByteArrayList{"--help"} << Action::Help << Kind::KernelPortAtAddress
                          << QByteArray() << "";
    QTest::newRow("short help") << QByteArrayList{"-h"} << Action::Help << Kind::KernelPortAtAddress
                                << QByteArray() << "";
    QTest::newRow("version") << QByteArrayList{"--version"} << Action::Version
                             << Kind::KernelPortAtAddress << QByteArray() << "";
    QTest::newRow("empty value") << QByteArrayList{"--port="} << bad << Kind::KernelPortAtAddress
                                 << QByteArray() << "--port needs a value";
    QTest::newRow("no value") << QByteArrayList{"--port"} << bad << Kind::KernelPortAtAddress
                              << QByteArray() << "--port needs a value";
    QTest::newRow("repeated") << QByteArrayList{"--port=-", "--port=-"} << bad << Kind::Virtual
                              << QByteArray() << "more than once";
    QTest::newRow("unknown option")
        << QByteArrayList{"--speed=20"} << bad << Kind::KernelPortAtAddress << QByteArray()
        << "unknown option '--speed=20'";
    QTest::newRow("Qt's own options are not ours")
        << QByteArrayList{"-platform", "xcb"} << bad << Kind::KernelPortAtAddress << QByteArray()
        << "unknown option '-platform'";
    QTest::newRow("argument") << QByteArrayList{"parport0"} << bad << Kind::KernelPortAtAddress
                              << QByteArray() << "unexpected argument 'parport0'";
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

    std::vector<const char*> argv{"pupitre"};
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    const Options options = parseOptions(int(argv.size()), argv.data());

    QCOMPARE(options.action, action);
    QCOMPARE(options.port.kind, kind);
    QCOMPARE(QByteArray::fromStdString(options.port.device), device);
    QVERIFY2(QString::fromStdString(options.error).contains(error), options.error.c_str());
    QCOMPARE(options.error.empty(), error.isEmpty());
}

void tst_options::gpio_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("chip");
    QTest::addColumn<QStringList>("lines"); // "17" for an offset, "=NAME" for a name
    QTest::addColumn<bool>("activeLow");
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
    QTest::newRow("a label with colons of its own")
        << QByteArray("gpio:INT34C5:00:3,RELAY,4") << QByteArray("INT34C5:00")
        << QStringList{"3", "=RELAY", "4"} << false << taken << QByteArray();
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
    QTest::newRow("a line named like the suffix, quoted")
        << QByteArray(R"(gpio:c:"active-low")") << QByteArray("c") << QStringList{"=active-low"}
        << false << taken << QByteArray();

    const QStringList none;
    const auto refused = [&none](const char* row, const char* value, PortCause cause,
                                 const char* about) {
        QTest::newRow(row) << QByteArray(value) << QByteArray() << none << false << int(cause)
                           << QByteArray(about);
    };
    refused("nothing after gpio:", "gpio:", PortCause::MalformedChoice, "");
    refused("no lines", "gpio:gpiochip0", PortCause::MalformedChoice, "gpiochip0");
    refused("empty lines", "gpio:gpiochip0:", PortCause::MalformedChoice, "gpiochip0:");
    refused("no chip", "gpio::17", PortCause::MalformedChoice, ":17");
    refused("only active-low", "gpio:gpiochip0:active-low", PortCause::MalformedChoice,
            "gpiochip0");
    refused("an empty line", "gpio:gpiochip0:17,,22", PortCause::MissingLine, "17,,22");
    refused("a trailing comma", "gpio:gpiochip0:17,", PortCause::MissingLine, "17,");
    refused("nine lines", "gpio:c:0,1,2,3,4,5,6,7,8", PortCause::TooManyLines, "");
    refused("an offset twice", "gpio:c:17,017", PortCause::NamedTwice, "017");
    refused("an offset past 32 bits", "gpio:c:4294967296", PortCause::NumberTooLarge, "4294967296");
    refused("a name twice", "gpio:c:LED,1,LED", PortCause::NamedTwice, "LED");
    refused("a quoted name twice", R"(gpio:c:"LED",LED)", PortCause::NamedTwice, "LED");
    // Misspelt, the suffix would be taken for the lines and the lines for
    // part of the chip's name.
    refused("the suffix without its hyphen", "gpio:gpiochip0:0,1,2:activelow",
            PortCause::UnknownSuffix, ":activelow");
    refused("the suffix in capitals", "gpio:gpiochip0:0,1,2:Active-Low", PortCause::UnknownSuffix,
            ":Active-Low");
    refused("the suffix twice", "gpio:gpiochip0:0,1,2:active-low:active-low",
            PortCause::SuffixTwice, ":active-low");
    refused("a space after a comma", "gpio:gpiochip0:0, 1,2", PortCause::SpaceAround, " 1");
    refused("a space at the end", "gpio:gpiochip0:RED ", PortCause::SpaceAround, "RED ");
    refused("a quote not closed", R"(gpio:c:1,"LED)", PortCause::BadQuote, R"("LED)");
    refused("text after a quoted name", R"(gpio:c:"LED"x,1)", PortCause::BadQuote, R"("LED")");
    refused("an empty quoted name", R"(gpio:c:1,"")", PortCause::MissingLine, R"(1,"")");
}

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
    for (const GpioLineRef& line : options.port.gpio.lines)
        got << (line.offset ? QString::number(*line.offset)
                            : "=" + QString::fromStdString(line.name));
    QCOMPARE(got, lines);
    QCOMPARE(options.port.gpio.activeLow, activeLow);
}

QTEST_APPLESS_MAIN(tst_options)
#include "tst_options.moc"
