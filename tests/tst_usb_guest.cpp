// SPDX-License-Identifier: MIT
// The built program on USB boards of a real kernel: each run boots a guest
// with a fake relay module or FT245R on the kernel's dummy USB host
// controller (usbcore, usbhid, hidraw, ftdi_sio and libusb in the path) and
// reads back every change of the board's outputs, with its time.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <bit>
#include <optional>

namespace {

// An empty variable counts as unset, so a caller cannot blank a setting this way; the fallback is
// used.
QString setting(const char* variable, const char* fallback)
{
    const QByteArray value = qgetenv(variable);
    return value.isEmpty() ? QString::fromLocal8Bit(fallback) : QString::fromLocal8Bit(value);
}

struct Change {
    double at;      // seconds since the guest started the command
    unsigned value; // the relay mask, or the data lines
    QString board;  // with two boards, which one
};

// One guest run as the harness reports it.
struct GuestRun {
    // Stays -1 when the harness hangs or crashes, which matches neither the 0 nor the 4 that the
    // tests expect.
    int status = -1;
    std::vector<Change> changes;
    QStringList guest; // what the command printed, without the "guest| " prefix
    QStringList notes; // the boards' notes, "usbrelay| 1.61 unplugged"
    QString summary;   // the harness's last line
    QString err;       // all of stderr, for failure messages
    // Guest uptime at which the trace's time 0 lies, read from the harness's stderr. It stays 0 if
    // that line is absent, and traceTime() then returns the uptime unchanged.
    double startedAt = 0;

    QString said() const { return guest.join(QLatin1Char('\n')); }

    // The pattern has to match a whole line, so a caller that knows just the start adds ".*". It
    // is a regular expression: literal parentheses and dots need escaping, unlike in the
    // said().contains() checks.
    bool printed(const QString& pattern) const
    {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        return std::any_of(guest.begin(), guest.end(),
                           [&](const QString& line) { return whole.match(line).hasMatch(); });
    }

    // Returns the number that follows a literal text in the first line that has one: "second
    // starts at 3.25" with "second starts at " gives 3.25. The text may stand anywhere in the
    // line, so "ended at " would also be found inside "second ended at ". With no match the result
    // is empty, and callers check that before they dereference it.
    std::optional<double> number(const QString& before) const
    {
        const QRegularExpression pattern(QRegularExpression::escape(before) +
                                         QStringLiteral("([0-9]+(\\.[0-9]+)?)"));
        for (const QString& line : guest)
            if (const auto match = pattern.match(line); match.hasMatch())
                return match.captured(1).toDouble();
        return std::nullopt;
    }

    // When a board's note says `what` happened, on the trace's time base.
    std::optional<double> noted(const QString& what) const
    {
        // Skips the board's name up to the bar, then takes the time: "usbrelay| 1.61 unplugged"
        // gives 1.61 for "unplugged". The first such note wins, whichever board wrote it.
        const QRegularExpression pattern(QStringLiteral("^[^|]+\\| ([0-9.]+) ") +
                                         QRegularExpression::escape(what));
        for (const QString& line : notes)
            if (const auto match = pattern.match(line); match.hasMatch())
                return match.captured(1).toDouble();
        return std::nullopt;
    }

    // The guest scripts print times as uptime, while changes and notes count from the start of the
    // command. With startedAt 10.00, an uptime of 12.30 is 2.30 in the trace. Convert before
    // comparing the two.
    double traceTime(double uptime) const { return uptime - startedAt; }

    // With a single board the trace has no name column, so an empty name selects its changes. With
    // two boards the name must be given, or nothing is selected.
    std::vector<Change> of(const QString& board) const
    {
        std::vector<Change> out;
        std::copy_if(changes.begin(), changes.end(), std::back_inserter(out),
                     [&](const Change& c) { return c.board == board; });
        return out;
    }

    QString values() const
    {
        QStringList shown;
        for (const Change& c : changes)
            shown << QStringLiteral("%1@%2%3")
                         .arg(c.value, 2, 16, QLatin1Char('0'))
                         .arg(c.at, 0, 'f', 3)
                         .arg(c.board.isEmpty() ? QString() : QStringLiteral("/") + c.board);
        return shown.join(QLatin1Char(' '));
    }
};

QList<unsigned> valuesOf(const std::vector<Change>& changes)
{
    QList<unsigned> values;
    for (const Change& c : changes)
        values << c.value;
    return values;
}

} // namespace

