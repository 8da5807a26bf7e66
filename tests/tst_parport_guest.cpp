// SPDX-License-Identifier: MIT
// The built program on Linux's own parallel-port drivers (parport, parport_pc,
// ppdev, lp) in a throw-away qemu guest with an emulated ISA port at 0x378:
// hwport's run-in-guest prints every byte that reached the port's data
// register, and the markers the guest scripts (tests/guest/parport-*.sh)
// write, on one time base, and says whether the guest kernel oopsed.
//
// A guest takes some 10 s, so the guests of the tests that are run start
// together (four at a time) before the first test looks at its own. Paths
// come from the build; PUPITRE_BINARY, PUPITRE_HWPORT, PUPITRE_PARPORT_WATCH,
// HWPORT_CACHE, TMPDIR and PUPITRE_GUEST_JOBS override them. Without the
// harness the tests are skipped, unless PUPITRE_REQUIRE_GUEST=1.

#include "GuestHarness.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <semaphore>
#include <vector>

namespace {

using guest::setting;

QString pupitre()
{
    return QFileInfo(setting("PUPITRE_BINARY", PUPITRE_BINARY_DEFAULT)).absoluteFilePath();
}
QString harness()
{
    return setting("PUPITRE_HWPORT", PUPITRE_HARNESS_DEFAULT);
}
QString watchProbe()
{
    return QFileInfo(setting("PUPITRE_PARPORT_WATCH", PUPITRE_PARPORT_WATCH_DEFAULT))
        .absoluteFilePath();
}
QString holdProbe()
{
    return QFileInfo(setting("PUPITRE_PARPORT_HOLD", PUPITRE_PARPORT_HOLD_DEFAULT))
        .absoluteFilePath();
}
QString script(const char* name)
{
    return QDir(QStringLiteral(PUPITRE_GUEST_SCRIPTS)).absoluteFilePath(QLatin1String(name));
}

// One guest run: the test that reads it, its harness options and its command.
// A script gets the program it drives as its argument, and the file it
// sources beside it.
struct Scenario {
    QString test;
    QString name;
    QStringList options;
    QStringList command;
};

std::vector<Scenario> scenarios()
{
    const QStringList steps{"--qt", "--seconds", "4"};
    const QStringList once{"--qt"};
    const auto withScript = [](const char* name, const QString& program) {
        return QStringList{
            "--file", script("parport-common.sh"), "--file", program, "--", script(name), program};
    };
    // A script with more arguments after the program; files among them go into the guest too.
    const auto withScriptAnd = [](const char* name, const QString& program,
                                  const QStringList& more) {
        QStringList options{"--file", script("parport-common.sh"), "--file", program};
        for (const QString& arg : more)
            if (arg.startsWith('/'))
                options << "--file" << arg;
        return options + QStringList{"--", script(name), program} + more;
    };
    const QStringList run{"--", pupitre()};
    const QString drives = "drivesThePort";
    const QString refuses = "refusesAPortItCannotUse";
    const QString goesAway = "aPortThatGoesAwayEndsTheRun";
    const QString lists = "listsThePorts";
    const QStringList listing{"--", pupitre(), "--list-ports"};
    return {
        {drives, "default", steps, run},
        {drives, "device named", steps, {"--", pupitre(), "--port=/dev/parport0"}},
        {drives, "lp beside it", steps + QStringList{"--load", "parport parport_pc ppdev lp"}, run},
        {drives, "user in lp", steps + QStringList{"--user"}, run},
        {drives,
         "port at 0x278 named",
         steps + QStringList{"--ports", "0x278"},
         {"--", pupitre(), "--port=/dev/parport0"}},
        {refuses, "no ppdev", once + QStringList{"--load", "parport parport_pc"}, run},
        {refuses,
         "no ppdev, device named",
         once + QStringList{"--load", "parport parport_pc"},
         {"--", pupitre(), "--port=/dev/parport0"}},
        {refuses, "no parport driver", once + QStringList{"--load", ""}, run},
        {refuses, "parport without parport_pc", once + QStringList{"--load", "parport"}, run},
        {refuses, "only port at 0x278", once + QStringList{"--ports", "0x278"}, run},
        {refuses, "user not in lp", once, withScript("parport-nolp.sh", pupitre())},
        {"secondInstanceIsRefusedAndTheKernelStaysSound", "second instance", once,
         withScript("parport-second.sh", pupitre())},
        {"startsRefusalsAndExitsInTurn", "sequences", once,
         withScript("parport-sequences.sh", pupitre())},
        {goesAway, "unbound", once, withScript("parport-unbind.sh", pupitre())},
        {goesAway, "unbound under the watch", {}, withScript("parport-watch.sh", watchProbe())},
        {"sigtermMidRunWritesNothingMore", "sigterm", once,
         withScript("parport-sigterm.sh", pupitre())},
        {refuses, "in lp, the device 0640 root:lp", once,
         withScriptAnd("parport-lpmode.sh", pupitre(), {"root:lp", "0640"})},
        {refuses, "in lp, the device 0600 root:root", once,
         withScriptAnd("parport-lpmode.sh", pupitre(), {"root:root", "0600"})},
        {"devicesWhoseOpenActsAreNotOpened", "opens",
         once + QStringList{"--load", "parport parport_pc ppdev lp softdog"},
         withScript("parport-opens.sh", pupitre())},
        {"sigtermWhileWaitingForTheHolderWritesNothing", "claim wait", once,
         withScript("parport-claimwait.sh", pupitre())},
        {"aPortHeldInUnexpectedWays", "held", once,
         withScriptAnd("parport-held.sh", pupitre(), {holdProbe()})},
        {lists, "list: two ports", QStringList{"--ports", "0x378 0x278"}, listing},
        {lists, "list: no ppdev", QStringList{"--load", "parport parport_pc"}, listing},
        {lists, "list: no driver", QStringList{"--load", ""}, listing},
    };
}

struct Write {
    double at;
    int value;
};

// What run-in-guest reported of one run.
struct GuestRun {
    int exitCode = -1;      // run-in-guest's own: 0 ran, 4 non-zero status, 5 kernel oops...
    int commandStatus = -1; // the command's, when it exited by itself
    bool stopped = false;   // ended by --seconds
    std::vector<Write> writes;
    std::vector<Write> marks; // the guest scripts' marker bytes
    QStringList guest;        // the command's output
    QString oops;             // "the guest kernel reported: ..."
    QString everything;       // for failure messages

