// SPDX-License-Identifier: MIT
// The command line, taken as raw bytes.

#include "Options.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
    void portSetting_data();
    void portSetting();
    void rememberedPortReadsBack_data();
    void rememberedPortReadsBack();

private:
    // The user's and the machine's configuration folders, in a folder of the
    // test's own: the user's real settings are never read or written.
    void configureIn(const QTemporaryDir& dir)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("home")));
        qputenv("XDG_CONFIG_DIRS",
                QFile::encodeName(dir.filePath("none") + ":" + dir.filePath("etc")));
    }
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
    QTest::addColumn<QString>("error");

    QTest::newRow("offsets on a chip's name")
        << QByteArray("gpio:gpiochip0:17,27,22") << QByteArray("gpiochip0")
        << QStringList{"17", "27", "22"} << false << "";
    QTest::newRow("names on a label, active-low")
        << QByteArray("gpio:pinctrl-rp1:GPIO17,GPIO27,GPIO22:active-low")
        << QByteArray("pinctrl-rp1") << QStringList{"=GPIO17", "=GPIO27", "=GPIO22"} << true << "";
    QTest::newRow("a path") << QByteArray("gpio:/dev/gpiochip4:5") << QByteArray("/dev/gpiochip4")
                            << QStringList{"5"} << false << "";
    QTest::newRow("a label with colons of its own")
        << QByteArray("gpio:INT34C5:00:3,RELAY,4") << QByteArray("INT34C5:00")
        << QStringList{"3", "=RELAY", "4"} << false << "";
    QTest::newRow("eight lines") << QByteArray("gpio:c:0,1,2,3,4,5,6,7") << QByteArray("c")
                                 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"} << false
                                 << "";
    const QStringList none;
    QTest::newRow("nothing after gpio:")
        << QByteArray("gpio:") << QByteArray() << none << false << "needs a chip and its lines";
    QTest::newRow("no lines") << QByteArray("gpio:gpiochip0") << QByteArray() << none << false
                              << "needs a chip and its lines, as in --port=gpio:gpiochip0:17,27,22";
    QTest::newRow("empty lines") << QByteArray("gpio:gpiochip0:") << QByteArray() << none << false
                                 << "needs a chip and its lines";
    QTest::newRow("no chip") << QByteArray("gpio::17") << QByteArray() << none << false
                             << "needs a chip and its lines";
    QTest::newRow("only active-low") << QByteArray("gpio:gpiochip0:active-low") << QByteArray()
                                     << none << false << "needs a chip and its lines";
    QTest::newRow("an empty line") << QByteArray("gpio:gpiochip0:17,,22") << QByteArray() << none
                                   << false << "a line is missing in '17,,22'";
    QTest::newRow("a trailing comma")
        << QByteArray("gpio:gpiochip0:17,") << QByteArray() << none << false << "a line is missing";
    QTest::newRow("nine lines") << QByteArray("gpio:c:0,1,2,3,4,5,6,7,8") << QByteArray() << none
                                << false << "at most 8 lines";
    QTest::newRow("an offset twice") << QByteArray("gpio:c:17,017") << QByteArray() << none << false
                                     << "line 017 is named twice";
    QTest::newRow("an offset past 32 bits")
        << QByteArray("gpio:c:4294967296") << QByteArray() << none << false
        << "4294967296 is too large to be a line's offset";
    QTest::newRow("a name twice") << QByteArray("gpio:c:LED,1,LED") << QByteArray() << none << false
                                  << "line LED is named twice";
}

void tst_options::gpio()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, chip);
    QFETCH(QStringList, lines);
    QFETCH(bool, activeLow);
    QFETCH(QString, error);

    const QByteArray arg = "--port=" + value;
    const char* argv[] = {"pupitre", arg.constData()};
    const Options options = parseOptions(2, argv);
    QVERIFY2(QString::fromStdString(options.error).contains(error), options.error.c_str());
    if (!error.isEmpty()) {
        QCOMPARE(options.action, Action::BadUsage);
        return;
    }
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
    QTest::newRow("the machine's setting, written by hand with commas")
        << none << QByteArray() << QByteArray("port = gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22\n")
        << run << Kind::Gpio << QByteArray("gpio:pinctrl-bcm2711:GPIO17,GPIO27,GPIO22") << "etc"
        << "";
    QTest::newRow("the user's wins over the machine's")
        << none << QByteArray("[General]\nport=/dev/parport1\n") << QByteArray("port=-\n") << run
        << Kind::Device << QByteArray("/dev/parport1") << "home"
        << "";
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
    QTest::newRow("a bad setting, as a bad --port, naming its file")
        << none << QByteArray("port=gpio:gpiochip0\n") << QByteArray() << Action::BadSetting
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "the port set in HOME/pupitre/pupitre.conf (port=gpio:gpiochip0): --port=gpio: needs "
           "a chip and its lines";
    QTest::newRow("an empty setting")
        << none << QByteArray() << QByteArray("port=\n") << Action::BadSetting
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "the port set in ETC/pupitre/pupitre.conf (port=): --port needs a value";
    QTest::newRow("the listing says what is wrong with the setting, and still lists")
        << QByteArrayList{"--list-ports"} << QByteArray("port=gpio::1\n") << QByteArray()
        << Action::ListPorts << Kind::KernelPortAtAddress << QByteArray() << ""
        << "needs a chip and its lines";
    QTest::newRow("help needs no setting")
        << QByteArrayList{"--help"} << QByteArray("port=gpio:\n") << QByteArray() << Action::Help
        << Kind::KernelPortAtAddress << QByteArray() << ""
        << "";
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
        if (text.isEmpty())
            return;
        QVERIFY(QDir().mkpath(dir.filePath(folder + "/pupitre")));
        QFile file(dir.filePath(folder + "/pupitre/pupitre.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("home", user);
    write("etc", machine);

    std::vector<const char*> argv{"pupitre"};
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    Options options = parseOptions(int(argv.size()), argv.data());
    applyPortSetting(options);

    const QString said = QString::fromStdString(options.error)
                             .replace(dir.filePath("home"), "HOME")
                             .replace(dir.filePath("etc"), "ETC");
    QVERIFY2(said.contains(error), qPrintable(said));
    QCOMPARE(said.isEmpty(), error.isEmpty());
    QCOMPARE(options.action, action);
    QCOMPARE(options.port.kind, kind);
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
    QTest::newRow("INI's own characters") << QByteArray("/dev/my port;#1=\"a\"\\b");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("/dev/\xff\xfeport");
}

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
    QVERIFY(setting);
    QCOMPARE(QByteArray::fromStdString(setting->value), value);
}

QTEST_APPLESS_MAIN(tst_options)
#include "tst_options.moc"
