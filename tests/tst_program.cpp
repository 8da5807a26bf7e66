// SPDX-License-Identifier: MIT
// The built program as a user starts it: its command line, its virtual port,
// and the errors it ends with.

#include "Program.h"
#include "port/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Starts the built program as a child process under many conditions and judges it from outside: by
// what it prints, its exit status and how it answers signals. A slot whose name ends in _data
// fills a table, and Qt Test runs the slot of the same name once per row, which reads the row back
// with QFETCH. A test sets arguments, environment, settings files or a shell line on a Program
// first and starts it afterwards, since a running child no longer sees such changes. The expected
// statuses follow one scheme: 0 for a requested end, 1 for a port, output or display that fails, 2
// for a command line or setting that is badly written.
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

    void aReaderThatStopsReadingNeitherFreezesNorDeafens_data();
    void aReaderThatStopsReadingNeitherFreezesNorDeafens();
    void closedStandardDescriptors_data();
    void closedStandardDescriptors();
    void signalsIgnoredAtStartStayIgnored_data();
    void signalsIgnoredAtStartStayIgnored();
    void helpThatCannotBeWritten_data();
    void helpThatCannotBeWritten();
    void anErrorMessageBoxGivesWayToASignal_data();
    void anErrorMessageBoxGivesWayToASignal();
    void theSetPortIsDrivenWithoutAnOption_data();
    void theSetPortIsDrivenWithoutAnOption();
    void aBadSettingIsABadPortNamingItsFile();
    void rememberKeepsAPortOnceItHasBeenDriven();
    void aPortThatFailsIsNotRemembered();
    void listsWhatCanBeDriven();
    void withoutADisplayItSaysSoAndEndsWithStatusOne_data();
    void withoutADisplayItSaysSoAndEndsWithStatusOne();
};

namespace {

// The program started from bash, which sets up its descriptors and signals
// as a shell user's line would ("$@" are `args`).
void fromShell(Program& pupitre, const QString& line, const QStringList& args = {})
{
    // Replaces the program and arguments the Program was built with, so the shell line itself must
    // start the binary, which the callers do through $PUPITRE_BINARY. The word "bash" after the
    // line becomes $0, which makes args[0] reach the line as "$1".
    pupitre.process.setProgram("/bin/bash");
    pupitre.process.setArguments(QStringList{"-c", line, "bash"} + args);
}

// Waits until `condition` holds, for `limitMs` at most.
template <typename Condition> bool eventually(Condition&& condition, int limitMs = 10000)
{
    // The condition is tested before the clock is looked at, so one that already holds succeeds
    // without a wait, and it is evaluated at least once whatever the limit.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        // qWait runs the event loop while it waits, so QProcess can go on collecting output and
        // noticing the child's end between two looks.
        QTest::qWait(10);
    }
    return true;
}

} // namespace

void tst_program::virtualPortPrintsEveryStepAsItHappens()
{
    Program pupitre({"--port=-"});
    pupitre.process.start();
    // Five lines are one more than a full round of the three steps, so the return from 0x04 to
    // 0x01 is seen as well as the way up.
    const auto lines = pupitre.lines(5);
    // With the virtual port the program goes on stepping until it is told to stop. How it ends is
    // not the subject here, so it is killed and its status is left unchecked.
    pupitre.process.kill();
    pupitre.process.waitForFinished();

    QCOMPARE(lines.size(), std::size_t(5));
    const QList<QByteArray> expected{"0x378 0x01", "0x378 0x02", "0x378 0x04", "0x378 0x01",
                                     "0x378 0x02"};
    // The size was compared first because a shorter list would make the later front() and back()
    // invalid and the mean a division by zero or worse.
    for (std::size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].text, expected[qsizetype(i)]);
    // About 300 ms apart, seen through a pipe: a loose window, not a timing test.
    const double mean = double(lines.back().atMs - lines.front().atMs) / double(lines.size() - 1);
    // Five lines have four gaps: a first line at 50 ms and a last at 1250 ms give 1200 / 4 = 300.
    // The lower bound is what catches lines held back in a buffer and delivered together, whose
    // mean would be near 0.
    QVERIFY2(mean > 200 && mean < 900, qPrintable(QString::number(mean)));
}