    double mark(int value) const
    {
        for (const Write& m : marks)
            if (m.value == value)
                return m.at;
        return NAN;
    }
    std::vector<Write> writesBetween(double from, double to) const
    {
        std::vector<Write> in;
        for (const Write& w : writes)
            if (w.at > from && w.at < to)
                in.push_back(w);
        return in;
    }
    bool said(const QString& line) const { return guest.contains(line); }
};

GuestRun runGuest(const Scenario& scenario, const QProcessEnvironment& environment)
{
    // An oops can hang the guest: the default limit (240 s) is far beyond need.
    const QStringList arguments =
        QStringList{"--timeout", "150"} + scenario.options + scenario.command;
    const guest::Run ran = guest::run(harness(), arguments, environment);
    GuestRun run;
    if (!ran.finished)
        run.everything = "run-in-guest did not finish\n";
    run.exitCode = ran.exitCode;
    run.everything += "run-in-guest " + arguments.join(' ') + "\nexit " +
                      QString::number(run.exitCode) + "\n--- stdout\n" + ran.out + "--- stderr\n" +
                      ran.err;
    run.guest = ran.guest;

    static const QRegularExpression write(R"(^(-?\d+\.\d+) 0x([0-9a-f]{2})$)");
    static const QRegularExpression mark(R"(^(-?\d+\.\d+) MARK 0x([0-9a-f]{2})$)");
    static const QRegularExpression status(R"(the command exited with status (\d+))");
    for (const QString& line : ran.out.split('\n')) {
        const auto m = write.match(line);
        if (m.hasMatch())
            run.writes.push_back({m.captured(1).toDouble(), m.captured(2).toInt(nullptr, 16)});
    }
    for (const QString& line : ran.harness) {
        if (const auto m = mark.match(line); m.hasMatch()) {
            run.marks.push_back({m.captured(1).toDouble(), m.captured(2).toInt(nullptr, 16)});
        } else if (line.startsWith("run-in-guest: the guest kernel reported: ")) {
            run.oops = line;
        } else if (line.startsWith("run-in-guest: ")) {
            if (const auto s = status.match(line); s.hasMatch())
                run.commandStatus = s.captured(1).toInt();
            if (line.contains("the command was stopped after"))
                run.stopped = true;
        }
    }
    return run;
}

// The guests, started together a few at a time, each from a thread of its
// own (a QThread: QProcess wants an event dispatcher in its thread).
class Guests {
public:
    explicit Guests(QProcessEnvironment environment)
        : environment_(std::move(environment))
        , slots_(jobs())
    {
    }
    ~Guests()
    {
        for (auto& thread : threads_)
            thread->wait();
    }
    Guests(const Guests&) = delete;
    Guests& operator=(const Guests&) = delete;

