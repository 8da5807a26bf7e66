// SPDX-License-Identifier: MIT
// Real-time scheduling of the step clock's thread and of the board's writer,
// which must keep the same time: the built program started
// as root, as an ordinary user with and without an RLIMIT_RTPRIO, under a
// policy chosen beforehand, with the opt-outs, and through a real rtkit on a
// system bus of its own; what the kernel says of its threads is read from
// /proc. Then, in this process, a real-time thread that stops sleeping, be it
// the step clock's or the other one's.

#include "Program.h"
#include "port/WatchedPort.h"
#include "sequencer/RealTime.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using pupitre::RealTime;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr int kLeave = -1;

struct Scheduling {
    int policy = -1;
    int priority = -1;
};

// Fields 40 (rt_priority) and 41 (policy) of a thread's stat, counted after
// the name, which may hold spaces and parentheses.
Scheduling schedulingOf(qint64 pid, const QString& task)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kFirst = 3; // the state, field 3, is the first after the name
    if (fields.size() < 41 - kFirst + 1)
        return {};
    return {fields[41 - kFirst].toInt(), fields[40 - kFirst].toInt()};
}

QStringList tasksOf(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// "soft hard" of RLIMIT_RTTIME, in microseconds or "unlimited".
QString runTimeLimitOf(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max realtime timeout")) {
            const QList<QByteArray> words = line.mid(20).simplified().split(' ');
            return words.size() >= 2 ? QString::fromLatin1(words[0] + ' ' + words[1]) : QString();
        }
    }
    return {};
}

bool isRealTime(int policy)
{
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

// The thread that writes the board's bytes, found by the name it gives itself.
QString writerOf(qint64 pid)
{
    for (const QString& task : tasksOf(pid)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly) &&
            comm.readAll().trimmed() == pupitre::WatchedPort::kWriterName)
            return task;
    }
    return {};
}

