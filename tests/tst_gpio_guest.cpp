// SPDX-License-Identifier: MIT
// The built program on a real kernel's GPIO chips: each run boots a guest
// with a simulated chip (gpio-sim), or with a USB GPIO bridge (a CP2112
// served by the kernel's own hid-cp2112), and reads back every level the
// program drove on its lines, with the time it was driven.

#include "GuestHarness.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

using guest::setting;

struct Change {
    double at; // seconds since the guest started the command
    unsigned bank;
};

// One guest run as the harness reports it.
struct GuestRun {
    int status = -1;          // the harness's own exit status
    std::vector<Change> bank; // every write, or every change (see `writes`)
    QStringList guest;        // what the command printed, without the "guest| " prefix
    QString summary;          // the harness's last line
    QString err;              // all of stderr, for failure messages
    QStringList notes;        // the harness's own lines, the bridge's notes among them
    double startedAt = 0;     // the guest's CLOCK_MONOTONIC at time 0

    QString said() const { return guest.join(QLatin1Char('\n')); }

    // Whether the command printed a whole line that matches `pattern`.
    bool printed(const QString& pattern) const
    {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        return std::any_of(guest.begin(), guest.end(),
                           [&](const QString& line) { return whole.match(line).hasMatch(); });
    }

    // A number the command printed after `before`, e.g. the time after "ended at ".
    std::optional<double> number(const QString& before) const
    {
        const QRegularExpression pattern(QRegularExpression::escape(before) +
                                         QStringLiteral("([0-9]+(\\.[0-9]+)?)"));
        for (const QString& line : guest) {
            const auto match = pattern.match(line);
            if (match.hasMatch())
                return match.captured(1).toDouble();
        }
        return std::nullopt;
    }

    // The time of the first of the bridge's notes that matches `pattern`
    // ("stalled", "unplugged"), on the trace's time base.
    std::optional<double> noted(const QString& pattern) const
    {
        const QRegularExpression note(QStringLiteral("^cp2112\\| ([0-9.]+) ") + pattern);
        for (const QString& line : notes)
            if (const auto match = note.match(line); match.hasMatch())
                return match.captured(1).toDouble();
        return std::nullopt;
    }

    // The time of the first line the command printed with its uptime before
    // `pattern` (as the bridge scripts print what Pupitre says), on the
    // trace's time base.
    std::optional<double> saidAt(const QString& pattern) const
    {
        const QRegularExpression timed(QStringLiteral("^([0-9.]+) .*") + pattern);
        for (const QString& line : guest)
            if (const auto match = timed.match(line); match.hasMatch())
                return traceTime(match.captured(1).toDouble());
        return std::nullopt;
    }

    // A guest uptime as the time of the trace.
    double traceTime(double uptime) const { return uptime - startedAt; }

    // Consecutive writes of the same levels taken as one.
    std::vector<Change> changes() const
    {
        std::vector<Change> out;
        for (const Change& c : bank)
            if (out.empty() || out.back().bank != c.bank)
                out.push_back(c);
        return out;
    }

    // The lamps as an eye sees them: the changes without the moment of
    // darkness (bank `dark`) between one lamp and the next.
    std::vector<Change> steps(unsigned dark = 0) const
    {
        const std::vector<Change> all = changes();
        std::vector<Change> out;
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k].bank != dark || k + 1 == all.size() || all[k + 1].at - all[k].at > 0.05)
                out.push_back(all[k]);
        return out;
    }

    QString banks() const
    {
        QStringList shown;
        for (const Change& c : bank)
            shown << QStringLiteral("%1@%2")
                         .arg(c.bank, 2, 16, QLatin1Char('0'))
                         .arg(c.at, 0, 'f', 3);
        return shown.join(QLatin1Char(' '));
    }
};

// What the lamps on lines 0, 1 and 2 of a CP2112 show, moment by moment: a
// pin lights its lamp when it is an output and its latch bit is at the lamp's
// level. The latch's changes are the trace, the directions the bridge's notes.
struct BridgeLamps {
    std::vector<Change> lit; // bit k: lamp k lit, from that moment on