    // The guests of these tests (of all, when none is named) start now.
    void startFor(const QStringList& tests)
    {
        for (const Scenario& scenario : scenarios())
            if (tests.isEmpty() || tests.contains(scenario.test))
                start(scenario);
    }

    const GuestRun& result(const QString& name)
    {
        for (const Scenario& scenario : scenarios())
            if (scenario.name == name)
                start(scenario);
        return runs_.at(name).get();
    }

    static int jobs()
    {
        bool ok = false;
        const int asked = qEnvironmentVariableIntValue("PUPITRE_GUEST_JOBS", &ok);
        if (ok && asked > 0)
            return std::min(asked, 32);
        return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    }

private:
    void start(const Scenario& scenario)
    {
        if (runs_.count(scenario.name))
            return;
        auto promise = std::make_shared<std::promise<GuestRun>>();
        runs_.emplace(scenario.name, promise->get_future().share());
        threads_.emplace_back(QThread::create([this, scenario, promise] {
            slots_.acquire();
            GuestRun run = runGuest(scenario, environment_);
            slots_.release();
            promise->set_value(std::move(run));
        }));
        threads_.back()->start();
    }

    const QProcessEnvironment environment_;
    std::counting_semaphore<32> slots_;
    std::map<QString, std::shared_future<GuestRun>> runs_;
    std::vector<std::unique_ptr<QThread>> threads_;
};

// The intervals between the writes, in ms.
std::vector<double> intervals(const std::vector<Write>& writes)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < writes.size(); ++i)
        gaps.push_back((writes[i].at - writes[i - 1].at) * 1000.0);
    return gaps;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The lamps' bytes one after the other, from `first` on: 01 02 04 01 ...
bool stepsForward(const std::vector<Write>& writes, int first = 0x01)
{
    int expected = first;
    for (const Write& w : writes) {
        if (w.value != expected)
            return false;
        expected = expected == 0x04 ? 0x01 : expected << 1;
    }
    return true;
}

constexpr double kPeriodMs = 300;

} // namespace

// A check on the guest run `run`; when it fails, the run's whole record is
// printed (a test message would cut it short).
#define GUEST_VERIFY2(condition, note)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            qWarning().noquote() << run.everything;                                                \
            QFAIL(qPrintable(QStringLiteral(#condition " ") + (note)));                            \
        }                                                                                          \
    } while (false)
#define GUEST_VERIFY(condition) GUEST_VERIFY2(condition, QString())

class tst_parport_guest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void drivesThePort_data();
    void drivesThePort();
    void refusesAPortItCannotUse_data();
    void refusesAPortItCannotUse();
    void secondInstanceIsRefusedAndTheKernelStaysSound();
    void startsRefusalsAndExitsInTurn();
    void aPortThatGoesAwayEndsTheRun_data();
    void aPortThatGoesAwayEndsTheRun();
    void sigtermMidRunWritesNothingMore();
    void devicesWhoseOpenActsAreNotOpened();
    void sigtermWhileWaitingForTheHolderWritesNothing();
    void aPortHeldInUnexpectedWays();
    void listsThePorts_data();
    void listsThePorts();

private:
    const GuestRun& guest(const QString& name) { return guests_->result(name); }

    std::unique_ptr<Guests> guests_;
};