class tst_usb_guest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void drivesTheBoard_data();
    void drivesTheBoard();
    void refusals_data();
    void refusals();
    void secondInstanceIsRefused_data();
    void secondInstanceIsRefused();
    void unpluggedBoardEndsTheRun_data();
    void unpluggedBoardEndsTheRun();
    void stalledBoardEndsTheRun_data();
    void stalledBoardEndsTheRun();

private:
    GuestRun run(const QStringList& options, const QStringList& command);
    GuestRun runScript(const QString& script, const QStringList& options, const QStringList& args);

    QString harness_;
    QString program_;
    QString watch_; // the probe that waits on a board's presence watch alone
    QString scripts_;
    QProcessEnvironment env_;
};

// Qt Test calls this before the other tests; if it fails or skips, none of them runs. They rely on
// the paths and the environment set here.
void tst_usb_guest::initTestCase()
{
    harness_ = setting("PUPITRE_USBGUEST", PUPITRE_HARNESS_DEFAULT);
    // Made absolute because run() passes the same string twice, as a file for the harness and as
    // the command to start, so it must not depend on the working directory.
    program_ = QFileInfo(setting("PUPITRE_BINARY", PUPITRE_BINARY_DEFAULT)).absoluteFilePath();
    watch_ = QFileInfo(setting("PUPITRE_USB_WATCH", PUPITRE_USB_WATCH_DEFAULT)).absoluteFilePath();
    scripts_ = QStringLiteral(PUPITRE_GUEST_SCRIPTS);
    // A machine without the harness skips these tests. Setting PUPITRE_REQUIRE_GUEST to exactly
    // "1" turns the skip into a failure, so that a run which must cover the guest cannot pass
    // without it.
    if (!QFileInfo(harness_).isExecutable()) {
        const QString why =
            QStringLiteral("no USB guest harness at %1 (set PUPITRE_USBGUEST)").arg(harness_);
        if (qgetenv("PUPITRE_REQUIRE_GUEST") == "1")
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    QVERIFY2(QFileInfo(program_).isExecutable(), qPrintable(program_));
    QVERIFY2(QFileInfo(watch_).isExecutable(), qPrintable(watch_));

    env_ = QProcessEnvironment::systemEnvironment();
    const QString cache = setting("USBGUEST_CACHE", PUPITRE_GUEST_CACHE_DEFAULT);
    const QString tmp = setting("TMPDIR", PUPITRE_GUEST_TMP_DEFAULT);
    // mkpath() also succeeds on a folder that already exists, so later runs reuse the cache.
    QVERIFY(QDir().mkpath(cache) && QDir().mkpath(tmp));
    env_.insert("USBGUEST_CACHE", cache);
    env_.insert("TMPDIR", tmp);
}

// Boots one guest, waits for it to end, then sorts the harness's two streams: stdout holds the
// trace of changes, stderr the guest's output, the boards' notes, the time base and the summary.
// It asserts nothing; a harness that failed shows in the status and err of the result.
GuestRun tst_usb_guest::run(const QStringList& options, const QStringList& command)
{
    QProcess harness;
    harness.setProcessEnvironment(env_);
    harness.setProgram(harness_);
    // The "--" keeps the program's own options, such as --port, from being taken for the
    // harness's. The caller's options have to come before it.
    harness.setArguments(
        QStringList{"--qt", "--timeout", "60", "--file", program_, "--file", watch_} + options +
        QStringList{"--"} + command);
    harness.start();
    GuestRun result;
    // Five minutes, in milliseconds, as a last resort above the timeout given to the harness
    // itself. The branch is also taken when the harness could not be started.
    if (!harness.waitForFinished(300000)) {
        harness.kill();
        // Collects the killed process before the QProcess is destroyed. The result then goes back
        // with status -1 and no changes.
        harness.waitForFinished();
        result.err = QStringLiteral("the harness did not finish");
        return result;
    }
    result.status = harness.exitStatus() == QProcess::NormalExit ? harness.exitCode() : -1;
    // A trace line is "1.234 02", or "1.234 02 usbrelay2" with two boards: time, value in hex,
    // board. Lines with another number of fields, or whose second field is not hex, are skipped,
    // as is the empty piece after the last newline.
    for (const QByteArray& line : harness.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool ok = false;
        if (fields.size() == 2 || fields.size() == 3) {
            const unsigned value = fields[1].toUInt(&ok, 16);
            if (ok)
                result.changes.push_back(
                    {fields[0].toDouble(), value,
                     fields.size() == 3 ? QString::fromLatin1(fields[2]) : QString()});
        }
    }
    result.err = QString::fromLocal8Bit(harness.readAllStandardError());
    const QStringList lines = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression zero(
        QStringLiteral("time 0 is the guest's CLOCK_MONOTONIC ([0-9.]+) s"));
    const QRegularExpression note(QStringLiteral("^(usbrelay|ft245r)[0-9]*\\| "));
    for (const QString& line : lines) {
        // Tested first, so that nothing the command prints can pass for a board's note or the time
        // base. The prefix "guest| " is seven characters long.
        if (line.startsWith(QLatin1String("guest| ")))
            result.guest << line.mid(7);
        else if (note.match(line).hasMatch())
            result.notes << line;
        else if (const auto match = zero.match(line); match.hasMatch())
            result.startedAt = match.captured(1).toDouble();
    }
    // refusals() reads the command's own exit status from this line, as the harness's exit code
    // does not carry it.
    if (!lines.isEmpty())
        result.summary = lines.last();
    return result;
}

// Copies a script into the root of the guest and runs it there with sh: "usb-run" becomes
// /usb-run. The part after the colon is the path inside the guest. args become the script's
// arguments, as a rule the command it has to start.
GuestRun tst_usb_guest::runScript(const QString& script, const QStringList& options,
                                  const QStringList& args)
{
    const QString inGuest = "/" + script;
    return run(options + QStringList{"--file", scripts_ + "/" + script + ":" + inGuest},
               QStringList{"/bin/sh", inGuest} + args);
}

// Values are masks with relay n at bit n-1. "first" is checked once and "cycle" from then on, so a
// cycle begins with the change after the first lit lamp and ends on the value that "first" ended
// on.
void tst_usb_guest::drivesTheBoard_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("preset"); // relays another program left on, switched first
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("board");         // the board whose changes are read, with two
    QTest::addColumn<QList<unsigned>>("first"); // the changes up to the first step's lamp
    QTest::addColumn<QList<unsigned>>("cycle"); // then, over and over, one round's changes
    QTest::addColumn<unsigned>("lamps");        // the outputs the lamps are on

    // One relay request at a time: the lamp going dark first, then the next.
    const QList<unsigned> relayCycle{0x00, 0x02, 0x00, 0x04, 0x00, 0x01};
    const QStringList relay{"--board", "usbrelay,serial=PUPI1"};
    QTest::newRow("relay module, the only one")
        << relay << ""
        << "usbrelay"
        << "" << QList<unsigned>{0x01} << relayCycle << 0x07u;
    QTest::newRow("relay module by its serial")
        << relay << ""
        << "usbrelay:PUPI1"
        << "" << QList<unsigned>{0x01} << relayCycle << 0x07u;
    // The empty part between the colons is the serial, left open here. Relays 8, 6 and 4 are the
    // masks 0x80, 0x20 and 0x08, together 0xa8 for "lamps".
    QTest::newRow("relays named in another order")
        << QStringList{"--board", "usbrelay,channels=8"} << ""
        << "usbrelay::8,6,4"
        << "" << QList<unsigned>{0x80} << QList<unsigned>{0x00, 0x20, 0x00, 0x08, 0x00, 0x80}
        << 0xa8u;
    // Relay 4 is no lamp's and stays on; relay 3's lamp goes dark before red lights.
    QTest::newRow("relays another program left on")
        << relay << "3,4"
        << "usbrelay"
        << "" << QList<unsigned>{0x04, 0x0c, 0x08, 0x09}
        << QList<unsigned>{0x08, 0x0a, 0x08, 0x0c, 0x08, 0x09} << 0x07u;
    // The trace calls the second board of a kind by its number, "usbrelay2". Both modules have the
    // same relays, so only that name shows which one was switched.
    QTest::newRow("the second of two modules, by its serial")
        << QStringList{"--board", "usbrelay,serial=AAAAA", "--board", "usbrelay,serial=BBBBB"} << ""
        << "usbrelay:BBBBB"
        << "usbrelay2" << QList<unsigned>{0x01} << relayCycle << 0x07u;
    // The counterpart of the permission rows in refusals_data(), which pass --user without --grant
    // and expect an error.
    QTest::newRow("relay module, as a user given access")
        << (relay + QStringList{"--user", "--grant"}) << ""
        << "usbrelay"
        << "" << QList<unsigned>{0x01} << relayCycle << 0x07u;

    // The chip's data lines change together in one write, so there is no dark value between two
    // lamps as with relays. "lamps" is 0xff in these rows: a stray bit on any of the eight lines
    // counts as a second lamp.
    const QList<unsigned> dataCycle{0x02, 0x04, 0x01};
    const QStringList ftdi{"--board", "ft245r,serial=A7001234"};
    QTest::newRow("FTDI chip, the only one") << ftdi << ""
                                             << "ftdi"
                                             << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    QTest::newRow("FTDI chip by its serial") << ftdi << ""
                                             << "ftdi:A7001234"
                                             << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    // After "ftdi:" this row and the next two use libftdi's own device strings: s: for ids and
    // serial, i: for ids alone, d: for bus and device number.
    QTest::newRow("FTDI chip by id and serial")
        << ftdi << ""
        << "ftdi:s:0x0403:0x6001:A7001234"
        << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    QTest::newRow("FTDI chip by id") << ftdi << ""
                                     << "ftdi:i:0x0403:0x6001"
                                     << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    // Device 001/001 is the root hub of the bus, so the one board plugged in is 001/002.
    QTest::newRow("FTDI chip by bus and device")
        << ftdi << ""
        << "ftdi:d:001/002"
        << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    QTest::newRow("the FTDI chip beside a relay module")
        << QStringList{"--board", "usbrelay", "--board", "ft245r"} << ""
        << "ftdi"
        << "ft245r" << QList<unsigned>{0x01} << dataCycle << 0xffu;
    QTest::newRow("FTDI chip, as a user given access")
        << (ftdi + QStringList{"--user", "--grant"}) << ""
        << "ftdi"
        << "" << QList<unsigned>{0x01} << dataCycle << 0xffu;
}

