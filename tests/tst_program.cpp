// SPDX-License-Identifier: MIT
// The built program as a user starts it: its command line, its virtual port,
// and the errors it ends with.

#include "Program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

class tst_program : public QObject {
    Q_OBJECT

private slots:
    void virtualPortPrintsEveryStepAsItHappens();
    void withoutAPortAtTheAddressItEndsBeforeTheWindow();
    void badCommandLine_data();
    void badCommandLine();
    void unusablePort_data();
    void unusablePort();
    void helpAndVersion_data();
    void helpAndVersion();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();

    void readerGoneMidRunIsReported();
    void fullOutputIsReportedAtStartUp();
    void permissionDeniedOnTheDevice();
    void closingEndsWithStatusZeroAndWritesNoMore_data();
    void closingEndsWithStatusZeroAndWritesNoMore();
};

void tst_program::virtualPortPrintsEveryStepAsItHappens()
{
    Program pupitre({"--port=-"});
    pupitre.process.start();
    const auto lines = pupitre.lines(5);
    pupitre.process.kill();
    pupitre.process.waitForFinished();

    QCOMPARE(lines.size(), std::size_t(5));
    const QList<QByteArray> expected{"0x378 0x01", "0x378 0x02", "0x378 0x04", "0x378 0x01",
                                     "0x378 0x02"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].text, expected[qsizetype(i)]);
    // About 300 ms apart, seen through a pipe: a loose window, not a timing test.
    const double mean = double(lines.back().atMs - lines.front().atMs) / double(lines.size() - 1);
    QVERIFY2(mean > 200 && mean < 900, qPrintable(QString::number(mean)));
}

void tst_program::withoutAPortAtTheAddressItEndsBeforeTheWindow()
{
    if (QFile::exists("/proc/sys/dev/parport/parport0"))
        QSKIP("this machine has a parallel port");
    Program pupitre({});
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: No parallel port at 0x378: "), qPrintable(err));
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty());
}

void tst_program::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty value") << QStringList{"--port="} << "--port needs a value";
    QTest::newRow("missing value") << QStringList{"--port"} << "--port needs a value";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << "unknown option '--verbose'";
    QTest::newRow("repeated option") << QStringList{"--port=-", "--port=-"} << "more than once";
    QTest::newRow("argument") << QStringList{"/dev/parport0"} << "unexpected argument";
}

void tst_program::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    Program pupitre(args);
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 2);
    const QString err = pupitre.err();
    QVERIFY2(err.contains(says) && err.contains("Usage: pupitre [--port=PORT]"), qPrintable(err));
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty()); // no byte on any port
}

void tst_program::unusablePort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("says");
    QTest::newRow("not a parallel port")
        << QByteArray("/dev/null") << "/dev/null is not a parallel port";
    QTest::newRow("missing device") << QByteArray("/nonexistent") << "No such device: /nonexistent";
    QTest::newRow("folder") << QByteArray("/") << "/ is a folder";
    QTest::newRow("very long") << "/dev/" + QByteArray(100000, 'x') << "too long to be a device";
    QTest::newRow("not UTF-8") << QByteArray("/dev/parport\xff\xfe")
                               << "No such device: /dev/parport";
}

void tst_program::unusablePort()
{
    QFETCH(QByteArray, port);
    QFETCH(QString, says);
    // Arguments that are not UTF-8 would not survive QProcess's conversion:
    // bash hands them over as the bytes they are.
    QByteArray escaped;
    for (char c : port) {
        if (uchar(c) < 0x80 && c != '\\' && c != '%')
            escaped += c;
        else
            escaped += "\\x" + QByteArray::number(uchar(c), 16);
    }
    Program pupitre({});
    pupitre.process.setProgram("/bin/bash");
    pupitre.process.setArguments({"-c",
                                  R"sh(exec "$PUPITRE_BINARY" "--port=$(printf '%b' "$1")")sh",
                                  "bash", QString::fromLatin1(escaped)});
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains(says), qPrintable(err.left(300)));
    QVERIFY2(err.size() < 600, "the message stays one readable line");
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty());
}

void tst_program::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    QTest::newRow("--help") << "--help"
                            << "Usage: pupitre [--port=PORT]";
    QTest::newRow("-h") << "-h"
                        << "--port=PORT";
    QTest::newRow("--version") << "--version"
                               << "pupitre 1.";
}

void tst_program::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, says);
    Program pupitre({option});
    // No display is needed to ask for help.
    auto env = pupitre.process.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":99999");
    pupitre.process.setProcessEnvironment(env);
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 0);
    QVERIFY(QString::fromLocal8Bit(pupitre.process.readAllStandardOutput()).contains(says));
}