void tst_program::withoutAPortAtTheAddressItEndsBeforeTheWindow()
{
    // The kernel's parport driver creates this entry for the first port it registers. With such a
    // port the program might really drive it, and the expected error would not come.
    if (QFile::exists("/proc/sys/dev/parport/parport0"))
        QSKIP("this machine has a parallel port");
    // No arguments and no settings file: the program falls back on the address 0x378 that the
    // message below names.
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
    // The two values are equal on purpose: the repetition itself is refused, not a conflict
    // between values.
    QTest::newRow("repeated option") << QStringList{"--port=-", "--port=-"} << "more than once";
    // A device path is refused when it stands alone; it has to be given through --port=.
    QTest::newRow("argument") << QStringList{"/dev/parport0"} << "unexpected argument";
}

void tst_program::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    Program pupitre(args);
    QVERIFY(pupitre.run());
    // Status 2 sets a mistake in the command line apart from a port that was named properly but
    // cannot be driven, which ends with 1.
    QCOMPARE(pupitre.process.exitCode(), 2);
    const QString err = pupitre.err();
    // Both parts are required: the sentence about this particular mistake and the usage line that
    // shows the right form.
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
    // The path has 100005 bytes. Besides the refusal, this row tests the length check in the test
    // body: a message quoting the whole path would break the 600 character limit.
    QTest::newRow("very long") << "/dev/" + QByteArray(100000, 'x') << "too long to be a device";
    // The expected text stops before the two invalid bytes, so the row does not fix how they are
    // shown.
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
    // Plain ASCII passes unchanged and the rest becomes a hex escape: byte 0xff turns into \xff
    // and a backslash into \x5c. The values escaped here take two hex digits each, the most bash
    // reads after \x, so a following letter or digit is not swallowed.
    for (char c : port) {
        if (uchar(c) < 0x80 && c != '\\' && c != '%')
            escaped += c;
        else
            escaped += "\\x" + QByteArray::number(uchar(c), 16);
    }
    Program pupitre({});
    pupitre.process.setProgram("/bin/bash");
    // printf '%b' turns the escapes back into raw bytes inside the shell, after QProcess has
    // converted its arguments. Because of exec the program takes bash's place, so the exit status
    // read below is its own.
    pupitre.process.setArguments({"-c",
                                  R"sh(exec "$PUPITRE_BINARY" "--port=$(printf '%b' "$1")")sh",
                                  "bash", QString::fromLatin1(escaped)});
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    // The failure text is cut to 300 characters, so that a message that did quote the very long
    // path would not flood the test log.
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
    // The text ends after "1." so that a new minor version does not break the row.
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
    // The xcb platform is asked for with a display number nobody serves. If the program tried to
    // set up its window before answering, it would fail, so status 0 shows that the option is
    // handled earlier.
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
    // This description of GPIO lines is well formed but its chip is not one, hence status 1. The
    // next row lacks the lines altogether, which is an error of form and gives 2.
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
    // LANG has the lowest rank among the locale variables: LC_ALL, LC_MESSAGES and LANGUAGE would
    // each override it, which is why they are removed first.
    env.insert("LANG", lang);
    pupitre.process.setProcessEnvironment(env);
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), status);
    // The output is decoded as UTF-8 explicitly because the rows set UTF-8 locales for the child,
    // while the test's own locale may be another. Otherwise "opción" and the «» quotes might not
    // compare equal.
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
    // Descriptor 3 leads to head, which copies two lines into the file named by $1 and exits. The
    // program gets that pipe as its standard output, and as the line's last command it also
    // supplies bash's exit status.
    pupitre.process.setArguments(
        {"-c", R"sh(exec 3> >(head -n 2 > "$1"); "$PUPITRE_BINARY" --port=- >&3)sh", "bash", got});
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: The virtual port's reader has gone away"), qPrintable(err));
    QFile lines(got);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    // The file is complete by now: head's exit is what closes the reading end, so the program can
    // only have met the closed pipe after head had written both lines.
    QCOMPARE(lines.readAll(), QByteArray("0x378 0x01\n0x378 0x02\n"));
}

void tst_program::fullOutputIsReportedAtStartUp()
{
    Program pupitre({"--port=-"});
    // Opening /dev/full succeeds but a write to it fails with "No space left on device", so the
    // error arises at the first line and not when the output is opened.
    pupitre.process.setStandardOutputFile("/dev/full");
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: The virtual port's output is full"), qPrintable(err));
}