void tst_parport_guest::initTestCase()
{
    GUEST_REQUIRE_HARNESS(harness(), "PUPITRE_HWPORT");
    QVERIFY2(QFileInfo(pupitre()).isExecutable(), qPrintable(pupitre()));
    QVERIFY2(QFileInfo(watchProbe()).isExecutable(), qPrintable(watchProbe()));
    QVERIFY2(QFileInfo(holdProbe()).isExecutable(), qPrintable(holdProbe()));

    // The harness's kernel cache and its work files stay in the build folder.
    const QProcessEnvironment environment =
        guest::environment("HWPORT_CACHE", PUPITRE_GUEST_CACHE_DEFAULT, PUPITRE_GUEST_TMP_DEFAULT);
    QVERIFY(!environment.isEmpty());
    guests_ = std::make_unique<Guests>(environment);

    // The guests of the tests named on the command line ("name" or
    // "name:row"), or of all when none is named.
    QStringList tests;
    for (const QString& arg : QCoreApplication::arguments().mid(1))
        for (const Scenario& scenario : scenarios())
            if (arg.section(':', 0, 0) == scenario.test)
                tests << scenario.test;
    guests_->startFor(tests);
}

void tst_parport_guest::drivesThePort_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("no option: the kernel's port at 0x378") << "default";
    QTest::newRow("--port=/dev/parport0") << "device named";
    QTest::newRow("the printer driver lp loaded beside ppdev") << "lp beside it";
    QTest::newRow("an ordinary user in the group lp") << "user in lp";
    QTest::newRow("a port at 0x278, named with --port") << "port at 0x278 named";
}

void tst_parport_guest::drivesThePort()
{
    QFETCH(QString, scenario);
    const GuestRun& run = guest(scenario);
    GUEST_VERIFY(run.exitCode == 0 && run.stopped); // stepping until --seconds stopped it
    GUEST_VERIFY(run.oops.isEmpty());
    // Start-up's red lamp, then one lamp further at each step.
    GUEST_VERIFY(run.writes.size() >= 6);
    GUEST_VERIFY(stepsForward(run.writes));
    // The period, loosely (emulation stretches every sleep), and never a step
    // of less than half of it, not even after a slow start.
    const std::vector<double> gaps = intervals(run.writes);
    const double shortest = *std::min_element(gaps.begin(), gaps.end());
    GUEST_VERIFY(shortest >= kPeriodMs / 2);
    const double typical = median(gaps);
    GUEST_VERIFY(typical >= kPeriodMs - 5 && typical <= kPeriodMs + 60);
}

void tst_parport_guest::refusesAPortItCannotUse_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message");
    QTest::newRow("ppdev not loaded")
        << "no ppdev"
        << "pupitre: The parallel port at 0x378 (parport0) has no device /dev/parport0: load "
           "the ppdev module with 'sudo modprobe ppdev'.";
    QTest::newRow("ppdev not loaded, --port=/dev/parport0")
        << "no ppdev, device named"
        << "pupitre: No such device: /dev/parport0. Name an existing port device such as "
           "/dev/parport0, or use --port=- for a virtual port.";
    QTest::newRow("no parallel-port driver at all")
        << "no parport driver"
        << "pupitre: No parallel port at 0x378: no parallel-port driver is loaded. Load it with "
           "'sudo modprobe parport_pc ppdev', or use --port=- for a virtual port.";
    QTest::newRow("parport without a port driver")
        << "parport without parport_pc"
        << "pupitre: No parallel port at 0x378: the kernel lists no parallel port. Check that "
           "the port is enabled in the BIOS, or use --port=- for a virtual port.";
    QTest::newRow("the only port at 0x278")
        << "only port at 0x278"
        << "pupitre: No parallel port at 0x378: the kernel lists parport0 at 0x278. Drive one "
           "of them with --port=/dev/parportN, or use --port=- for a virtual port.";
    QTest::newRow("an ordinary user not in the group lp")
        << "user not in lp"
        << "pupitre: Permission denied on /dev/parport0: join the 'lp' group (sudo adduser "
           "$USER lp, then log in again) and load the ppdev module (sudo modprobe ppdev).";
    const QString keptOut = "pupitre: Permission denied on /dev/parport0, although you are in "
                            "the group lp: the device belongs to %1 with mode %2, which keeps "
                            "that group out. A udev rule or a change made on this machine set it "
                            "so; give the device back to its group with read and write for it "
                            "(mode 0660), or ask the machine's administrator.";
    QTest::newRow("a user in lp, the device 0640 root:lp")
        << "in lp, the device 0640 root:lp" << keptOut.arg("root:lp", "0640");
    QTest::newRow("a user in lp, the device 0600 root:root")
        << "in lp, the device 0600 root:root" << keptOut.arg("root:root", "0600");
}