    BridgeLamps(const GuestRun& run, unsigned latch, bool activeLow)
    {
        const QRegularExpression direction(
            QStringLiteral("^cp2112\\| ([0-9.]+) direction 0x([0-9a-f]+)"));
        std::vector<std::pair<Change, bool>> events; // true for a direction
        for (const QString& line : run.notes)
            if (const auto match = direction.match(line); match.hasMatch())
                events.push_back(
                    {{match.captured(1).toDouble(), match.captured(2).toUInt(nullptr, 16)}, true});
        for (const Change& c : run.bank)
            events.push_back({c, false});
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first.at < b.first.at; });
        unsigned outputs = 0;
        for (const auto& [event, isDirection] : events) {
            (isDirection ? outputs : latch) = event.bank;
            const unsigned level = activeLow ? ~latch : latch;
            lit.push_back({event.at, outputs & level & 0x7});
        }
    }

    // The lamps lit for longer than a moment, in turn: what an eye sees.
    std::vector<Change> steady() const
    {
        std::vector<Change> out;
        for (std::size_t k = 0; k < lit.size(); ++k) {
            const bool lasts = k + 1 == lit.size() || lit[k + 1].at - lit[k].at > 0.05;
            if (lasts && lit[k].bank != 0 && (out.empty() || out.back().bank != lit[k].bank))
                out.push_back(lit[k]);
        }
        return out;
    }

    // The moments at which more than one lamp was lit.
    QString doubles() const
    {
        QStringList shown;
        for (const Change& c : lit)
            if ((c.bank & (c.bank - 1)) != 0)
                shown << QStringLiteral("%1@%2").arg(c.bank).arg(c.at, 0, 'f', 6);
        return shown.join(QLatin1Char(' '));
    }
};

} // namespace

class tst_gpio_guest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stepsOnTheNamedLines_data();
    void stepsOnTheNamedLines();
    void unusableLines_data();
    void unusableLines();
    void secondInstanceIsRefusedAtOnce();
    void terminatingWritesNothingMore();
    void unpluggedChipIsReported();
    void listsTheChips_data();
    void listsTheChips();

    // The same program on a USB GPIO bridge, through usbguest.
    void bridgeStepsWithoutTwoLampsLit_data();
    void bridgeStepsWithoutTwoLampsLit();
    void bridgeSecondInstanceIsRefused();
    void bridgeGoneIsReported_data();
    void bridgeGoneIsReported();
    void wedgedBridgeEndsTheRun();
    void twoBridgesOfOneKindAreAmbiguous();

private:
    // Runs `command` in a guest that has the built program at its own path;
    // `options` go to the harness before it.
    GuestRun run(const QStringList& options, const QStringList& command);
    GuestRun runScript(const QString& script, const QStringList& options, const QStringList& args);
    // The same with a CP2112 beside the program (usbguest's --board is in `options`).
    GuestRun runOnBridge(const QStringList& options, const QStringList& command);
    GuestRun runScriptOnBridge(const QString& script, const QStringList& options,
                               const QStringList& args);
    GuestRun runWith(const QString& harness, const QStringList& options,
                     const QStringList& command);

    QString harness_;
    QString usbHarness_;
    QString program_;
    QString scripts_;
    QProcessEnvironment env_;
};

void tst_gpio_guest::initTestCase()
{
    harness_ = setting("PUPITRE_GPIOGUEST", PUPITRE_HARNESS_DEFAULT);
    usbHarness_ = setting("PUPITRE_USBGUEST", PUPITRE_USBGUEST_DEFAULT);
    program_ = QFileInfo(setting("PUPITRE_BINARY", PUPITRE_BINARY_DEFAULT)).absoluteFilePath();
    scripts_ = QStringLiteral(PUPITRE_GUEST_SCRIPTS);
    QVERIFY2(QFileInfo(program_).isExecutable(), qPrintable(program_));

    // The harnesses' caches and their work files stay in the build folder.
    env_ = guest::environment("GPIOGUEST_CACHE", PUPITRE_GUEST_CACHE_DEFAULT,
                              PUPITRE_GUEST_TMP_DEFAULT);
    QVERIFY(!env_.isEmpty());
    const QString usbCache = setting("USBGUEST_CACHE", PUPITRE_USBGUEST_CACHE_DEFAULT);
    QVERIFY(QDir().mkpath(usbCache));
    env_.insert(QStringLiteral("USBGUEST_CACHE"), usbCache);
}