// Compares a whole run change by change. The order of values is checked exactly and the times
// loosely, so a slow machine may deliver fewer rounds but no different ones.
void tst_usb_guest::drivesTheBoard()
{
    QFETCH(QStringList, options);
    QFETCH(QString, preset);
    QFETCH(QString, port);
    QFETCH(QString, board);
    QFETCH(QList<unsigned>, first);
    QFETCH(QList<unsigned>, cycle);
    QFETCH(unsigned, lamps);

    // Long enough for a round after the first step even when start-up is slow
    // (a loaded machine, an emulated guest): the checks count changes, not time.
    const double seconds = 4;
    const QStringList pupitre{program_, "--port=" + port};
    // Without a preset the harness ends the run after the given seconds. With one, the script gets
    // the relays as its first argument and starts the program after them. It prints the program's
    // status, which is why that line is checked further down.
    const GuestRun guest =
        preset.isEmpty()
            ? run(options + QStringList{"--seconds", QString::number(seconds)}, pupitre)
            : runScript("usb-relay-preset", options, QStringList{preset} + pupitre);
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    // The program's error messages start with "pupitre:", so a run that works must not print that.
    QVERIFY2(!guest.said().contains("pupitre:"), qPrintable(guest.said()));
    if (!preset.isEmpty())
        QVERIFY2(guest.printed("ended with status 0"), qPrintable(guest.said()));

    // The exact changes, in order: the first step, then round after round,
    // ending on a lit lamp (nothing is switched off on the way out).
    const std::vector<Change> changes = guest.of(board);
    const QList<unsigned> values = valuesOf(changes);
    // At least the first step and one full round: 1 + 6 = 7 changes for the plain relay rows, 1 +
    // 3 = 4 for the FTDI ones. This also guarantees the non-empty lists and the two lit steps that
    // back() and the mean below need.
    QVERIFY2(values.size() >= first.size() + cycle.size(), qPrintable(guest.values()));
    for (qsizetype k = 0; k < values.size(); ++k) {
        // With the preset row's 4 first values and its cycle of 6, change 11 is cycle[(11 - 4) %
        // 6] = cycle[1], which is 0x0a.
        const unsigned expected =
            k < first.size() ? first[k] : cycle[(k - first.size()) % cycle.size()];
        QVERIFY2(values[k] == expected, qPrintable(guest.values()));
        // Only the lamps' bits count: 0x0c & 0x07 is 0x04, one lamp, although relay 4 is on too.
        QVERIFY2(std::popcount(values[k] & lamps) <= 1, "two lamps on at once");
    }
    QVERIFY2(std::popcount(values.back() & lamps) == 1, qPrintable(guest.values()));
    for (const Change& other : guest.changes)
        QVERIFY2(other.board == board, "a board that was not chosen changed");

    // The steps about 300 ms apart (a loose window under emulation, not a
    // timing test); a lamp dark between two steps only for a request's time.
    std::vector<double> lit;
    // Collects the times of the lit steps. A dark change inside the cycle must be followed by the
    // next lamp within 50 ms; the changes in "first" are exempt, as they may include what the
    // preset did.
    for (std::size_t k = 0; k < changes.size(); ++k) {
        if (std::popcount(changes[k].value & lamps) == 1)
            lit.push_back(changes[k].at);
        else if (k + 1 < changes.size() && std::popcount(changes[k + 1].value & lamps) == 1 &&
                 qsizetype(k) >= first.size())
            QVERIFY2(changes[k + 1].at - changes[k].at < 0.05, qPrintable(guest.values()));
    }
    // The span divided by the number of gaps: steps at 0.5, 0.8, 1.1 and 1.4 s give 0.9 / 3 = 0.3
    // s.
    const double mean = (lit.back() - lit.front()) / double(lit.size() - 1);
    QVERIFY2(mean > 0.2 && mean < 0.6, qPrintable(guest.values()));
    // Nothing after the signal but a step already under way.
    if (preset.isEmpty())
        QVERIFY2(changes.back().at < seconds + 0.1, qPrintable(guest.values()));
}