void tst_parport_guest::refusesAPortItCannotUse()
{
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    const GuestRun& run = guest(scenario);
    GUEST_VERIFY(run.said(message));
    GUEST_VERIFY(run.commandStatus == 1 && run.exitCode == 4);
    GUEST_VERIFY(run.writes.empty()); // it ended at the first write, before any window
    GUEST_VERIFY(run.oops.isEmpty());
    if (scenario == "user not in lp") // the user really was outside lp
        GUEST_VERIFY(run.said("uid=1000(pupi) gid=1000(pupi) groups=1000(pupi)"));
    if (scenario.startsWith("in lp")) // and here really in it
        GUEST_VERIFY(run.said("uid=1000(pupi) gid=1000(pupi) groups=1000(pupi),7(lp)"));
}

void tst_parport_guest::secondInstanceIsRefusedAndTheKernelStaysSound()
{
    const GuestRun& run = guest("second instance");
    GUEST_VERIFY(run.said("pupitre: The parallel port /dev/parport0 is in use by another program: "
                          "close that program and start Pupitre again."));
    GUEST_VERIFY(run.said("second: status 1") && run.said("first: status 0"));
    // The first instance's exit went through the kernel's release path without an oops.
    GUEST_VERIFY(run.exitCode == 0 && run.oops.isEmpty());

    // The busy message came about a second after the second's start-up, which
    // ends when it opens the device (under emulation start-up takes about a
    // second itself; natively some 25 ms).
    const double waited = run.mark(3) - run.mark(2);
    GUEST_VERIFY2(
        waited >= 0.9 && waited <= 1.5,
        QString("waited %1 s; %2 s from its start").arg(waited).arg(run.mark(3) - run.mark(1)));

    // The first went on stepping throughout, on time: the second waited
    // outside the kernel, where it held up none of the first's writes (a
    // PPCLAIM asleep in ppdev would have held them up until it gave up).
    const auto meanwhile = run.writesBetween(run.mark(1), run.mark(5));
    GUEST_VERIFY(meanwhile.size() >= 6);
    GUEST_VERIFY(stepsForward(meanwhile, meanwhile.front().value));
    const auto gaps = intervals(meanwhile);
    GUEST_VERIFY(*std::min_element(gaps.begin(), gaps.end()) >= kPeriodMs / 2);
    GUEST_VERIFY(*std::max_element(gaps.begin(), gaps.end()) < 2 * kPeriodMs);
    // And it wrote nothing once closed.
    GUEST_VERIFY(run.writesBetween(run.mark(5) + 0.05, 1e9).empty());
}

void tst_parport_guest::startsRefusalsAndExitsInTurn()
{
    const GuestRun& run = guest("sequences");
    GUEST_VERIFY(run.said("B while A holds the port: status 1"));
    GUEST_VERIFY(run.said("C while A holds the port: status 1"));
    GUEST_VERIFY(run.said("A closed: status 0"));
    GUEST_VERIFY(run.said("B closed while D waited: status 0"));
    GUEST_VERIFY(run.said("D runs"));
    GUEST_VERIFY(run.said("the holder's record says: none"));
    GUEST_VERIFY(run.said("E asleep in its claim"));
    GUEST_VERIFY(run.said("E stopped while asleep in its claim: status 0"));
    GUEST_VERIFY(run.said("D closed: status 0"));
    GUEST_VERIFY(run.said("F closed: status 0"));
    // No oops, not even at D's exit after E's claim was cut short.
    GUEST_VERIFY(run.exitCode == 0 && run.oops.isEmpty());

    // B, once A had gone, drove the port; D took it over from B while it
    // waited; F, last, drove it after everything else.
    GUEST_VERIFY(run.writesBetween(run.mark(2), run.mark(3)).size() >= 2);
    const auto ofD = run.writesBetween(run.mark(4), run.mark(5));
    GUEST_VERIFY(ofD.size() >= 3 && ofD.front().value == 0x01 && stepsForward(ofD));
    const auto ofF = run.writesBetween(run.mark(6), 1e9);
    GUEST_VERIFY(ofF.size() >= 5 && ofF.front().value == 0x01 && stepsForward(ofF));
}