void tst_program::permissionDeniedOnTheDevice()
{
    // A ppdev device the user may not open (nothing else is even opened).
    // Root may open anything, so the program runs as nobody, from a copy it
    // can reach.
    if (::geteuid() != 0)
        QSKIP("making a device node and changing user needs root");
    QTemporaryDir dir;
    // QTemporaryDir creates a folder that only its owner may enter. Others get read and search
    // permission here; without it the other user could not even reach the binary, and the test
    // would fail for the wrong reason.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    const QString device = dir.filePath("parport0");
    // The node belongs to root with mode 0600, so opening it fails on the permission check, before
    // it matters whether a parallel port stands behind its number.
    QCOMPARE(::mknod(device.toLocal8Bit().constData(), S_IFCHR | 0600, makedev(PP_MAJOR, 0)), 0);
    const QString binary = dir.filePath("pupitre");
    QVERIFY(QFile::copy(Program::binary(), binary));

    Program pupitre({"--port=" + device});
    pupitre.process.setProgram("setpriv");
    // These arguments replace the ones given to Program, so --port has to be repeated.
    // --clear-groups drops root's supplementary groups, so that no inherited membership can open
    // the device.
    pupitre.process.setArguments(
        {"--reuid=65534", "--regid=65534", "--clear-groups", binary, "--port=" + device});
    auto env = pupitre.process.processEnvironment();
    // The variables inherited from root may point to folders the new user cannot enter; this one
    // it can at least read.
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    pupitre.process.setProcessEnvironment(env);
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
    // Signals arrive after different numbers of lines, so that the close is tried after start-up's
    // line as well as after later steps.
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
    // Waiting for output before the signal makes sure the program is up and stepping; a signal
    // sent during its loading could kill it by default action.
    const auto lines = pupitre.lines(std::size_t(afterLines));
    QCOMPARE(lines.size(), std::size_t(afterLines));
    ::kill(pid_t(pupitre.process.processId()), signal);
    QVERIFY(pupitre.process.waitForFinished(10000));
    // QProcess reports CrashExit for a child killed by a signal. NormalExit therefore shows that
    // the program caught the signal and left by itself.
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 0);
    QCOMPARE(pupitre.process.readAllStandardOutput(), QByteArray()); // nothing after the close
}

void tst_program::aReaderThatStopsReadingNeitherFreezesNorDeafens_data()
{
    QTest::addColumn<int>("signal"); // 0: none, the program is left to notice
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // An empty text is not skipped: it asks that standard error hold no message of the program's.
    QTest::newRow("SIGTERM while a write waits") << int(SIGTERM) << 0 << "";
    QTest::newRow("SIGINT while a write waits") << int(SIGINT) << 0 << "";
    QTest::newRow("SIGHUP while a write waits") << int(SIGHUP) << 0 << "";
    QTest::newRow("left alone: the reader is reported")
        << 0 << 1
        << "pupitre: The virtual port's reader has stopped reading: a line written to standard "
           "output has not gone out within 1 s.";
}