// "says" is literal text that has to occur in the output, so a row may stop in the middle of a
// sentence where the rest is not its concern.
void tst_usb_guest::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("says");

    const QStringList relay{"--board", "usbrelay,serial=PUPI1"};
    const QStringList ftdi{"--board", "ft245r,serial=A7001234"};
    // A board of the other kind is plugged in, so the row also shows that an FTDI chip is not
    // taken for a relay module.
    QTest::newRow("no relay module") << ftdi << "usbrelay"
                                     << "No USB relay module is connected (USBRelay1 to "
                                        "USBRelay8, USB id 16c0:05df). Connect it";
    QTest::newRow("no relay module with that serial")
        << relay << "usbrelay:NOPE1"
        << "No USB relay module with serial NOPE1: connected are usbrelay:PUPI1. Choose one "
           "with --port.";
    QTest::newRow("two relay modules and none chosen")
        << QStringList{"--board", "usbrelay,serial=AAAAA", "--board", "usbrelay,serial=BBBBB"}
        << "usbrelay"
        << "2 USB relay modules are connected: usbrelay:AAAAA, usbrelay:BBBBB. Choose one with "
           "--port, as in --port=usbrelay:AAAAA.";
    QTest::newRow("relay module, permission denied")
        << (relay + QStringList{"--user"}) << "usbrelay"
        << "Permission denied on /dev/hidraw0, a USB relay module: install the udev rule ";
    // The count comes from the fake's channels option; the lamps need three relays.
    QTest::newRow("a module of 2 relays")
        << QStringList{"--board", "usbrelay,channels=2,serial=TWO22"} << "usbrelay"
        << "The USB relay module TWO22 (/dev/hidraw0) has 2 relays, but the lamps need 3: use a "
           "module with at least 3 relays";
    QTest::newRow("a relay the module does not have")
        << relay << "usbrelay::1,2,5"
        << "The USB relay module PUPI1 (/dev/hidraw0) has no relay 5: it has 4 relays, numbered "
           "1 to 4.";

    QTest::newRow("no FTDI chip") << relay << "ftdi"
                                  << "No FTDI chip is connected (FT232R, FT245R, FT-X and the "
                                     "others libftdi knows";
    QTest::newRow("no FTDI chip with that serial")
        << ftdi << "ftdi:NOPE"
        << "No FTDI chip NOPE: connected are ftdi:A7001234. Choose one with --port.";
    // Neither board is given a serial, so the two expected here are the harness's own defaults.
    QTest::newRow("two FTDI chips and none chosen")
        << QStringList{"--board", "ft245r", "--board", "ft245r"} << "ftdi"
        << "2 FTDI chips are connected: ftdi:A10FAKE1, ftdi:A10FAKE2. Choose one with --port, as "
           "in --port=ftdi:A10FAKE1.";
    QTest::newRow("FTDI chip, permission denied")
        << (ftdi + QStringList{"--user"}) << "ftdi"
        << "Permission denied on /dev/bus/usb/001/002, an FTDI chip: install the udev rule ";
    // The device exists but is the bus's root hub, which is a different case from a device that is
    // not found.
    QTest::newRow("a USB device that is no FTDI chip")
        << ftdi << "ftdi:d:001/001"
        << "d:001/001 is not an FTDI chip: name one by its serial number";
}