void tst_program::speaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // on standard error, or on standard output for status 0

    const QString es = "es_ES.UTF-8";
    QTest::newRow("missing device, Spanish")
        << es << QStringList{"--port=/dev/nonexistent"} << 1
        << "pupitre: No existe el dispositivo: /dev/nonexistent.";
    QTest::newRow("missing device, English") << "C.UTF-8" << QStringList{"--port=/dev/nonexistent"}
                                             << 1 << "pupitre: No such device: /dev/nonexistent.";
    QTest::newRow("bad option, Spanish")
        << es << QStringList{"--bogus"} << 2 << "pupitre: opción desconocida «--bogus»";
    QTest::newRow("help, Spanish") << es << QStringList{"--help"} << 0 << "Uso: pupitre";
    QTest::newRow("not a GPIO chip, Spanish") << es << QStringList{"--port=gpio:/dev/null:1,2,3"}
                                              << 1 << "pupitre: /dev/null no es un chip GPIO";
    QTest::newRow("malformed GPIO lines, Spanish")
        << es << QStringList{"--port=gpio:gpiochip0"} << 2
        << "pupitre: --port=gpio: necesita un chip y sus líneas";
}

void tst_program::speaksTheUsersLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    Program pupitre(args);
    auto env = pupitre.process.processEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(name);
    env.insert("LANG", lang);
    pupitre.process.setProcessEnvironment(env);
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), status);
    const QString said = status == 0 ? QString::fromUtf8(pupitre.process.readAllStandardOutput())
                                     : QString::fromUtf8(pupitre.process.readAllStandardError());
    QVERIFY2(said.contains(says), qPrintable(said.left(400)));
}

void tst_program::readerGoneMidRunIsReported()
{
    // The reader takes two steps and leaves; the third write meets a closed pipe.
    Program pupitre({});
    pupitre.process.setProgram("/bin/bash");
    QTemporaryDir dir;
    const QString got = dir.filePath("got");
    pupitre.process.setArguments(
        {"-c", R"sh(exec 3> >(head -n 2 > "$1"); "$PUPITRE_BINARY" --port=- >&3)sh", "bash", got});
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: The virtual port's reader has gone away"), qPrintable(err));
    QFile lines(got);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    QCOMPARE(lines.readAll(), QByteArray("0x378 0x01\n0x378 0x02\n"));
}

void tst_program::fullOutputIsReportedAtStartUp()
{
    Program pupitre({"--port=-"});
    pupitre.process.setStandardOutputFile("/dev/full");
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: The virtual port's output is full"), qPrintable(err));
}

void tst_program::permissionDeniedOnTheDevice()
{
    // A device the user may not open. Root may open anything, so as root the
    // program runs as nobody, from a copy it can reach.
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    const QString device = dir.filePath("parport0");
    QFile(device).open(QIODevice::WriteOnly);
    QFile::setPermissions(device, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString binary = dir.filePath("pupitre");
    QVERIFY(QFile::copy(Program::binary(), binary));

    Program pupitre({"--port=" + device});
    if (::geteuid() == 0) {
        pupitre.process.setProgram("setpriv");
        pupitre.process.setArguments(
            {"--reuid=65534", "--regid=65534", "--clear-groups", binary, "--port=" + device});
        auto env = pupitre.process.processEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        pupitre.process.setProcessEnvironment(env);
    }
    QVERIFY(pupitre.run());
    const QString err = pupitre.err();
    QCOMPARE(pupitre.process.exitCode(), 1);
    QVERIFY2(err.contains("pupitre: Permission denied on " + device + ": join the 'lp' group"),
             qPrintable(err));
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty());
}

void tst_program::closingEndsWithStatusZeroAndWritesNoMore_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("afterLines");
    QTest::newRow("terminated right after a step") << int(SIGTERM) << 2;
    QTest::newRow("interrupted right after start-up") << int(SIGINT) << 1;
    QTest::newRow("hung up") << int(SIGHUP) << 3;
}

void tst_program::closingEndsWithStatusZeroAndWritesNoMore()
{
    QFETCH(int, signal);
    QFETCH(int, afterLines);
    Program pupitre({"--port=-"});
    pupitre.process.start();
    const auto lines = pupitre.lines(std::size_t(afterLines));
    QCOMPARE(lines.size(), std::size_t(afterLines));
    ::kill(pid_t(pupitre.process.processId()), signal);
    QVERIFY(pupitre.process.waitForFinished(10000));
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 0);
    QCOMPARE(pupitre.process.readAllStandardOutput(), QByteArray()); // nothing after the close
}

QTEST_GUILESS_MAIN(tst_program)
#include "tst_program.moc"