void tst_program::aReaderThatStopsReadingNeitherFreezesNorDeafens()
{
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, says);
    // A pipe of one page that has room for start-up's line and no more: the
    // first step's write finds it full, as `pupitre --port=- | less` does
    // once less stops reading.
    int fds[2];
    // Close-on-exec keeps both ends out of the child. The copy that dup2 makes does not inherit
    // the flag, so the child holds the writing end as descriptor 1 and nothing else of the pipe.
    QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
    const pupitre::UniqueFd readEnd(fds[0]);
    const pupitre::UniqueFd writeEnd(fds[1]);
    // The kernel rounds the size up to whole pages and returns what it set. The comparison makes
    // sure the pipe really holds 4096 bytes, on which the sums below depend.
    QCOMPARE(::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096), 4096);
    const QByteArray line = "0x378 0x01\n";
    // The line has 11 bytes, so the filler has 4085 and leaves exactly 11 free. The second line
    // then finds no room at all.
    const QByteArray filler(4096 - line.size(), 'x');
    QCOMPARE(::write(writeEnd.get(), filler.data(), std::size_t(filler.size())),
             ssize_t(filler.size()));

    Program pupitre({"--port=-"});
    const int stdoutFd = writeEnd.get();
    // Runs in the child between fork and exec, after QProcess has set up its own channels, so this
    // pipe takes the place of the one QProcess made for standard output. The descriptor is
    // captured as a plain number.
    pupitre.process.setChildProcessModifier([stdoutFd] { ::dup2(stdoutFd, 1); });
    pupitre.process.start();
    // FIONREAD counts the waiting bytes without taking them out. Reading them would make room and
    // let the blocked write through. A failed call gives -1, which cannot pass for a full pipe.
    const auto queued = [&] {
        int bytes = 0;
        return ::ioctl(readEnd.get(), FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    QVERIFY(eventually([&] { return queued() == 4096; })); // start-up's line is in
    QElapsedTimer clock;
    clock.start();
    if (signal != 0) {
        QTest::qWait(600); // the first step, 300 ms on, waits on the full pipe
        QCOMPARE(pupitre.process.state(), QProcess::Running);
        // Restarted so that only the time from the signal to the exit is measured, without the 600
        // ms wait.
        clock.restart();
        ::kill(pid_t(pupitre.process.processId()), signal);
        QVERIFY2(pupitre.process.waitForFinished(1000), "the stop request went unheard");
        // The write has waited about 300 ms of its 1 s when the signal comes. A program that sat
        // out the remaining 700 ms before ending would exceed this limit.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    } else {
        QVERIFY(pupitre.process.waitForFinished(10000));
        // The step 300 ms on, then the second its write was given.
        QVERIFY2(clock.elapsed() >= 1200 && clock.elapsed() < 5000,
                 qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), status);
    const QString err = pupitre.err();
    QVERIFY2(says.isEmpty() ? !err.contains("pupitre:") : err.contains(says), qPrintable(err));
    // The buffer is larger than the pipe, so anything queued beyond the expected 4096 bytes would
    // be read too and show up in the comparison.
    QByteArray got(8192, '\0');
    got.resize(::read(readEnd.get(), got.data(), std::size_t(got.size())));
    QCOMPARE(got, filler + line); // the step that waited never went out
}

void tst_program::closedStandardDescriptors_data()
{
    QTest::addColumn<QString>("redirections");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // The shell applies redirections from left to right, so this one closes the output that the
    // test's line has just sent to a file.
    QTest::newRow("standard output closed under --port=-")
        << ">&-" << 1 << "pupitre: The virtual port has no output: standard output is closed.";
    QTest::newRow("standard input and standard error closed") << "<&- 2>&-" << 0 << "";
}

void tst_program::closedStandardDescriptors()
{
    QFETCH(QString, redirections);
    QFETCH(int, status);
    QFETCH(QString, says);
    Program pupitre({});
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // Standard output into a file unless it is the one closed.
    fromShell(pupitre, QString(R"sh(exec "$PUPITRE_BINARY" --port=- >"$1" %1)sh").arg(redirections),
              {out});
    // The program with closed output ends by itself and can be run to completion. The other row
    // keeps stepping, so it is started, observed and then stopped with a signal.
    if (status == 1) {
        QVERIFY(pupitre.run());
        QCOMPARE(pupitre.process.exitCode(), status);
        const QString err = pupitre.err();
        QVERIFY2(err.contains(says), qPrintable(err));
        return;
    }
    pupitre.process.start();
    // Two lines of 11 bytes make 22. A new QFileInfo is built at each look because one object
    // would keep the size it had cached.
    QVERIFY(eventually([&] { return QFileInfo(out).size() >= 22; })); // two steps out
    // 0 and 2 are /dev/null, not an eventfd or a port that took their number.
    const QString fdDir = QString("/proc/%1/fd/").arg(pupitre.process.processId());
    // exec kept bash's process number, so these are the program's own descriptors. With 0 and 2
    // left closed, the next files it opened would get those numbers, and error text could end up
    // in one of them.
    QCOMPARE(QFile::symLinkTarget(fdDir + "0"), QString("/dev/null"));
    QCOMPARE(QFile::symLinkTarget(fdDir + "2"), QString("/dev/null"));
    ::kill(pid_t(pupitre.process.processId()), SIGTERM);
    QVERIFY(pupitre.process.waitForFinished(5000));
    QCOMPARE(pupitre.process.exitCode(), status);
    QFile lines(out);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    // Only the beginning is compared, since more steps may have gone out before the signal took
    // effect.
    QVERIFY(lines.readAll().startsWith("0x378 0x01\n0x378 0x02\n"));
}

void tst_program::signalsIgnoredAtStartStayIgnored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("signal");
    // The name goes to the shell's trap, the number to kill; both must mean the same signal.
    QTest::newRow("SIGHUP under nohup") << "HUP" << int(SIGHUP);
    QTest::newRow("SIGINT in a script's background job") << "INT" << int(SIGINT);
    QTest::newRow("SIGTERM ignored by the parent") << "TERM" << int(SIGTERM);
}