// A second thread of this process, as the board's writer is: it sleeps
// between looks at what it is asked to do, and when asked to spin, spins until
// it is no longer real-time (or for 2 s of CPU at most).
class Partner {
public:
    Partner()
        : thread_([this] { run(); })
    {
        while (id_.load() == 0)
            std::this_thread::yield();
    }
    ~Partner()
    {
        ending_ = true;
        thread_.join();
    }
    pid_t id() const { return id_.load(); }
    // Spins and returns the CPU time it spent doing so.
    long spinMs()
    {
        spin_ = true;
        while (spentMs_.load() < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return spentMs_.load();
    }

private:
    void run()
    {
        id_ = gettid();
        while (!ending_ && !spin_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (spin_)
            spentMs_ = spinUntilOrdinary();
        while (!ending_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<pid_t> id_{0};
    std::atomic<bool> spin_{false};
    std::atomic<bool> ending_{false};
    std::atomic<long> spentMs_{-1};
    std::thread thread_;

public:
    // The calling thread's CPU time spent before it was stepped back.
    static long spinUntilOrdinary()
    {
        const auto cpuMs = [] {
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            return cpu.tv_sec * 1000 + cpu.tv_nsec / 1'000'000;
        };
        constexpr long kGiveUpMs = 2000;
        const long before = cpuMs();
        long spentMs = 0;
        while (sched_getscheduler(0) != (SCHED_OTHER | SCHED_RESET_ON_FORK) && spentMs < kGiveUpMs)
            spentMs = cpuMs() - before;
        return spentMs;
    }
};

// How the program is started: as whom, with what RLIMIT_RTPRIO, under what
// policy, with what RLIMIT_RTTIME (by default unlimited, as a login leaves it).
struct Start {
    uid_t uid = 0;
    int rtprio = kLeave;
    int policy = SCHED_OTHER;
    int priority = 0;
    rlim_t rttimeUs = RLIM_INFINITY;
};

// A home and runtime folder the program's user owns, as a session has.
struct Home {
    QTemporaryDir dir;
    explicit Home(uid_t uid)
    {
        QVERIFY(chown(QFile::encodeName(dir.path()).constData(), uid, uid == 0 ? 0 : kNogroup) ==
                0);
    }
};

void startAs(Program& program, const Start& start, const QString& home, const QString& systemBus)
{
    auto env = program.process.processEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
    env.remove("PUPITRE_NO_REALTIME");
    program.process.setProcessEnvironment(env);
    program.process.setChildProcessModifier([start] {
        const rlimit rttime{start.rttimeUs, start.rttimeUs};
        setrlimit(RLIMIT_RTTIME, &rttime);
        if (start.rtprio != kLeave) {
            const rlimit rtprio{rlim_t(start.rtprio), rlim_t(start.rtprio)};
            if (setrlimit(RLIMIT_RTPRIO, &rtprio) != 0)
                _exit(125);
        }
        sched_param param{};
        param.sched_priority = start.priority;
        sched_setscheduler(0, start.policy, &param);
        if (start.uid != 0) {
            setgroups(0, nullptr);
            if (setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
                setresuid(start.uid, start.uid, start.uid) != 0)
                _exit(126);
        }
    });
}

// The daemons a desktop runs for real time, on a system bus of their own:
// dbus-daemon, polkitd (in a mount namespace of its own, where a rule of this
// test's stands for the active session's yes) and rtkit-daemon. Nothing of the
// machine's own bus or rules is touched.
class PrivateSystemBus {
public:
    PrivateSystemBus(bool polkitAllows, const QStringList& rtkitArgs)
    {
        QVERIFY(dir_.isValid());
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        const QString socket = dir_.filePath(QStringLiteral("bus"));
        address_ = QStringLiteral("unix:path=") + socket;
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
)")
                         .arg(address_)
                         .toUtf8());
        config.close();

        const QString rules = dir_.filePath(QStringLiteral("rules"));
        QVERIFY(QDir().mkpath(rules));
        if (polkitAllows) {
            QFile rule(rules + QStringLiteral("/50-realtime.rules"));
            QVERIFY(rule.open(QIODevice::WriteOnly));
            rule.write("polkit.addRule(function(action, subject) {\n"
                       "    if (action.id == \"org.freedesktop.RealtimeKit1.acquire-real-time\")\n"
                       "        return polkit.Result.YES;\n"
                       "});\n");
        }

        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
        for (QProcess* daemon : {&bus_, &polkit_, &rtkit_})
            daemon->setProcessEnvironment(env);

        bus_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
        QVERIFY(bus_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 5000);
        control_.emplace(QDBusConnection::connectToBus(address_, QStringLiteral("tst_realtime")));
        QVERIFY(control_->isConnected());

        // The rule stands in the first of polkit's rule folders the system has.
        polkit_.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("for d in /etc/polkit-1/rules.d /usr/share/polkit-1/rules.d; "
                                      "do [ -d \"$d\" ] && mount --bind \"$0\" \"$d\" && "
                                      "exec \"$1\" --no-debug; done; exit 1"),
                       rules, polkitd()});
        QVERIFY(polkit_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            control_->interface()->isServiceRegistered("org.freedesktop.PolicyKit1"), 10000);

        // rtkit limits its own file size to 0: its log goes to a pipe, not a file.
        rtkit_.start(rtkitDaemon(), QStringList{QStringLiteral("--no-canary")} + rtkitArgs);
        QVERIFY(rtkit_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            control_->interface()->isServiceRegistered("org.freedesktop.RealtimeKit1"), 10000);
        ready_ = true;
    }

    ~PrivateSystemBus()
    {
        control_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tst_realtime"));
        for (QProcess* daemon : {&rtkit_, &polkit_, &bus_}) {
            daemon->kill();
            daemon->waitForFinished();
        }
    }

    bool ready() const { return ready_; }
    QString address() const { return address_; }

    static QString polkitd()
    {
        for (const char* path : {"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"})
            if (QFile::exists(QLatin1String(path)))
                return QLatin1String(path);
        return {};
    }
    static QString rtkitDaemon()
    {
        for (const char* path : {"/usr/libexec/rtkit-daemon", "/usr/lib/rtkit/rtkit-daemon"})
            if (QFile::exists(QLatin1String(path)))
                return QLatin1String(path);
        return {};
    }
    // What the daemons need: root for polkitd and rtkit, and the programs.
    static QString missing()
    {
        if (geteuid() != 0)
            return QStringLiteral("root");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon");
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            return QStringLiteral("unshare");
        if (polkitd().isEmpty())
            return QStringLiteral("polkitd");
        if (rtkitDaemon().isEmpty())
            return QStringLiteral("rtkit-daemon (Debian's rtkit)");
        return {};
    }

    // Whether this process may make a mount namespace of its own for polkit's
    // rule: not in a chroot, whose root is no mount point that unshare could
    // make private.
    static bool namespaceAllowed()
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")});
        return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
               probe.exitCode() == 0;
    }

