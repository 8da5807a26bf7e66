// The command line, taken as raw bytes.

#include "Options.h"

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

QTEST_APPLESS_MAIN(tst_options)
#include "tst_options.moc"