void tst_gpio_guest::init()
{
    if (QByteArray(QTest::currentTestFunction()).contains("ridge"))
        GUEST_REQUIRE_HARNESS(usbHarness_, "PUPITRE_USBGUEST");
    else
        GUEST_REQUIRE_HARNESS(harness_, "PUPITRE_GPIOGUEST");
}

GuestRun tst_gpio_guest::run(const QStringList& options, const QStringList& command)
{
    // The first run also builds gpio-sim, which takes a while.
    return runWith(harness_, options, command);
}

GuestRun tst_gpio_guest::runOnBridge(const QStringList& options, const QStringList& command)
{
    return runWith(usbHarness_, options, command);
}

GuestRun tst_gpio_guest::runWith(const QString& harness, const QStringList& options,
                                 const QStringList& command)
{
    const guest::Run ran = guest::run(harness,
                                      QStringList{"--qt", "--timeout", "60", "--file", program_} +
                                          options + QStringList{"--"} + command,
                                      env_);
    GuestRun result;
    if (!ran.finished) {
        result.err = QStringLiteral("the harness did not finish");
        return result;
    }
    result.status = ran.exitCode;
    for (const QString& line : ran.out.split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '));
        bool ok = false;
        // A third field names the board when there are two.
        if (fields.size() == 2 || fields.size() == 3)
            result.bank.push_back({fields[0].toDouble(), fields[1].toUInt(&ok, 16)});
    }
    result.err = ran.err;
    result.guest = ran.guest;
    result.notes = ran.harness;
    const QRegularExpression zero(
        QStringLiteral("time 0 is the guest's CLOCK_MONOTONIC ([0-9.]+) s"));
    for (const QString& line : ran.harness)
        if (const auto match = zero.match(line); match.hasMatch())
            result.startedAt = match.captured(1).toDouble();
    const QStringList lines = ran.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        result.summary = lines.last();
    return result;
}

GuestRun tst_gpio_guest::runScript(const QString& script, const QStringList& options,
                                   const QStringList& args)
{
    // The command is a shell that runs the script: the harness wants an ELF
    // file as its command to look for Qt's libraries.
    const QString inGuest = "/" + script;
    return run(options + QStringList{"--file", scripts_ + "/" + script + ":" + inGuest},
               QStringList{"/bin/sh", inGuest, program_} + args);
}

GuestRun tst_gpio_guest::runScriptOnBridge(const QString& script, const QStringList& options,
                                           const QStringList& args)
{
    const QString inGuest = "/" + script;
    return runOnBridge(options + QStringList{"--file", scripts_ + "/" + script + ":" + inGuest},
                       QStringList{"/bin/sh", inGuest, program_} + args);
}

void tst_gpio_guest::stepsOnTheNamedLines_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QList<unsigned>>("cycle"); // the bank at the red, yellow and green steps
    QTest::addColumn<unsigned>("dark");         // the bank with every lamp dark

    const QList<unsigned> first3{0x01, 0x02, 0x04};
    QTest::newRow("offsets on the chip's path")
        << QStringList{} << "gpio:/dev/gpiochip0:0,1,2" << first3 << 0x00u;
    QTest::newRow("names on the chip's label")
        << QStringList{"--names", "RED,YELLOW,GREEN", "--label", "lamp-board"}
        << "gpio:lamp-board:RED,YELLOW,GREEN" << first3 << 0x00u;
    // Bit k goes to the k-th line named, wherever it sits on the chip.
    QTest::newRow("lines in another order on the chip's name")
        << QStringList{"--lines", "12", "--names", ",,,,,,,,,RELAY"} << "gpio:gpiochip0:7,RELAY,2"
        << QList<unsigned>{0x080, 0x200, 0x004} << 0x000u;
    QTest::newRow("digits in double quotes are a name")
        << QStringList{"--names", ",,,,,2"} << "gpio:gpiochip0:0,1,\"2\""
        << QList<unsigned>{0x01, 0x02, 0x20} << 0x00u;
    QTest::newRow("active-low") << QStringList{} << "gpio:gpiochip0:0,1,2:active-low"
                                << QList<unsigned>{0x06, 0x05, 0x03} << 0x07u;
}