void tst_program::signalsIgnoredAtStartStayIgnored()
{
    QFETCH(QString, name);
    QFETCH(int, signal);
    Program pupitre({});
    // trap '' sets the signal to be ignored, and unlike a handler that setting survives exec. The
    // program thus starts with the signal already ignored, as under nohup.
    fromShell(pupitre, QString(R"sh(trap '' %1; exec "$PUPITRE_BINARY" --port=-)sh").arg(name));
    pupitre.process.start();
    // A line of output proves that exec is done and start-up is over, so the signal reaches the
    // program and not bash.
    QCOMPARE(pupitre.lines(1).size(), std::size_t(1));
    ::kill(pid_t(pupitre.process.processId()), signal);
    QCOMPARE(pupitre.lines(2).size(), std::size_t(2)); // still stepping
    QCOMPARE(pupitre.process.state(), QProcess::Running);
    // The signals it was not told to ignore still close it.
    ::kill(pid_t(pupitre.process.processId()), signal == SIGTERM ? SIGINT : SIGTERM);
    // The SIGTERM row ends with SIGINT and the other two with SIGTERM, so the closing signal is
    // never the ignored one.
    QVERIFY(pupitre.process.waitForFinished(5000));
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 0);
}

void tst_program::helpThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("says");
    QTest::newRow("--help into a full disk")
        << R"sh(exec "$PUPITRE_BINARY" --help >/dev/full)sh"
        << "pupitre: Writing to standard output failed: No space left on device.";
    QTest::newRow("--version into a full disk")
        << R"sh(exec "$PUPITRE_BINARY" --version >/dev/full)sh"
        << "pupitre: Writing to standard output failed: No space left on device.";
    // A closed descriptor fails with a different system error than a full device, so the message
    // has to carry the real cause.
    QTest::newRow("--help with standard output closed")
        << R"sh(exec "$PUPITRE_BINARY" --help >&-)sh"
        << "pupitre: Writing to standard output failed: Bad file descriptor.";
}

void tst_program::helpThatCannotBeWritten()
{
    QFETCH(QString, line);
    QFETCH(QString, says);
    Program pupitre({});
    fromShell(pupitre, line);
    // The line begins with exec in each row, so the status checked next is the program's.
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains(says), qPrintable(err));
}

void tst_program::anErrorMessageBoxGivesWayToASignal_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("signal");
    // /dev/null exists and can be opened but is no parallel port, which gives a dependable
    // start-up error on any Linux machine.
    const QString startUp = R"sh(exec "$PUPITRE_BINARY" --port=/dev/null)sh";
    QTest::newRow("start-up error, SIGTERM")
        << startUp << "pupitre: /dev/null is not a parallel port" << int(SIGTERM);
    QTest::newRow("start-up error, SIGHUP")
        << startUp << "pupitre: /dev/null is not a parallel port" << int(SIGHUP);
    // head leaves after two lines, so here the error comes from a later write, when the program is
    // already running its steps.
    QTest::newRow("mid-run error, SIGINT")
        << R"sh(exec "$PUPITRE_BINARY" --port=- > >(head -n 2 >/dev/null))sh"
        << "pupitre: The virtual port's reader has gone away" << int(SIGINT);
}