void tst_usb_guest::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, port);
    QFETCH(QString, says);

    // No --seconds here: the program has to end by itself.
    const GuestRun guest = run(options, {program_, "--port=" + port});
    // The harness returns 4 and names the command's status, 1, in its last line. Both are checked,
    // so that a failure of the harness itself does not pass for a refusal.
    QVERIFY2(guest.status == 4 && guest.summary.endsWith("the command exited with status 1"),
             qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: " + says), qPrintable(guest.said()));
    // A refusal must come before anything is written to a board, even to one that is connected but
    // not chosen.
    QVERIFY2(guest.changes.empty(), qPrintable(guest.values()));
}

// These texts are regular expressions because the process number differs in each run, hence the
// escaped parentheses. The test adds ".*" for the rest of the line.
void tst_usb_guest::secondInstanceIsRefused_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("says"); // a pattern

    QTest::newRow("relay module")
        << "usbrelay,serial=PUPI1"
        << "usbrelay"
        << "The USB relay module PUPI1 \\(/dev/hidraw0\\) is in use by another program "
           "\\(\"pupitre\", process [0-9]+\\), most likely another Pupitre: close it and "
           "start Pupitre again\\. Other programs, such as usbrelay, are not kept out\\.";
    QTest::newRow("FTDI chip") << "ft245r,serial=A7001234"
                               << "ftdi"
                               << "The FTDI chip A7001234 \\(/dev/bus/usb/001/002\\) is in use by "
                                  "another program \\(\"pupitre\", process [0-9]+\\): close it";
}