void tst_gpio_guest::stepsOnTheNamedLines()
{
    QFETCH(QStringList, options);
    QFETCH(QString, port);
    QFETCH(QList<unsigned>, cycle);
    QFETCH(unsigned, dark);

    const GuestRun guest =
        run(options + QStringList{"--writes", "--seconds", "3.5"}, {program_, "--port=" + port});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(!guest.said().contains("pupitre:"), qPrintable(guest.said()));

    // Making the lines outputs drives each once, straight to the first
    // step's level.
    const auto& writes = guest.bank;
    QVERIFY2(writes.size() >= 9, qPrintable(guest.banks()));
    QVERIFY2(writes[2].bank == cycle[0], qPrintable(guest.banks()));
    for (std::size_t k = 0; k < 2; ++k)
        QVERIFY2((writes[k].bank & ~cycle[0]) == 0, qPrintable(guest.banks()));

    // Then two writes a step: the lit lamp goes dark, then the next lights,
    // a moment later and never the other way round.
    std::vector<Change> steps{writes[2]};
    for (std::size_t k = 3; k + 1 < writes.size(); k += 2) {
        QVERIFY2(writes[k].bank == dark, qPrintable(guest.banks()));
        QVERIFY2(writes[k + 1].at - writes[k].at < 0.05, qPrintable(guest.banks()));
        steps.push_back(writes[k + 1]);
    }
    QVERIFY2(writes.size() % 2 == 1, qPrintable(guest.banks()));
    for (std::size_t k = 0; k < steps.size(); ++k)
        QVERIFY2(steps[k].bank == cycle[qsizetype(k % 3)], qPrintable(guest.banks()));
    // About 300 ms apart under emulation: a loose window, not a timing test.
    const double mean = (steps.back().at - steps.front().at) / double(steps.size() - 1);
    QVERIFY2(mean > 0.2 && mean < 0.6, qPrintable(guest.banks()));
}