void tst_program::anErrorMessageBoxGivesWayToASignal()
{
    QFETCH(QString, line);
    QFETCH(QString, says);
    QFETCH(int, signal);
    // A real X server of its own, with no window manager: the box is shown
    // and waits for a click that never comes.
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        QSKIP("no Xvfb (package xvfb)");
    // Declared before the program, so it is destroyed after it. If a check returns early,
    // QProcess's destructor kills the server and no stray X server remains.
    QProcess server;
    // With -displayfd Xvfb picks a free display number itself and writes it to the given
    // descriptor once it accepts connections. That avoids a clash with other servers and tells
    // when to go on.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    // Waits until a whole line is there, since part of the number would name another display. The
    // loop also ends if nothing comes for 10 s or the server exits.
    while (!server.canReadLine() && server.waitForReadyRead(10000)) {
    }
    QVERIFY2(server.canReadLine(), "Xvfb did not start");
    // The server writes the bare number, for instance "1" and a newline, which becomes ":1".
    const QString display = ":" + QString::fromLatin1(server.readLine().trimmed());

    Program pupitre({});
    auto env = pupitre.process.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    // Under a real display Qt loads the X, D-Bus and accessibility libraries,
    // which keep allocations until exit, different ones in each release; the
    // leak checks stay on for every offscreen run of the program.
    if (env.contains("ASAN_OPTIONS"))
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    pupitre.process.setProcessEnvironment(env);
    fromShell(pupitre, line);
    pupitre.process.start();
    QString err;
    // Text is gathered over several looks because the message may arrive in pieces. In the mid-run
    // row it comes only after head has taken its two lines.
    QVERIFY(eventually([&] {
        pupitre.process.waitForReadyRead(50);
        err += pupitre.err();
        return err.contains(says);
    }));
    QTest::qWait(500); // the box is up and waiting
    // If the program had ended after printing its message, there would be no box to interrupt and
    // the signal would prove nothing.
    QCOMPARE(pupitre.process.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(pupitre.process.processId()), signal);
    QVERIFY2(pupitre.process.waitForFinished(2000), "the message box kept the program alive");
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 1); // it had failed: the signal does not hide that
    server.terminate();
    server.waitForFinished();
}

void tst_program::theSetPortIsDrivenWithoutAnOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("machine");
    QTest::newRow("the user's setting") << QStringList{} << QByteArray("port=-\n") << QByteArray();
    QTest::newRow("the machine's setting")
        << QStringList{} << QByteArray() << QByteArray("port=-\n");
    // The setting names a file that is no GPIO chip, so the run would end with status 1 if it were
    // used. Two printed steps show that the option took its place.
    QTest::newRow("--port wins over a setting that would fail")
        << QStringList{"--port=-"} << QByteArray("port=gpio:/dev/null:1,2,3\n") << QByteArray();
}

void tst_program::theSetPortIsDrivenWithoutAnOption()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, machine);
    Program pupitre(args);
    // An empty value means that no file is written, so each row has at most one settings file and
    // its origin is unambiguous.
    if (!user.isEmpty())
        pupitre.writeSettings("home", user);
    if (!machine.isEmpty())
        pupitre.writeSettings("etc", machine);
    pupitre.process.start();
    const auto lines = pupitre.lines(2);
    pupitre.process.kill();
    pupitre.process.waitForFinished();
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines[0].text, QByteArray("0x378 0x01"));
    QCOMPARE(lines[1].text, QByteArray("0x378 0x02"));
}

void tst_program::aBadSettingIsABadPortNamingItsFile()
{
    Program pupitre({});
    // The line number 17 is given twice. The form is otherwise right, so the refusal concerns the
    // repeated line.
    pupitre.writeSettings("etc", "port=gpio:gpiochip0:17,17\n");
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 2);
    const QString err = pupitre.err();
    // The text must stand at the start: the settings file and the offending setting come first,
    // then the same explanation the option would get. Without the file's name, a user who typed no
    // --port could not tell where it came from.
    QVERIFY2(
        err.startsWith("pupitre: the port set in " + pupitre.settingsFile("etc") +
                       " (port=gpio:gpiochip0:17,17): --port=gpio: line \"17\" is named twice"),
        qPrintable(err));
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty());
}

void tst_program::rememberKeepsAPortOnceItHasBeenDriven()
{
    Program first({"--port=-", "--remember"});
    first.process.start();
    QCOMPARE(first.lines(1).size(), std::size_t(1));
    // Kept once the first byte is out, not at the end of the run.
    QTRY_VERIFY(QFile::exists(first.settingsFile("home")));
    // SIGKILL cannot be caught, so the program gets no chance to save at its end; the file seen
    // just before must have been written during the run.
    first.process.kill();
    first.process.waitForFinished();
    QVERIFY2(first.err().contains("pupitre: without --port, Pupitre now drives --port=- (set in " +
                                  first.settingsFile("home") + ")"),
             "it says so");

    Program later({});
    // The second program gets the first one's environment so that it looks for its settings in the
    // same place. It has no --port, so the virtual port it drives can only come from the
    // remembered file.
    later.process.setProcessEnvironment(first.process.processEnvironment());
    later.process.start();
    const auto lines = later.lines(1);
    later.process.kill();
    later.process.waitForFinished();
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines[0].text, QByteArray("0x378 0x01"));
}