private:
    QTemporaryDir dir_;
    QString address_;
    QProcess bus_;
    QProcess polkit_;
    QProcess rtkit_;
    std::optional<QDBusConnection> control_;
    bool ready_ = false;
};

using FileStatus = struct stat;

// Whether a user other than the owner may run the built program: every
// folder above it searchable, the file executable, by others.
bool othersCanRun(const QString& path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    for (bool file = true; !at.isEmpty() && at != QStringLiteral("/"); file = false) {
        FileStatus st{};
        if (stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH) ||
            (file && !(st.st_mode & S_IROTH)))
            return false;
        at = QFileInfo(at).absolutePath();
    }
    return true;
}

// Whether a child of this process may be given an RLIMIT_RTPRIO of `value`:
// within the hard limit, or with CAP_SYS_RESOURCE to raise it, which the root
// of some containers lacks.
bool canGiveRtPrio(int value)
{
    rlimit now{};
    if (getrlimit(RLIMIT_RTPRIO, &now) == 0 && now.rlim_max >= rlim_t(value))
        return true;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) {
            constexpr int kSysResource = 24;
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> kSysResource) & 1;
        }
    }
    return false;
}

// A bus address where nothing listens: no rtkit, whatever this machine runs.
QString noBus(const QString& home)
{
    return QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus");
}

} // namespace

Q_DECLARE_METATYPE(Start)

class tst_realtime : public QObject {
    Q_OBJECT

private slots:
    void atStartUp_data();
    void atStartUp();
    void throughRtkit_data();
    void throughRtkit();
    void realTimeEndsWithTheRun();
    void aThreadThatStopsSleepingIsSteppedBack_data();
    void aThreadThatStopsSleepingIsSteppedBack();

private:
    void runAndCheck(const Start& start, const QStringList& args, const QByteArray& optOut,
                     const QString& systemBus, const QString& home, Scheduling expected,
                     const QString& limit);
};

void tst_realtime::atStartUp_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("optOut"); // PUPITRE_NO_REALTIME; null: unset
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("limit");

    const QString bounded = QStringLiteral("100000 200000");
    const QString unbounded = QStringLiteral("unlimited unlimited");
    const QStringList none;
    const QStringList noRealTime{QStringLiteral("--no-realtime")};
    const Start root;
    const Start batch{0, kLeave, SCHED_BATCH, 0};
    const Start fifo7{0, kLeave, SCHED_FIFO, 7};

    QTest::newRow("root: granted by the kernel")
        << root << none << QByteArray() << SCHED_RR << RealTime::kPriority << bounded;
    QTest::newRow("user with RLIMIT_RTPRIO 10 (limits.conf): granted")
        << Start{kNobody, 10} << none << QByteArray() << SCHED_RR << RealTime::kPriority << bounded;
    QTest::newRow("user with RLIMIT_RTPRIO 1: granted at 1")
        << Start{kNobody, 1} << none << QByteArray() << SCHED_RR << 1 << bounded;
    QTest::newRow("user with RLIMIT_RTPRIO 0 and no rtkit: refused")
        << Start{kNobody, 0} << none << QByteArray() << SCHED_OTHER << 0 << bounded;
    QTest::newRow("--no-realtime")
        << root << noRealTime << QByteArray() << SCHED_OTHER << 0 << unbounded;
    QTest::newRow("PUPITRE_NO_REALTIME=1")
        << root << none << QByteArray("1") << SCHED_OTHER << 0 << unbounded;
    QTest::newRow("PUPITRE_NO_REALTIME=0 opts out of nothing")
        << root << none << QByteArray("0") << SCHED_RR << RealTime::kPriority << bounded;
    QTest::newRow("opted out under SCHED_BATCH: kept")
        << batch << noRealTime << QByteArray() << SCHED_BATCH << 0 << unbounded;
    QTest::newRow("opted out under chrt -f 7: kept, no limit")
        << fifo7 << none << QByteArray("yes") << SCHED_FIFO << 7 << unbounded;
    QTest::newRow("already under chrt -f 7: kept, bounded")
        << fifo7 << none << QByteArray() << SCHED_FIFO << 7 << bounded;
    QTest::newRow("a lower RLIMIT_RTTIME is kept")
        << Start{0, kLeave, SCHED_OTHER, 0, 60000} << none << QByteArray() << SCHED_RR
        << RealTime::kPriority << QStringLiteral("30000 60000");
}