void tst_gpio_guest::unusableLines_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("command"); // run in the guest, before the port
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QList<unsigned>>("driven"); // the writes that came before the error

    const QStringList plain{program_};
    const QStringList names{"--names", "RED,YELLOW,GREEN"};
    QTest::newRow("no such chip")
        << QStringList{} << plain << "gpio:gpiochip3:0,1,2"
        << "No GPIO chip \"gpiochip3\": this machine has gpiochip0 [pupitre-sim] (8 lines). Name "
           "one of them by its label, which stays the same when the kernel numbers the chips "
           "anew, as in --port=gpio:pupitre-sim:0,1,2."
        << QList<unsigned>{};
    QTest::newRow("no such label")
        << QStringList{} << plain << "gpio:pinctrl-rp1:GPIO17,GPIO27,GPIO22"
        << "No GPIO chip \"pinctrl-rp1\": this machine has gpiochip0 [pupitre-sim] (8 lines)"
        << QList<unsigned>{};
    QTest::newRow("no such offset")
        << QStringList{} << plain << "gpio:gpiochip0:0,1,8"
        << "The GPIO chip gpiochip0 [pupitre-sim] has no line 8: it has 8 lines, offsets 0 to 7."
        << QList<unsigned>{};
    QTest::newRow("no such name")
        << names << plain << "gpio:pupitre-sim:RED,AMBER,GREEN"
        << "The GPIO chip gpiochip0 [pupitre-sim] has no line named \"AMBER\": it has 8 lines, "
           "named \"RED\", \"YELLOW\", \"GREEN\" (or give offsets from 0 to 7)."
        << QList<unsigned>{};
    QTest::newRow("a name two lines have")
        << QStringList{"--names", "LED,LED,GREEN"} << plain << "gpio:gpiochip0:LED,1,2"
        << "The GPIO chip gpiochip0 [pupitre-sim] has 2 lines named \"LED\", offsets 0, 1: give "
           "the offset of the one you mean."
        << QList<unsigned>{};
    QTest::newRow("digits that are an offset and another line's name")
        << QStringList{"--names", ",,,,,2"} << plain << "gpio:gpiochip0:0,1,2"
        << "\"2\" on the GPIO chip gpiochip0 [pupitre-sim] is offset 2 and also the name of line "
           "5: in --port, write the name in double quotes (\"2\") for line 5, or 02 for offset 2."
        << QList<unsigned>{};
    QTest::newRow("one line by offset and by name")
        << names << plain << "gpio:gpiochip0:0,RED,2"
        << "Line 0 of the GPIO chip gpiochip0 [pupitre-sim] is given twice" << QList<unsigned>{};
    QTest::newRow("not a GPIO chip")
        << QStringList{} << plain << "gpio:/dev/null:0,1,2"
        << "/dev/null is not a GPIO chip: name a GPIO chip by its path" << QList<unsigned>{};
    // The named chip is none of those there are, whatever this user may read.
    QTest::newRow("no such label, the chips unreadable")
        << QStringList{}
        << QStringList{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       program_}
        << "gpio:pinctrl-rp1:0,1,2"
        << "No GPIO chip \"pinctrl-rp1\": this machine has gpiochip0 (unreadable: Permission "
           "denied). Name one of them by its label, which stays the same when the kernel numbers "
           "the chips anew, as in --port=gpio:LABEL:0,1,2. The chip may be one of those this user "
           "may not read: see PERMISSIONS in 'man pupitre'."
        << QList<unsigned>{};
    QTest::newRow("permission denied")
        << QStringList{}
        << QStringList{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       program_}
        << "gpio:gpiochip0:0,1,2"
        << "Permission denied on /dev/gpiochip0: the GPIO chips belong to root unless a group "
           "may use them. Join that group"
        << QList<unsigned>{};
    // The kernel takes a request's lines one by one and would have driven
    // those before the held one: no line may change, at either polarity.
    const QStringList heldLine{"--writes", "--file", scripts_ + "/gpio-held-line:/gpio-held-line"};
    const QStringList holdingLine2{"/bin/sh", "/gpio-held-line", "2", program_};
    QTest::newRow("a line held elsewhere")
        << heldLine << holdingLine2 << "gpio:gpiochip0:0,1,2"
        << "Line 2 of the GPIO chip gpiochip0 [pupitre-sim] is in use by \"sysfs\""
        << QList<unsigned>{};
    QTest::newRow("a line held elsewhere, active-low")
        << heldLine << holdingLine2 << "gpio:gpiochip0:0,1,2:active-low"
        << "Line 2 of the GPIO chip gpiochip0 [pupitre-sim] is in use by \"sysfs\""
        << QList<unsigned>{};
    QTest::newRow("a lamp without a line")
        << QStringList{} << plain << "gpio:gpiochip0:0,1"
        << "The lamps' byte 0x4 sets bit 2, but --port names 2 GPIO lines (bits 0 to 1)"
        << QList<unsigned>{0x1, 0x0, 0x2};
}

void tst_gpio_guest::unusableLines()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, command);
    QFETCH(QString, port);
    QFETCH(QString, says);
    QFETCH(QList<unsigned>, driven);

    const GuestRun guest = run(options, command + QStringList{"--port=" + port});
    QVERIFY2(guest.status == 4 && guest.summary.endsWith("the command exited with status 1"),
             qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: " + says), qPrintable(guest.said()));
    QCOMPARE(guest.changes().size(), std::size_t(driven.size()));
    for (std::size_t k = 0; k < guest.changes().size(); ++k)
        QCOMPARE(guest.changes()[k].bank, driven[qsizetype(k)]);
}