void tst_usb_guest::secondInstanceIsRefused()
{
    QFETCH(QString, board);
    QFETCH(QString, port);
    QFETCH(QString, says);

    // The script starts the same command twice and prints when the second began and ended. It
    // exits with 0 itself, so the programs' statuses are read from its output.
    const GuestRun guest =
        runScript("usb-second-instance", {"--board", board}, {program_, "--port=" + port});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.printed("pupitre: " + says + ".*"), qPrintable(guest.said()));
    const auto started = guest.number("second starts at ");
    const auto ended = guest.number("second ended at ");
    QVERIFY2(started && ended, qPrintable(guest.said()));
    QVERIFY2(guest.printed("second ended at [0-9.]+ with status 1"), qPrintable(guest.said()));
    // Both times are guest uptime, so they can be subtracted without traceTime().
    QVERIFY2(*ended - *started < 4.0, qPrintable(guest.said()));

    // The first went on through its cycle, before and after, untouched.
    const QList<unsigned> lit{0x01, 0x02, 0x04};
    int after = 0;
    int step = 0;
    // Follows the lit values only, and step advances on those alone. A write by the second
    // instance would repeat or skip a lamp, such as 0x01 after 0x01, and fail the comparison.
    for (const Change& change : guest.changes) {
        if (change.value == 0)
            continue; // a relay module between two steps
        QVERIFY2(change.value == lit[step++ % 3], qPrintable(guest.values()));
        // change.at is in trace time, so the end of the second instance is converted first.
        after += change.at > guest.traceTime(*ended) ? 1 : 0;
    }
    // Three lit steps are one full round after the second instance has gone.
    QVERIFY2(after >= 3, qPrintable(guest.values()));
    QVERIFY2(guest.printed("first ended with status 0"), qPrintable(guest.said()));
}