void tst_parport_guest::aPortThatGoesAwayEndsTheRun_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("message");
    const QString gone = "The parallel port /dev/parport0 has gone away: the kernel removed its "
                         "device (an adapter unplugged, or its driver unbound). Reconnect the port "
                         "and start Pupitre again.";
    QTest::newRow("pupitre") << "unbound"
                             << "pupitre: " + gone;
    // The probe waits on the port's presence watch alone, as the window does
    // between two steps however long the period.
    QTest::newRow("nothing but the presence watch") << "unbound under the watch"
                                                    << "parport-watch: " + gone;
}

void tst_parport_guest::aPortThatGoesAwayEndsTheRun()
{
    QFETCH(QString, scenario);
    QFETCH(QString, message);
    const GuestRun& run = guest(scenario);
    GUEST_VERIFY(run.said(message));
    GUEST_VERIFY(run.said("after the unbind: status 1"));
    GUEST_VERIFY(run.oops.isEmpty()); // Debian 12's kernel warns on its own here; no more
    const double took = run.mark(2) - run.mark(1);
    GUEST_VERIFY2(took < 1.0, QString("ended %1 s after the unbind").arg(took));
    GUEST_VERIFY(run.writesBetween(run.mark(1), 1e9).empty());
    if (scenario == "unbound")
        GUEST_VERIFY(run.writes.size() >= 3 && stepsForward(run.writes));
}

void tst_parport_guest::sigtermMidRunWritesNothingMore()
{
    const GuestRun& run = guest("sigterm");
    GUEST_VERIFY(run.said("after SIGTERM: status 0"));
    GUEST_VERIFY(run.exitCode == 0 && run.oops.isEmpty());
    GUEST_VERIFY(run.writesBetween(-1, run.mark(1)).size() >= 3);
    // A step already due as the signal came may still go out; nothing after.
    GUEST_VERIFY(run.writesBetween(run.mark(1) + 0.05, 1e9).empty());
}

void tst_parport_guest::devicesWhoseOpenActsAreNotOpened()
{
    const GuestRun& run = guest("opens");
    // The watchdog was never opened, so never armed.
    GUEST_VERIFY(run.said("watchdog before: inactive"));
    GUEST_VERIFY(run.said("pupitre: /dev/watchdog is not a parallel port: name a ppdev device "
                          "such as /dev/parport0, or use --port=- for a virtual port."));
    GUEST_VERIFY(run.said("/dev/watchdog: status 1"));
    GUEST_VERIFY(run.said("watchdog after: inactive"));
    // lp's open would have claimed the port the holder has: refused at once,
    // and nothing changed hands.
    GUEST_VERIFY(run.said("pupitre: /dev/lp0 is not a parallel port: name a ppdev device such "
                          "as /dev/parport0, or use --port=- for a virtual port."));
    GUEST_VERIFY(run.said("/dev/lp0 while held: status 1"));
    const double took = run.mark(2) - run.mark(1);
    GUEST_VERIFY2(took < 3.0, QString("the refusal took %1 s").arg(took));
    GUEST_VERIFY(run.said("the holder: status 0"));
    GUEST_VERIFY(run.said("the port's holder afterwards: none"));
    GUEST_VERIFY(!run.said("the kernel: lp released a port it did not own"));
    GUEST_VERIFY(run.said("the next: status 0")); // the port was free for the next one
    GUEST_VERIFY(run.exitCode == 0 && run.oops.isEmpty());
    // The holder stepped on time while the refused one came and went.
    const auto meanwhile = run.writesBetween(run.mark(1), run.mark(2));
    GUEST_VERIFY(stepsForward(meanwhile, meanwhile.empty() ? 0x01 : meanwhile.front().value));
}