void tst_gpio_guest::secondInstanceIsRefusedAtOnce()
{
    const GuestRun guest = runScript("gpio-second-instance", {"--names", "RED,YELLOW,GREEN"},
                                     {"--port=gpio:pupitre-sim:RED,YELLOW,GREEN"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: Line 0 (RED) of the GPIO chip gpiochip0 "
                                   "[pupitre-sim] is in use by \"pupitre\": close the program"),
             qPrintable(guest.said()));

    const auto started = guest.number("second starts at ");
    const auto ended = guest.number("second ended at ");
    QVERIFY2(started && ended, qPrintable(guest.said()));
    QVERIFY2(guest.printed("second ended at [0-9.]+ with status 1"), qPrintable(guest.said()));
    // At once: a Qt start-up under emulation, and no wait for the lines.
    QVERIFY2(*ended - *started < 4.0, qPrintable(guest.said()));

    // The first went on stepping through its cycle, before and after.
    const auto changes = guest.steps();
    const QList<unsigned> cycle{0x1, 0x2, 0x4};
    int after = 0;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        QVERIFY2(changes[k].bank == cycle[qsizetype(k % 3)], qPrintable(guest.banks()));
        after += changes[k].at > guest.traceTime(*ended) ? 1 : 0;
    }
    QVERIFY2(after >= 3, qPrintable(guest.banks()));
    QVERIFY2(guest.printed("first ended with status 0"), qPrintable(guest.said()));
}

void tst_gpio_guest::terminatingWritesNothingMore()
{
    const GuestRun guest =
        runScript("gpio-terminate", {"--writes"}, {"--port=gpio:gpiochip0:0,1,2"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.printed("ended with status 0"), qPrintable(guest.said()));
    const auto terminated = guest.number("terminated at ");
    QVERIFY(terminated);

    // Every write is a step of the cycle (no lamp switched off on the way
    // out), and none comes after the signal but a step already under way.
    const auto changes = guest.steps();
    QVERIFY2(changes.size() >= 3, qPrintable(guest.banks()));
    const QList<unsigned> cycle{0x1, 0x2, 0x4};
    for (std::size_t k = 0; k < changes.size(); ++k)
        QVERIFY2(changes[k].bank == cycle[qsizetype(k % 3)], qPrintable(guest.banks()));
    QVERIFY2(guest.bank.back().at < guest.traceTime(*terminated) + 0.1, qPrintable(guest.banks()));
}

void tst_gpio_guest::unpluggedChipIsReported()
{
    const GuestRun guest = runScript("gpio-unplug", {}, {"--port=gpio:gpiochip0:0,1,2"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: The GPIO chip gpiochip0 [pupitre-sim] has gone away"),
             qPrintable(guest.said()));
    QVERIFY2(guest.printed("ended at [0-9.]+ with status 1"), qPrintable(guest.said()));
    const auto unplugged = guest.number("unplugged at ");
    const auto ended = guest.number("ended at ");
    QVERIFY2(unplugged && ended, qPrintable(guest.said()));
    // Seen by the next step at the latest, not left to the user.
    QVERIFY2(*ended - *unplugged < 3.0, qPrintable(guest.said()));
    QVERIFY2(guest.bank.size() >= 2, qPrintable(guest.banks()));
    QVERIFY2(guest.bank.back().at < guest.traceTime(*unplugged) + 0.1, qPrintable(guest.banks()));
}

void tst_gpio_guest::listsTheChips_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("lines"); // patterns of whole lines, in order

    const QString pad = " +";
    QTest::newRow("a chip by its label, with its lines")
        << QStringList{"--lines", "12", "--label", "lamp-board"} << QStringList{program_}
        << QStringList{"  --port=gpio:lamp-board:LINES" + pad +
                           "GPIO chip gpiochip0 \\[lamp-board\\], 12 lines \\(offsets 0 to "
                           "11\\)",
                       "  --port=-" + pad + "the virtual port: each byte on standard output",
                       "No parallel port: no parallel-port driver is loaded .*",
                       "LINES: 1 to 8 offsets or line names, red first .*"};
    QTest::newRow("a chip the user may not open")
        << QStringList{}
        << QStringList{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       program_}
        << QStringList{"  --port=gpio:gpiochip0:LINES" + pad +
                       "GPIO chip gpiochip0, which cannot be read: Permission denied"};
}

void tst_gpio_guest::listsTheChips()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, command);
    QFETCH(QStringList, lines);

    const GuestRun guest = run(options, command + QStringList{"--list-ports"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.bank.empty(), qPrintable(guest.banks())); // nothing requested, nothing driven
    qsizetype at = 0;
    for (const QString& pattern : lines) {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        while (at < guest.guest.size() && !whole.match(guest.guest[at]).hasMatch())
            ++at;
        QVERIFY2(at < guest.guest.size(), qPrintable(pattern + "\n" + guest.said()));
        ++at;
    }
}