void tst_realtime::atStartUp()
{
    QFETCH(Start, start);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, optOut);
    QFETCH(int, policy);
    QFETCH(int, priority);
    QFETCH(QString, limit);
    if (geteuid() != 0)
        QSKIP("starting the program as another user or under a chosen policy needs root");
    if (start.rtprio != kLeave && !canGiveRtPrio(start.rtprio))
        QSKIP("giving the program an RLIMIT_RTPRIO above this one's needs CAP_SYS_RESOURCE");
    if (start.uid != 0 && !othersCanRun(Program::binary()))
        QSKIP("the built program is out of other users' reach (a folder without o+x)");

    Home home(start.uid);
    runAndCheck(start, args, optOut, noBus(home.dir.path()), home.dir.path(), {policy, priority},
                limit);
}

void tst_realtime::throughRtkit_data()
{
    QTest::addColumn<bool>("polkitAllows");
    QTest::addColumn<QStringList>("rtkitArgs");
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("limit");

    QTest::newRow("granted") << true << QStringList{} << SCHED_RR << RealTime::kPriority
                             << QStringLiteral("100000 200000");
    QTest::newRow("granted under rtkit's lower cap")
        << true << QStringList{QStringLiteral("--max-realtime-priority=2")} << SCHED_RR << 2
        << QStringLiteral("100000 200000");
    QTest::newRow("granted within rtkit's tighter bound")
        << true << QStringList{QStringLiteral("--rttime-usec-max=50000")} << SCHED_RR
        << RealTime::kPriority << QStringLiteral("25000 50000");
    QTest::newRow("refused by polkit")
        << false << QStringList{} << SCHED_OTHER << 0 << QStringLiteral("100000 200000");
}