void tst_usb_guest::unpluggedBoardEndsTheRun_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("says");

    const QString relay = "usbrelay,serial=PUPI1";
    const QString ftdi = "ft245r,serial=A7001234";
    const QString gone = " has gone away (unplugged): plug it in again";
    QTest::newRow("relay module") << relay << QStringList{program_, "--port=usbrelay"}
                                  << "pupitre: The USB relay module PUPI1 (/dev/hidraw0)" + gone;
    QTest::newRow("FTDI chip") << ftdi << QStringList{program_, "--port=ftdi"}
                               << "pupitre: The FTDI chip A7001234 (/dev/bus/usb/001/002)" + gone;
    // No step to notice the loss: the board's own watch alone, as in a long period.
    QTest::newRow("relay module, its watch alone")
        << relay << QStringList{watch_, "usbrelay", "20"} << "usb-watch: gone";
    // The probe takes the place of the program here and drives no steps, so its message can only
    // come from the presence watch.
    QTest::newRow("FTDI chip, its watch alone")
        << ftdi << QStringList{watch_, "ftdi", "20"} << "usb-watch: gone";
}

void tst_usb_guest::unpluggedBoardEndsTheRun()
{
    QFETCH(QString, board);
    QFETCH(QStringList, command);
    QFETCH(QString, says);

    // Between two steps of the program.
    const GuestRun guest = runScript("usb-run", {"--board", board, "--unplug-at", "1.75"}, command);
    // This is the status of the script, which ends with 0 even though the program failed. The
    // program's own status 1 is in the line it prints.
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.said().contains(says), qPrintable(guest.said()));
    QVERIFY2(guest.printed("ended at [0-9.]+ with status 1"), qPrintable(guest.said()));
    const auto unplugged = guest.noted("unplugged");
    const auto ended = guest.number("ended at ");
    // Fails with the harness's output if either time is missing, before the optionals are
    // dereferenced.
    QVERIFY2(unplugged && ended, qPrintable(guest.err));
    // The note is already in trace time and the end is not. Unplugged at 1.75 and ended at uptime
    // 12.30 with a start at 10.00 gives 2.30 - 1.75 = 0.55 s.
    QVERIFY2(guest.traceTime(*ended) - *unplugged < 1.0, qPrintable(guest.err));
}

void tst_usb_guest::stalledBoardEndsTheRun_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("who"); // how the message names the board
    // When the process itself is gone: a thread inside a request the kernel
    // waits for uninterruptibly (hidraw's feature reports) holds the process
    // until the kernel gives the request up, 5 s after it was made.
    QTest::addColumn<double>("goneWithin");
    // Up to 0.3 s until the next step makes its request, then the kernel's 5 s: 5.3 s, with 1.2 s
    // to spare.
    QTest::newRow("relay module") << "usbrelay,serial=PUPI1"
                                  << "usbrelay"
                                  << "The USB relay module PUPI1 (/dev/hidraw0)" << 6.5;
    // No such wait here: 0.3 s to the next step and 1 s without an answer make 1.3 s, so the
    // process may end right after its message.
    QTest::newRow("FTDI chip") << "ft245r,serial=A7001234"
                               << "ftdi"
                               << "The FTDI chip A7001234 (/dev/bus/usb/001/002)" << 1.5;
}

// Checks the message and the end of the process separately, as the relay module's process can
// outlive its message by seconds. A single limit would either fail there or let a late message
// through.
void tst_usb_guest::stalledBoardEndsTheRun()
{
    QFETCH(QString, board);
    QFETCH(QString, port);
    QFETCH(QString, who);
    QFETCH(double, goneWithin);

    // A write that has not returned within a second ends the program, long
    // before the kernel's own 5 s give up on the board.
    const GuestRun guest = runScript("usb-run", {"--board", board, "--stall-at", "1.75"},
                                     {program_, "--port=" + port});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: " + who + " does not answer"),
             qPrintable(guest.said()));
    QVERIFY2(guest.printed("ended at [0-9.]+ with status 1"), qPrintable(guest.said()));
    const auto stalled = guest.noted("stalled");
    // Printed by the script when the program's message appears, as guest uptime. The stall is a
    // board's note, already in trace time.
    const auto said = guest.number("message at ");
    const auto ended = guest.number("ended at ");
    QVERIFY2(stalled && said && ended, qPrintable(guest.err));
    // The step after the stall comes within 300 ms; a second later the
    // message ends the run.
    QVERIFY2(guest.traceTime(*said) - *stalled < 1.5, qPrintable(guest.err));
    QVERIFY2(guest.traceTime(*ended) - *stalled < goneWithin, qPrintable(guest.err));
}

QTEST_GUILESS_MAIN(tst_usb_guest)
#include "tst_usb_guest.moc"