void tst_gpio_guest::bridgeStepsWithoutTwoLampsLit_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<unsigned>("latch"); // the latch at power-on
    QTest::addColumn<bool>("activeLow");

    // hid-cp2112 sets a call's lines one by one, a report each, and makes a
    // line an output before it sets its level.
    QTest::newRow("instant answers") << "cp2112,latch=0" << 0x00u << false;
    QTest::newRow("1 ms answers") << "cp2112,latch=0,reply-delay-us=1000" << 0x00u << false;
    QTest::newRow("1 ms answers, the latch left high")
        << "cp2112,reply-delay-us=1000" << 0xffu << false;
    QTest::newRow("1 ms answers, active-low") << "cp2112,reply-delay-us=1000" << 0xffu << true;
}

void tst_gpio_guest::bridgeStepsWithoutTwoLampsLit()
{
    QFETCH(QString, board);
    QFETCH(unsigned, latch);
    QFETCH(bool, activeLow);

    const QString port =
        QStringLiteral("--port=gpio:cp2112_gpio:0,1,2") + (activeLow ? ":active-low" : "");
    const GuestRun guest =
        runOnBridge({"--board", board, "--writes", "--seconds", "3.5"}, {program_, port});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(!guest.said().contains("pupitre:"), qPrintable(guest.said()));

    // Never two lamps at once, not even for a report's time, and the lamps
    // an eye sees go round the cycle.
    const BridgeLamps lamps(guest, latch, activeLow);
    QVERIFY2(lamps.doubles().isEmpty(), qPrintable(lamps.doubles() + "\n" + guest.banks()));
    const auto steady = lamps.steady();
    QVERIFY2(steady.size() >= 7, qPrintable(guest.banks()));
    const QList<unsigned> cycle{0x1, 0x2, 0x4};
    for (std::size_t k = 0; k < steady.size(); ++k)
        QVERIFY2(steady[k].bank == cycle[qsizetype(k % 3)], qPrintable(guest.banks()));

    // A report for each line made an output, then two a step: the lamp that
    // goes dark and the one that lights; the others are left alone.
    const auto& writes = guest.bank;
    QVERIFY2(writes.size() >= 3 + 2 * (steady.size() - 1) && writes.size() % 2 == 1,
             qPrintable(guest.banks()));
    const unsigned darkLatch = activeLow ? 0x7 : 0x0;
    for (std::size_t k = 3; k + 1 < writes.size(); k += 2)
        QVERIFY2((writes[k].bank & 0x7) == darkLatch, qPrintable(guest.banks()));
}

void tst_gpio_guest::bridgeSecondInstanceIsRefused()
{
    const GuestRun guest = runScriptOnBridge("gpio-second-instance", {"--board", "cp2112,latch=0"},
                                             {"--port=gpio:cp2112_gpio:0,1,2"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: Line 0 of the GPIO chip gpiochip0 [cp2112_gpio] is "
                                   "in use by \"pupitre\": close the program"),
             qPrintable(guest.said()));
    const auto ended = guest.number("second ended at ");
    QVERIFY2(ended, qPrintable(guest.said()));
    QVERIFY2(guest.printed("second ended at [0-9.]+ with status 1"), qPrintable(guest.said()));

    // The first went on stepping through its cycle, before and after.
    const auto steady = BridgeLamps(guest, 0x00, false).steady();
    const QList<unsigned> cycle{0x1, 0x2, 0x4};
    int after = 0;
    for (std::size_t k = 0; k < steady.size(); ++k) {
        QVERIFY2(steady[k].bank == cycle[qsizetype(k % 3)], qPrintable(guest.banks()));
        after += steady[k].at > guest.traceTime(*ended) ? 1 : 0;
    }
    QVERIFY2(after >= 3, qPrintable(guest.banks()));
    QVERIFY2(guest.printed("first ended with status 0"), qPrintable(guest.said()));
}