void tst_realtime::throughRtkit()
{
    QFETCH(bool, polkitAllows);
    QFETCH(QStringList, rtkitArgs);
    QFETCH(int, policy);
    QFETCH(int, priority);
    QFETCH(QString, limit);
    // CI installs rtkit and runs as root: there, nothing may be missing.
    if (const QString missing = PrivateSystemBus::missing(); !missing.isEmpty()) {
        const QString why = QStringLiteral("rtkit on a bus of its own needs ") + missing;
        if (qgetenv("CI") == "true")
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    if (!othersCanRun(Program::binary()))
        QSKIP("the built program is out of other users' reach (a folder without o+x)");
    // Where the machine itself allows none (a chroot), not a missing package.
    if (!PrivateSystemBus::namespaceAllowed())
        QSKIP("no mount namespace for polkit's rule here (a chroot?)");

    PrivateSystemBus system(polkitAllows, rtkitArgs);
    if (!system.ready())
        return; // its failure is reported
    Home home(kNobody);
    runAndCheck(Start{kNobody, 0}, {}, {}, system.address(), home.dir.path(), {policy, priority},
                limit);
}

void tst_realtime::runAndCheck(const Start& start, const QStringList& args,
                               const QByteArray& optOut, const QString& systemBus,
                               const QString& home, Scheduling expected, const QString& limit)
{
    Program pupitre(QStringList{QStringLiteral("--port=-")} + args);
    startAs(pupitre, start, home, systemBus);
    if (!optOut.isNull()) {
        auto env = pupitre.process.processEnvironment();
        env.insert("PUPITRE_NO_REALTIME", QString::fromLatin1(optOut));
        pupitre.process.setProcessEnvironment(env);
    }
    pupitre.process.start();
    QVERIFY(pupitre.process.waitForStarted());
    const qint64 pid = pupitre.process.processId();

    // The start-up byte and two ticks: the request, and rtkit's answer, are in.
    const auto lines = pupitre.lines(3);
    QCOMPARE(lines.size(), std::size_t(3));
    if (isRealTime(expected.policy)) // rtkit may take a moment more on a busy machine
        QTRY_COMPARE_WITH_TIMEOUT(schedulingOf(pid, QString::number(pid)).policy, expected.policy,
                                  5000);
    const Scheduling main = schedulingOf(pid, QString::number(pid));
    QCOMPARE(main.policy, expected.policy);
    QCOMPARE(main.priority, expected.priority);
    QCOMPARE(runTimeLimitOf(pid), limit);
    // The board's writer has the same scheduling: granted, refused or left.
    const QString writer = writerOf(pid);
    QVERIFY(!writer.isEmpty());
    if (isRealTime(expected.policy))
        QTRY_COMPARE_WITH_TIMEOUT(schedulingOf(pid, writer).policy, expected.policy, 5000);
    const Scheduling writes = schedulingOf(pid, writer);
    QCOMPARE(writes.policy, expected.policy);
    QCOMPARE(writes.priority, expected.priority);
    // Other threads do not inherit a policy the event thread was given.
    if (!isRealTime(start.policy)) {
        for (const QString& task : tasksOf(pid)) {
            if (task != QString::number(pid) && task != writer)
                QVERIFY2(!isRealTime(schedulingOf(pid, task).policy), qPrintable(task));
        }
    }

    // It still steps, and ends as ever, having said nothing.
    const auto more = pupitre.lines(1);
    QCOMPARE(more.size(), std::size_t(1));
    pupitre.process.terminate();
    QVERIFY(pupitre.process.waitForFinished(10000));
    QCOMPARE(pupitre.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pupitre.process.exitCode(), 0);
    QCOMPARE(pupitre.err(), QString());
}

// The teardown after the last step runs with ordinary scheduling, on every
// thread made real-time.
void tst_realtime::realTimeEndsWithTheRun()
{
    Partner partner;
    {
        RealTime realTime;
        realTime.alsoFor(partner.id());
        realTime.request();
        if (realTime.grant() != RealTime::Grant::BySchedulerCall)
            QSKIP("the kernel gives this process no real-time scheduling (not root)");
        QCOMPARE(realTime.grantOf(partner.id()), RealTime::Grant::BySchedulerCall);
        QCOMPARE(sched_getscheduler(0), SCHED_RR | SCHED_RESET_ON_FORK);
        QCOMPARE(sched_getscheduler(partner.id()), SCHED_RR | SCHED_RESET_ON_FORK);
    }
    QCOMPARE(sched_getscheduler(0), SCHED_OTHER | SCHED_RESET_ON_FORK);
    QCOMPARE(sched_getscheduler(partner.id()), SCHED_OTHER | SCHED_RESET_ON_FORK);
}

void tst_realtime::aThreadThatStopsSleepingIsSteppedBack_data()
{
    QTest::addColumn<bool>("partnerSpins");
    QTest::newRow("the step clock's thread") << false;
    QTest::newRow("the other thread") << true;
}

// Past the soft limit the kernel sends SIGXCPU to the process: every thread
// made real-time goes back to ordinary scheduling, and it is said once,
// instead of the process being killed at the hard limit.
void tst_realtime::aThreadThatStopsSleepingIsSteppedBack()
{
    QFETCH(bool, partnerSpins);
    Partner partner;
    RealTime realTime;
    realTime.alsoFor(partner.id());
    realTime.request();
    if (realTime.grant() != RealTime::Grant::BySchedulerCall)
        QSKIP("the kernel gives this process no real-time scheduling (not root)");
    QCOMPARE(sched_getscheduler(0), SCHED_RR | SCHED_RESET_ON_FORK);
    QCOMPARE(sched_getscheduler(partner.id()), SCHED_RR | SCHED_RESET_ON_FORK);

    int started = -1;
    std::thread([&started] { started = sched_getscheduler(0); }).join();
    QCOMPARE(started, SCHED_OTHER);

    // What the handler says goes to standard error: read it from a pipe.
    int fds[2];
    QVERIFY(pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0);
    const int savedErr = dup(STDERR_FILENO);
    dup2(fds[1], STDERR_FILENO);
    const long spentMs = partnerSpins ? partner.spinMs() : Partner::spinUntilOrdinary();
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
    char said[1200] = {};
    const ssize_t length = read(fds[0], said, sizeof said - 1);
    close(fds[0]);
    close(fds[1]);

    QCOMPARE(sched_getscheduler(0), SCHED_OTHER | SCHED_RESET_ON_FORK);
    QCOMPARE(sched_getscheduler(partner.id()), SCHED_OTHER | SCHED_RESET_ON_FORK);
    // At the soft limit (100 ms), give or take the kernel's tick; not at once.
    QVERIFY2(spentMs >= 80 && spentMs < 400, qPrintable(QString::number(spentMs)));
    QVERIFY2(length > 0 && QByteArray(said).count("100 ms without a pause") == 1, said);
}

QTEST_GUILESS_MAIN(tst_realtime)
#include "tst_realtime.moc"