void tst_program::aPortThatFailsIsNotRemembered()
{
    Program pupitre({"--port=/dev/null", "--remember"});
    // An earlier, different setting is put in place first, so the test shows that a failed port
    // neither creates a setting nor overwrites a working one.
    pupitre.writeSettings("home", "port=-\n");
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 1);
    QFile file(pupitre.settingsFile("home"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("port=-\n"));
}

void tst_program::listsWhatCanBeDriven()
{
    // The machine's own ports are the guests' to show (tst_parport_guest,
    // tst_gpio_guest); here, what every machine has and where the setting is.
    Program pupitre({"--list-ports"});
    // The listing repeats the setting as it is written, and the expected sentence below names both
    // its value and its file.
    pupitre.writeSettings("home", "port=gpio:lamps:0,1,2\n");
    auto env = pupitre.process.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb"); // no display is needed to list
    env.insert("DISPLAY", ":99999");
    pupitre.process.setProcessEnvironment(env);
    QVERIFY(pupitre.run());
    QCOMPARE(pupitre.process.exitCode(), 0);
    const QString out = QString::fromUtf8(pupitre.process.readAllStandardOutput());
    // The pattern accepts any number of spaces before the description, so the column width may
    // change with the other entries.
    QVERIFY2(out.contains(QRegularExpression("\n  --port=- +the virtual port")), qPrintable(out));
    QVERIFY2(out.contains("Without --port: gpio:lamps:0,1,2, as set in " +
                          pupitre.settingsFile("home") + ".\n"),
             qPrintable(out));
}

void tst_program::withoutADisplayItSaysSoAndEndsWithStatusOne_data()
{
    QTest::addColumn<QString>("platform"); // empty: Qt's own choice
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no display at all, as over ssh") << ""
                                                    << ""
                                                    << "could not connect to display";
    QTest::newRow("an X display that is not there") << "xcb"
                                                    << ":99999"
                                                    << "could not connect to display :99999";
    QTest::newRow("a Wayland socket that is not there") << "wayland"
                                                        << ""
                                                        << "Failed to create wl_display";
}

void tst_program::withoutADisplayItSaysSoAndEndsWithStatusOne()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, reason);
    Program pupitre({"--port=-"});
    auto env = pupitre.process.processEnvironment();
    // A session's own variables would lead the program to a working display or change the language
    // of the message, so they are removed before the row's values are set.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE"})
        env.remove(name);
    env.insert("LANG", "C.UTF-8");
    // A relative Wayland socket name is looked up in this folder. The test's own folder holds no
    // such socket, so a compositor running on the machine is not found.
    env.insert("XDG_RUNTIME_DIR", pupitre.config.path());
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    if (platform == "wayland")
        env.insert("WAYLAND_DISPLAY", "pupitre-test-no-such-socket");
    pupitre.process.setProcessEnvironment(env);
    QVERIFY(pupitre.run());
    // Qt aborts by default when no platform plugin can start, which QProcess would report as
    // CrashExit. A normal exit shows that the program deals with the failure itself.
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(pupitre.process.exitCode(), 1);
    const QString err = pupitre.err();
    QVERIFY2(err.contains("pupitre: No display to show the window on (" + reason), qPrintable(err));
    QVERIFY2(err.contains("QT_QPA_PLATFORM=offscreen"), qPrintable(err));
    // This is part of Qt's stock advice for a failed platform plugin, which would mislead here:
    // the display is missing, not the installation.
    QVERIFY2(!err.contains("Reinstalling the application"), qPrintable(err));
    QVERIFY(pupitre.process.readAllStandardOutput().isEmpty()); // before any port write
}

// The guiless main creates a QCoreApplication: the test needs an event loop for QProcess and qWait
// but no display of its own, so it also runs on a machine without one.
QTEST_GUILESS_MAIN(tst_program)
#include "tst_program.moc"