void tst_gpio_guest::bridgeGoneIsReported_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("between steps") << "gpio-said" << QStringList{"--unplug-at", "1.65"};
    // The step under way waits on the stalled bridge when it goes.
    QTest::newRow("during a step")
        << "gpio-said" << QStringList{"--stall-at", "1.5", "--unplug-at", "1.9"};
    QTest::newRow("while the lines are made outputs")
        << "gpio-unplug-requesting" << QStringList{"--file", scripts_ + "/gpio-said:/gpio-said"};
}

void tst_gpio_guest::bridgeGoneIsReported()
{
    QFETCH(QString, script);
    QFETCH(QStringList, options);

    const GuestRun guest = runScriptOnBridge(
        script, QStringList{"--board", "cp2112,latch=0", "--seconds", "8"} + options,
        {"--port=gpio:cp2112_gpio:0,1,2"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    const auto unplugged = guest.noted("unplugged");
    const auto said = guest.saidAt("pupitre: The GPIO chip gpiochip0 \\[cp2112_gpio\\] has gone "
                                   "away \\(a USB bridge unplugged");
    QVERIFY2(unplugged && said, qPrintable(guest.said() + "\n" + guest.notes.join('\n')));
    QVERIFY2(guest.printed("[0-9.]+ exited with status 1"), qPrintable(guest.said()));
    // Seen by the next step at the latest, not left to the user.
    QVERIFY2(*said - *unplugged < 1.0, qPrintable(guest.said()));
}

void tst_gpio_guest::wedgedBridgeEndsTheRun()
{
    // The bridge stops answering between two steps: hid-cp2112 would wait
    // 5 s for each report and then say nothing, the step's call returning 0.
    const GuestRun guest = runScriptOnBridge(
        "gpio-said", {"--board", "cp2112,latch=0", "--seconds", "12", "--stall-at", "1.65"},
        {"--port=gpio:cp2112_gpio:0,1,2"});
    QVERIFY2(guest.status == 0, qPrintable(guest.err));
    const auto stalled = guest.noted("stalled");
    const auto said = guest.saidAt("pupitre: The board on .* does not answer");
    QVERIFY2(stalled && said, qPrintable(guest.said() + "\n" + guest.notes.join('\n')));
    // A step is due within a period of the stall, and may wait a second.
    QVERIFY2(*said - *stalled < 2.0, qPrintable(guest.said()));
    QVERIFY2(guest.printed("[0-9.]+ exited with status 1"), qPrintable(guest.said()));
}

void tst_gpio_guest::twoBridgesOfOneKindAreAmbiguous()
{
    // Two bridges of one kind have one label: which one lights is not left
    // to the order in which they were plugged in.
    const GuestRun guest = runOnBridge({"--board", "cp2112", "--board", "cp2112", "--writes"},
                                       {program_, "--port=gpio:cp2112_gpio:0,1,2"});
    QVERIFY2(guest.status == 4 && guest.summary.endsWith("the command exited with status 1"),
             qPrintable(guest.err));
    QVERIFY2(guest.said().contains("pupitre: More than one GPIO chip has the label "
                                   "\"cp2112_gpio\": gpiochip0, gpiochip1. Name the one you mean "
                                   "by its name or path instead, as gpiochip0 or /dev/gpiochip0."),
             qPrintable(guest.said()));
    QVERIFY2(guest.bank.empty(), qPrintable(guest.banks()));
}

QTEST_GUILESS_MAIN(tst_gpio_guest)
#include "tst_gpio_guest.moc"