void tst_parport_guest::sigtermWhileWaitingForTheHolderWritesNothing()
{
    const GuestRun& run = guest("claim wait");
    GUEST_VERIFY(run.said("the waiting one: status 0"));
    GUEST_VERIFY(run.said("the holder: status 0"));
    GUEST_VERIFY(run.exitCode == 0 && run.oops.isEmpty());
    const double took = run.mark(2) - run.mark(1);
    GUEST_VERIFY2(took < 0.5, QString("ended %1 s after SIGTERM").arg(took));
    GUEST_VERIFY(!run.guest.join('\n').contains("in use by another program"));
    // The holder let go at once; the one told to stop did not take the port.
    GUEST_VERIFY(run.writesBetween(run.mark(1) + 0.05, 1e9).empty());
}

void tst_parport_guest::aPortHeldInUnexpectedWays()
{
    const GuestRun& run = guest("held");
    GUEST_VERIFY(run.oops.isEmpty());
    // Registered for one program alone, then released: there, and held.
    GUEST_VERIFY2(run.guest.join('\n').contains(
                      "pupitre: The parallel port /dev/parport0 is held exclusively by another "
                      "program (the kernel lists ppdev0 on it): while that program keeps the "
                      "port open, no other may use it. Close that program and start Pupitre "
                      "again."),
                  QString());
    GUEST_VERIFY(run.said("held exclusively: status 1"));

    // A plain PPCLAIM asleep in ppdev holds its one lock: Pupitre's next write
    // waits in the kernel. The window's thread is not in it: the board is
    // reported as not answering about a second later, named as the port was
    // found, not as the command line gave it...
    GUEST_VERIFY(run.said("pupitre: The board on /dev/parport0 does not answer: a write to it "
                          "has not returned within 1 s. Check the board, its cable and its "
                          "power, then start Pupitre again."));
    const double reported = run.mark(2) - run.mark(1);
    GUEST_VERIFY2(reported < 1.9, QString("reported %1 s after the sleeper slept").arg(reported));
    // ...but the process cannot end while its write sleeps in the kernel,
    // until the other program stops waiting.
    GUEST_VERIFY(run.said("Pupitre is still there"));
    GUEST_VERIFY(run.said("Pupitre: status 1"));
    const double ended = run.mark(4) - run.mark(3);
    GUEST_VERIFY2(ended < 1.0, QString("ended %1 s after the sleeper stopped").arg(ended));
    // The write that waited is the only one after the report.
    GUEST_VERIFY(run.writesBetween(run.mark(2), 1e9).size() <= 1);
}

void tst_parport_guest::listsThePorts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("lines"); // patterns of whole lines, in order
    const QString pad = " +";
    QTest::newRow("two ports, each with its device")
        << "list: two ports"
        << QStringList{"  --port=/dev/parport0" + pad + "parallel port parport0 at 0x378",
                       "  --port=/dev/parport1" + pad + "parallel port parport1 at 0x278",
                       "  --port=-" + pad + "the virtual port: each byte on standard output",
                       "No GPIO chip\\.",
                       "Without --port: the parallel port at 0x378 \\(no port is set in .*\\)\\."};
    QTest::newRow("a port without ppdev")
        << "list: no ppdev"
        << QStringList{"  --port=/dev/parport0" + pad +
                           "parallel port parport0 at 0x378, without its device: load ppdev "
                           "\\(sudo modprobe ppdev\\)",
                       "  --port=-" + pad + "the virtual port.*"};
    QTest::newRow("no parallel-port driver")
        << "list: no driver"
        << QStringList{"  --port=-" + pad + "the virtual port.*",
                       "No parallel port: no parallel-port driver is loaded \\(sudo modprobe "
                       "parport_pc ppdev\\)\\."};
}

void tst_parport_guest::listsThePorts()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, lines);
    const GuestRun& run = guest(scenario);
    GUEST_VERIFY(run.commandStatus == 0 && run.exitCode == 0);
    GUEST_VERIFY(run.writes.empty() && run.oops.isEmpty()); // listing claims and writes nothing
    qsizetype at = 0;
    for (const QString& pattern : lines) {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        while (at < run.guest.size() && !whole.match(run.guest[at]).hasMatch())
            ++at;
        GUEST_VERIFY2(at < run.guest.size(), pattern);
        ++at;
    }
}

QTEST_GUILESS_MAIN(tst_parport_guest)
#include "tst_parport_guest.moc"
