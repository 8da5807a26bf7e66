// SPDX-License-Identifier: MIT
// The port layer against real files, devices and pipes: every way of not
// reaching a port must come back as a PortError that names its cause.
// What needs the kernel's own parallel-port drivers (a held port, a port that
// goes away) is in tst_parport_guest; the mechanisms behind it are tested here
// on calls and files that behave the same way.

#include "ListPorts.h"
#include "PortErrors.h"
#include "port/PortList.h"
#include "port/UniqueFd.h"
#include "port/modFunciones.h"
#include "port/parport/BoundedWait.h"
#include "port/parport/ParallelPort.h"
#include "port/parport/PortScan.h"
#include "port/virtual/VirtualPort.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/major.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>
#include <vector>

using namespace pupitre;
using namespace std::chrono_literals;

namespace {

// An anonymous pipe whose ends close with the object. If pipe2() fails, neither end is set. A test
// can close one end early with reset() to stage a vanished reader or to make end of file possible.
struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            readEnd.reset(fds[0]);
            writeEnd.reset(fds[1]);
        }
    }
    // Makes a single read of at most 256 bytes, so several short writes already in the pipe come
    // back together as one string. End of file and errors both give an empty string. While the
    // pipe is empty and a write end is still open, the read sleeps, so call it only after
    // something was written or after the write ends are closed.
    std::string drain() const
    {
        char buffer[256];
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }
};

// A folder laid out as the kernel lays out /proc/sys/dev/parport, with a
// devices folder beside it.
struct KernelFixture {
    // Must stay declared before paths: members are initialised in declaration order, and paths is
    // built from dir. The folder is removed again with the fixture.
    QTemporaryDir dir;
    ParportPaths paths{dir.filePath("parport").toStdString(), dir.filePath("dev").toStdString()};

    // The map goes from a port's folder name to the raw text of its base-addr file, so a test can
    // supply a malformed one too. With listExists false the list folder itself is missing, which
    // stands for no driver loaded; an empty map with listExists true stands for a driver without
    // ports.
    explicit KernelFixture(const std::map<std::string, std::string>& baseAddrs,
                           bool listExists = true)
    {
        std::filesystem::create_directories(paths.devices);
        if (!listExists)
            return;
        // This creates the list folder even when the map is empty. "default" is an entry that is
        // no port, so the code reading the list has to pass over it.
        std::filesystem::create_directories(paths.kernelList / "default");
        for (const auto& [name, base] : baseAddrs) {
            std::filesystem::create_directories(paths.kernelList / name);
            // The stream is a temporary, closed at the end of the statement, so the contents are
            // on file before the code under test reads them.
            std::ofstream(paths.kernelList / name / "base-addr") << base;
        }
    }
};

} // namespace

// Qt Test runs the private slots in declaration order, each test once per row that its _data slot
// adds. A row's values reach the test through QFETCH, by column name and type, so both must match
// the addColumn() calls.
class tst_port : public QObject {
    Q_OBJECT

private slots:
    void listingShowsEachPortWithItsValue_data();
    void listingShowsEachPortWithItsValue();
    // Qt Test runs this before the tests wherever it is declared. With SIGPIPE ignored, a write to
    // a pipe without a reader fails with EPIPE, which virtualPortFailures() expects; the default
    // action would end the whole test program.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void boundedClaimGivesUpOnASleepingCall();
    void boundedClaimNeverCallsTwiceOnADescriptor_data();
    void boundedClaimNeverCallsTwiceOnADescriptor();
    void boundedClaimWaitsForTheHolderOutsideTheKernel_data();
    void boundedClaimWaitsForTheHolderOutsideTheKernel();
    void boundedClaimKnocksUntilTheCallReturns();
    void boundedClaimPassesResultsThrough();

    void nodePresenceSeesTheNodeGo_data();
    void nodePresenceSeesTheNodeGo();

    void deviceThatIsNoPort_data();
    void deviceThatIsNoPort();
    void nothingButAPpdevDeviceIsOpened_data();
    void nothingButAPpdevDeviceIsOpened();
    void permissionDeniedSaysWhatKeepsTheUserOut_data();
    void permissionDeniedSaysWhatKeepsTheUserOut();

    void kernelList_data();
    void kernelList();
    void kernelListFindsThePortAtTheAddress();

    void kernelSaysWhoHoldsThePort_data();
    void kernelSaysWhoHoldsThePort();

    void virtualPortWritesOneLinePerByte();
    void virtualPortFailures_data();
    void virtualPortFailures();

    void nothingIsOpenedBeforeTheFirstWrite();
    void firstWriteReportsTheScannedPort();
    void boundPortRefusesASecondAddress();
};

namespace {

// Descriptors for claimWithin() that behave as a held port's do under PPCLAIM:
// each is the read end of a pipe that nothing is written to, so a read sleeps.
// It records what claimWithin() did with them.
struct SleepyDevice {
    std::vector<UniqueFd> writeEnds; // kept open, so that a read waits for data
    std::vector<int> opened;         // the read ends claimWithin() was given, which it owns
    std::vector<int> calledOn;
    bool earlierOnesClosed = true; // every earlier descriptor was closed before the next open

    // Passes as claimWithin()'s way of opening the device. The check on earlier descriptors has to
    // come before pipe2(), which takes the lowest free numbers and so may hand out a number that
    // was just closed; checked afterwards, that number would look as if it had never been closed.
    UniqueFd open()
    {
        for (int fd : opened)
            if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
                earlierOnesClosed = false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        // Without an open write end the read would meet end of file and return 0 at once instead
        // of sleeping.
        writeEnds.emplace_back(fds[1]);
        opened.push_back(fds[0]);
        return UniqueFd(fds[0]);
    }

    // The descriptor is noted before the read, so a call that a signal cuts short is counted as
    // well. Nothing runs after the read that could change errno. The result is 1 for a byte, 0 at
    // end of file and -1 on error.
    int read(int fd)
    {
        calledOn.push_back(fd);
        char byte = 0;
        return int(::read(fd, &byte, 1));
    }

    // The port looks held until this long after the first look.
    std::chrono::milliseconds heldFor{0};
    int looks = 0;
    std::chrono::steady_clock::time_point firstLook;
    // Time counts from the first look, not from construction. With heldFor at 0 the first look
    // already finds the port free, since the elapsed time is at least 0; with 150 ms the looks
    // fail until that much time has passed.
    bool looksFree()
    {
        if (looks++ == 0)
            firstLook = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - firstLook >= heldFor;
    }

    // Used where the call itself should sleep: nothing is written to the pipe, so a signal is what
    // ends the read. Tests that need the call to return pass their own callbacks to claimWithin().
    BoundedCall claim(std::chrono::milliseconds limit)
    {
        return claimWithin(
            limit, [this] { return open(); }, [this](int) { return looksFree(); },
            [this](int fd) { return read(fd); });
    }
};

// Stands in for the holder check in tests about the call itself, so that claimWithin() goes
// straight on to it.
bool alwaysFree(int)
{
    return true;
}

// SIGALRM as it was before claimWithin(): the default, and not blocked.
bool alarmStateUntouched()
{
    // A null new action makes sigaction() report the current one without changing it. In the same
    // way pthread_sigmask() ignores its first argument when the new set is null, and only fills in
    // the calling thread's mask.
    struct sigaction now = {};
    sigaction(SIGALRM, nullptr, &now);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return now.sa_handler == SIG_DFL && !sigismember(&mask, SIGALRM);
}

// Empty on purpose: a handler has to exist for the signal to interrupt a sleeping call. An ignored
// signal would not wake it, and the default action of SIGUSR1 would end the process.
void onStraySignal(int) {}

} // namespace

void tst_port::boundedClaimGivesUpOnASleepingCall()
{
    SleepyDevice device;
    QElapsedTimer clock;
    clock.start();
    const BoundedCall claim = device.claim(200ms);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(claim.result, -1);
    QCOMPARE(claim.error, ETIMEDOUT);
    QVERIFY(!claim.fd);
    // The lower bound leaves one millisecond for reading the clock in whole milliseconds; the
    // upper one leaves room for a busy machine while still catching a call that sleeps on.
    QVERIFY2(elapsed >= 199, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));

    // One call, on one descriptor, closed once the call was cut short.
    QCOMPARE(device.opened.size(), std::size_t(1));
    // Comparing the two lists proves more than their sizes would: each descriptor opened got one
    // call, in the order of opening.
    QCOMPARE(device.calledOn, device.opened);
    // The number is still known here although claimWithin() owned the descriptor. EBADF shows that
    // it was closed and not left behind.
    QVERIFY(::fcntl(device.opened[0], F_GETFD) == -1 && errno == EBADF);
    QVERIFY(alarmStateUntouched());
}

void tst_port::boundedClaimNeverCallsTwiceOnADescriptor_data()
{
    QTest::addColumn<QList<int>>("strayAtMs"); // signals from another source, before the deadline
    QTest::addColumn<int>("restart");          // whether their handler asks for SA_RESTART

    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("one signal") << QList<int>{100} << 0;
    QTest::newRow("two signals") << QList<int>{60, 160} << 0;
    // ppdev returns EINTR whatever the handler asks; a pipe read would be
    // restarted by the kernel instead, so no new descriptor is needed.
    QTest::newRow("one signal, SA_RESTART") << QList<int>{100} << 1;
}

// Signals that are not claimWithin()'s own interrupt the sleeping read. Each time it must go on
// with a fresh descriptor rather than call again on the one that was interrupted, and it must
// still keep waiting until its limit.
void tst_port::boundedClaimNeverCallsTwiceOnADescriptor()
{
    QFETCH(QList<int>, strayAtMs);
    QFETCH(int, restart);

    struct sigaction stray = {};
    stray.sa_handler = onStraySignal;
    sigemptyset(&stray.sa_mask);
    stray.sa_flags = restart ? SA_RESTART : 0;
    struct sigaction before = {};
    sigaction(SIGUSR1, &stray, &before);

    // Taken here because pthread_self() inside the lambda would name the sender thread.
    const pthread_t claimer = pthread_self();
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int at : strayAtMs) {
            // Times are absolute from one start, so a late wake-up for the first signal does not
            // push back the second.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
            // Aimed at the claiming thread. A signal sent to the process as a whole could be
            // delivered to the sender thread and leave the read undisturbed.
            pthread_kill(claimer, SIGUSR1);
        }
    });
    SleepyDevice device;
    QElapsedTimer clock;
    clock.start();
    const BoundedCall claim = device.claim(400ms);
    const qint64 elapsed = clock.elapsed();
    // The join has to come before the old action is put back: a signal still on its way would
    // otherwise meet the default action and end the program.
    sender.join();
    sigaction(SIGUSR1, &before, nullptr);

    QCOMPARE(claim.error, ETIMEDOUT);
    QVERIFY2(elapsed >= 399 && elapsed < 1900, qPrintable(QString::number(elapsed)));
    // Each interruption costs one descriptor, and the deadline ends the last call. Signals at 60
    // and 160 ms thus give 2 + 1 = 3 descriptors. With SA_RESTART the kernel resumes the read
    // itself, so a single descriptor lasts until the deadline.
    const std::size_t expected = restart ? 1 : std::size_t(strayAtMs.size()) + 1;
    QCOMPARE(device.opened.size(), expected);
    QCOMPARE(device.calledOn, device.opened); // exactly one call on each, in order
    QVERIFY(device.earlierOnesClosed);
    QVERIFY(alarmStateUntouched());
}

void tst_port::boundedClaimWaitsForTheHolderOutsideTheKernel_data()
{
    QTest::addColumn<int>("heldForMs");
    QTest::addColumn<bool>("claimed");
    // The limit in the test is 400 ms: 10000 lies far beyond it, 150 well within it.
    QTest::newRow("held throughout: no call at all") << 10000 << false;
    QTest::newRow("let go of within the limit: one call") << 150 << true;
}

void tst_port::boundedClaimWaitsForTheHolderOutsideTheKernel()
{
    QFETCH(int, heldForMs);
    QFETCH(bool, claimed);
    SleepyDevice device;
    device.heldFor = std::chrono::milliseconds(heldForMs);
    QElapsedTimer clock;
    clock.start();
    // Calls claimWithin() directly because this call writes a byte to its own pipe first. The read
    // then returns 1 at once, so the time measured is the wait for the holder and not a sleep in
    // the call.
    const BoundedCall claim = claimWithin(
        400ms, [&] { return device.open(); }, [&](int) { return device.looksFree(); },
        [&](int fd) {
            [[maybe_unused]] auto written = ::write(device.writeEnds.back().get(), "x", 1);
            return device.read(fd);
        });
    const qint64 elapsed = clock.elapsed();

    // The descriptor is opened once even when the port stays held: the looks reuse it instead of
    // opening the device again.
    QCOMPARE(device.opened.size(), std::size_t(1));
    // This bounds the pause between looks. In the 150 ms row, evenly spaced looks must be less
    // than 50 ms apart for the fifth to be reached by the time the port is free.
    QVERIFY2(device.looks >= 5, "looked for the holder again and again");
    if (claimed) {
        QCOMPARE(claim.result, 1);
        QVERIFY(bool(claim.fd));
        QCOMPARE(device.calledOn.size(), std::size_t(1));
        QVERIFY2(elapsed >= heldForMs - 1 && elapsed < 400, qPrintable(QString::number(elapsed)));
    } else {
        QCOMPARE(claim.error, ETIMEDOUT);
        QVERIFY(!claim.fd);
        // No call may be made while the port looks held, so at the deadline there is nothing to
        // interrupt, just a descriptor to close.
        QVERIFY(device.calledOn.empty());
        QVERIFY(::fcntl(device.opened[0], F_GETFD) == -1 && errno == EBADF);
        QVERIFY2(elapsed >= 399 && elapsed < 1500, qPrintable(QString::number(elapsed)));
    }
    QVERIFY(alarmStateUntouched());
}

void tst_port::boundedClaimKnocksUntilTheCallReturns()
{
    // The first knock lands while the call is still on its way to sleep; a
    // single knock would leave it asleep for good.
    SleepyDevice device;
    QElapsedTimer clock;
    clock.start();
    const BoundedCall claim = claimWithin(
        50ms, [&] { return device.open(); }, alwaysFree,
        [&](int fd) {
            // Spins so that the read starts at about 150 ms, while the limit runs out at about 50
            // ms. Signals sent in between land in this loop and are used up there; the read can be
            // ended only by one that comes after it has gone to sleep.
            while (clock.elapsed() < 150) {
            }
            return device.read(fd);
        });
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(claim.error, ETIMEDOUT);
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(device.calledOn.size(), std::size_t(1));
    QVERIFY(alarmStateUntouched());
}

void tst_port::boundedClaimPassesResultsThrough()
{
    SleepyDevice device;
    const auto open = [&] {
        return device.open();
    };
    // The call here never touches the descriptor, which shows that its return value is handed on
    // as it is, along with the descriptor that was opened for it.
    BoundedCall claim = claimWithin(1s, open, alwaysFree, [](int) { return 42; });
    QCOMPARE(claim.result, 42);
    QCOMPARE(claim.fd.get(), device.opened.at(0)); // the descriptor the call was made on

    // Sets errno itself. The error has to be picked up right after the call, before putting back
    // the signal state or closing the descriptor can overwrite it.
    const auto failing = [](int) {
        errno = EBADF;
        return -1;
    };
    claim = claimWithin(1s, open, alwaysFree, failing);
    QCOMPARE(claim.result, -1);
    QCOMPARE(claim.error, EBADF);

    // A call that is not asleep is not cut short, however long the limit.
    claim = claimWithin(
        10s, [&] { return device.open(); }, alwaysFree,
        [&](int fd) {
            // back() is the write end of the pipe opened last, the partner of fd. With a byte
            // waiting, the read returns without sleeping.
            [[maybe_unused]] auto written = ::write(device.writeEnds.back().get(), "x", 1);
            return device.read(fd);
        });
    QCOMPARE(claim.result, 1);

    // A device that cannot be opened throws through, and the signal state is put back.
    const PortError e = thrown([] {
        claimWithin(
            1s,
            []() -> UniqueFd {
                throw PortError(PortKind::Parallel, PortCause::NoSuchPort, ENOENT, "gone");
            },
            alwaysFree, [](int) { return 0; });
    });
    QCOMPARE_CAUSE(e, PortCause::NoSuchPort, ENOENT);
    QVERIFY(alarmStateUntouched());
}

void tst_port::nodePresenceSeesTheNodeGo_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("wakes");
    QTest::addColumn<int>("check"); // NodePresence::check() afterwards

    // Being woken and being gone are separate answers: several rows wake the watcher although the
    // node is still there, so a wake-up alone must not be taken as the port's end. check()
    // decides.
    QTest::newRow("nothing happens") << "none" << false << 0;
    QTest::newRow("node unlinked") << "unlink" << true << ENODEV;
    QTest::newRow("node unlinked, opened through a symbolic link")
        << "unlink via link" << true << ENODEV;
    QTest::newRow("node renamed: still there") << "rename" << true << 0;
    QTest::newRow("node's mode changed: still there") << "chmod" << true << 0;
    QTest::newRow("another name in its folder removed") << "unlink other" << true << 0;
}

void tst_port::nodePresenceSeesTheNodeGo()
{
    QFETCH(QString, change);
    QFETCH(bool, wakes);
    QFETCH(int, check);

    QTemporaryDir dir;
    const std::string node = dir.filePath("parport0").toStdString();
    const std::string other = dir.filePath("lp0").toStdString();
    const std::string link = dir.filePath("link").toStdString();
    std::ofstream(node) << "";
    std::ofstream(other) << "";
    QCOMPARE(::symlink(node.c_str(), link.c_str()), 0);
    // Opening through the link must lead to the node itself: the test removes the node, while the
    // link stays in the folder, now dangling.
    const std::string opened = change == "unlink via link" ? link : node;
    const UniqueFd fd(::open(opened.c_str(), O_RDONLY | O_CLOEXEC));
    QVERIFY(fd);

    NodePresence presence(fd.get());
    QVERIFY(presence.fd() >= 0);
    pollfd watch{presence.fd(), POLLIN, 0};
    // Nothing may be pending before the change, or the later poll would succeed for the wrong
    // reason.
    QCOMPARE(::poll(&watch, 1, 0), 0);
    QCOMPARE(NodePresence::check(fd.get()), 0);

    // "unlink other" also starts with "unlink", hence the exclusion. What is left for this branch
    // is "unlink" and "unlink via link", both of which remove the node and not the link.
    if (change.startsWith("unlink") && change != "unlink other")
        QCOMPARE(::unlink(node.c_str()), 0);
    else if (change == "unlink other")
        QCOMPARE(::unlink(other.c_str()), 0);
    else if (change == "rename")
        QCOMPARE(::rename(node.c_str(), (node + ".old").c_str()), 0);
    else if (change == "chmod")
        QCOMPARE(::chmod(node.c_str(), 0600), 0);

    // An expected wake-up may take up to a second but ends the poll as soon as it comes. Expected
    // silence has to be waited out in full, so it gets just 100 ms.
    QCOMPARE(::poll(&watch, 1, wakes ? 1000 : 100), wakes ? 1 : 0);
    QCOMPARE(NodePresence::check(fd.get()), check);
    presence.drain();
    QCOMPARE(::poll(&watch, 1, 0), 0); // taken: the event loop is not woken again for it
}

void tst_port::deviceThatIsNoPort_data()
{
    NotADevice::addColumns("device");
    const NotADevice notADevice = NotADevice::named("parport0");
    // 5005 characters with the prefix, more than the 4096 that Linux allows for a path, so the
    // system answers ENAMETOOLONG before looking anything up.
    const QString longName = "/dev/" + QString(5000, QLatin1Char('p'));

    QTest::newRow("missing device")
        << "/nonexistent/parport0" << ENOENT << PortCause::NoSuchPort << "/nonexistent/parport0";
    QTest::newRow("empty name") << "" << ENOENT << PortCause::NoSuchPort << "";
    // Being a character device is not enough: /dev/null is one and must still be turned down.
    QTest::newRow("character device of another driver")
        << "/dev/null" << ENOTTY << PortCause::NotAPort << "/dev/null";
    QTest::newRow("plain file") << notADevice.plainFile << ENOTTY << PortCause::NotAPort
                                << notADevice.plainFile;
    QTest::newRow("folder") << notADevice.folder << EISDIR << PortCause::IsAFolder
                            << notADevice.folder;
    QTest::newRow("very long name")
        << longName << ENAMETOOLONG << PortCause::NameTooLong << longName;
}

void tst_port::deviceThatIsNoPort()
{
    QFETCH(QString, device);
    NotADevice::check([&] { ParallelPort port(device.toStdString()); });
}

void tst_port::nothingButAPpdevDeviceIsOpened_data()
{
    QTest::addColumn<QString>("device");
    const NotADevice notADevice = NotADevice::named("parport0");
    QTest::newRow("character device of another driver") << "/dev/null";
    QTest::newRow("plain file") << notADevice.plainFile;
    // Static because the rows hold just the path: the folder has to outlive this function, which
    // returns before the first row is tested.
    static QTemporaryDir dir;
    const QString fifo = dir.filePath("parport1");
    ::mkfifo(fifo.toLocal8Bit().constData(), 0600);
    // An ordinary open of a pipe for one direction sleeps until somebody opens the other end, so
    // trying it out could hang.
    QTest::newRow("named pipe") << fifo;
}

void tst_port::nothingButAPpdevDeviceIsOpened()
{
    // Opening a device has effects of its own (a watchdog arms, a serial port
    // raises its modem lines): whatever is not ppdev's must not even be opened.
    QFETCH(QString, device);
    // The watch is in place before the port is constructed, so an open would be queued.
    // IN_NONBLOCK makes the final read report an empty queue as -1 with EAGAIN; otherwise it would
    // sleep when all is well.
    const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    QVERIFY(::inotify_add_watch(watch.get(), device.toLocal8Bit().constData(), IN_OPEN) >= 0);
    const PortError e = thrown([&] { ParallelPort port(device.toStdString()); });
    QCOMPARE(e.cause, PortCause::NotAPort);
    // The kernel fills the buffer with inotify_event records, so it needs their alignment.
    alignas(inotify_event) char events[4096];
    QCOMPARE(::read(watch.get(), events, sizeof events), ssize_t(-1)); // no IN_OPEN came
    QCOMPARE(errno, EAGAIN);
}

void tst_port::permissionDeniedSaysWhatKeepsTheUserOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("nodeInLp"); // the node's group is lp, not root
    QTest::addColumn<bool>("userInLp");
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<QString>("details"); // the group the user is in, the owner, the mode
    // Details are the error's name, a space, its holder and, if there is one, a space and the
    // mode. With name and holder empty and no mode, just the single space between them remains.
    QTest::newRow("not in lp: joining it helps")
        << 0660 << true << false << PortCause::PermissionDenied << " ";
    // Mode 0640 lets the group read but not write, so membership of lp does not open the port, and
    // the advice to join the group would be useless.
    QTest::newRow("in lp, the node 0640 root:lp")
        << 0640 << true << true << PortCause::GroupHasNoAccess << "lp root:lp 0640";
    QTest::newRow("in lp, the node 0600 root:root")
        << 0600 << false << true << PortCause::GroupHasNoAccess << "lp root:root 0600";
}

void tst_port::permissionDeniedSaysWhatKeepsTheUserOut()
{
    QFETCH(int, mode);
    QFETCH(bool, nodeInLp);
    QFETCH(bool, userInLp);
    QFETCH(PortCause, cause);
    QFETCH(QString, details);
    // A ppdev node of our own (no port behind it: the permission check comes
    // first), opened as nobody, since root passes every permission check.
    if (::geteuid() != 0)
        QSKIP("making a device node and changing user needs root");
    const struct group* lp = ::getgrnam("lp");
    if (!lp)
        QSKIP("this machine has no group lp");
    // Copied at once, since getgrnam() returns a pointer to storage that a later lookup may
    // overwrite.
    const gid_t lpGid = lp->gr_gid;
    // QTemporaryDir makes a folder that its owner alone can enter. It is opened to 0755 so that
    // the unprivileged child reaches the node, and is refused by the node's mode rather than by
    // the folder's.
    QTemporaryDir dir;
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    const std::string device = dir.filePath("parport0").toStdString();
    QCOMPARE(::mknod(device.c_str(), S_IFCHR | 0600, makedev(PP_MAJOR, 0)), 0);
    QCOMPARE(::chown(device.c_str(), 0, nodeInLp ? lpGid : 0), 0);
    // The mode is set separately because mknod() applies the umask to the one it is given.
    QCOMPARE(::chmod(device.c_str(), mode_t(mode)), 0);

    // Made before the fork so that both processes have it. The child cannot report through
    // QCOMPARE, whose result would stay in its own copy of the test, so it sends the error as
    // text.
    Pipe report;
    const pid_t child = ::fork();
    // The child leaves through _exit() alone. Returning would carry on with the remaining tests in
    // a second process and run destructors, among them the one that deletes the shared temporary
    // folder.
    if (child == 0) {
        const gid_t groups[] = {lpGid};
        // The order matters: setuid() comes last because after it the process may no longer change
        // its groups. A count of 0 drops the supplementary groups inherited from root. If any step
        // fails, status 3 makes the parent's check fail.
        if (::setgroups(userInLp ? 1 : 0, groups) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0)
            ::_exit(3);
        std::string text = "no error";
        try {
            ParallelPort port(device);
        } catch (const PortError& e) {
            char mode[24] = "";
            // A negative number means that the error carries no mode, and the text then ends after
            // the holder. Otherwise the mode is printed in octal with at least four digits, 0640
            // for example.
            if (e.number >= 0)
                std::snprintf(mode, sizeof mode, "%04lo", e.number);
            text = std::to_string(e.code().value()) + " " + std::to_string(int(e.cause)) + " " +
                   e.subject + " " + e.name + " " + e.holder + (e.number >= 0 ? " " : "") + mode;
        }
        [[maybe_unused]] const auto n = ::write(report.writeEnd.get(), text.data(), text.size());
        ::_exit(0);
    }
    // The parent must give up its own write end before reading. If the child exits without
    // writing, the read then meets end of file; with this end open it would wait for good.
    report.writeEnd.reset();
    const std::string text = report.drain();
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(WEXITSTATUS(status), 0);
    const std::string expected = std::to_string(EACCES) + " " + std::to_string(int(cause)) + " " +
                                 device + " " + details.toStdString();
    QCOMPARE(text, expected);
}

void tst_port::kernelList_data()
{
    QTest::addColumn<bool>("listExists");
    QTest::addColumn<QStringList>("ports"); // "name=base-addr contents"
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<QStringList>("found"); // "name address", in the order the error lists them

    QTest::newRow("no driver loaded")
        << false << QStringList{} << PortCause::NoDriver << QStringList{};
    QTest::newRow("driver but no port")
        << true << QStringList{} << PortCause::NoSuchPort << QStringList{};
    // The names sort as text with parport10 before parport2, so this row fails if the list is
    // given in plain name order. Of the two numbers in base-addr, the first is the port's address.
    QTest::newRow("ports elsewhere, in number order")
        << true << QStringList{"parport10=53264\t53268\n", "parport2=956\t1980\n"}
        << PortCause::NoSuchPort << QStringList{"parport2 956", "parport10 53264"};
    QTest::newRow("unreadable entries are passed over")
        << true << QStringList{"parport0=garbage", "parport1=632\n"} << PortCause::NoSuchPort
        << QStringList{"parport1 632"};
    // 888 is 0x378, the address the test asks for. The port is found, but the devices folder has
    // no entry of its name.
    QTest::newRow("port without its ppdev device")
        << true << QStringList{"parport0=888\t1912\n"} << PortCause::NoDeviceNode << QStringList{};
}

void tst_port::kernelList()
{
    QFETCH(bool, listExists);
    QFETCH(QStringList, ports);
    QFETCH(PortCause, cause);
    QFETCH(QStringList, found);
    std::map<std::string, std::string> bases;
    // Splits at the first "=": the name before it, the file's contents after it, tabs and newline
    // included.
    for (const QString& port : ports)
        bases[port.section('=', 0, 0).toStdString()] = port.section('=', 1).toStdString();
    KernelFixture kernel(bases, listExists);

    // Each row asks for the same address, so the outcome depends on the staged kernel list alone.
    const PortError e = thrown([&] { deviceForAddress(0x378, kernel.paths); });
    // QVERIFY2 rather than QCOMPARE, so that a wrong cause is shown with the error's own message.
    QVERIFY2(e.cause == cause, e.what());
    QCOMPARE(e.number, 0x378L); // the address asked for, which every message names
    QStringList listed;
    for (const auto& port : e.found)
        listed << QString::fromStdString(port.name) + " " + QString::number(port.number);
    QCOMPARE(listed, found);
    if (cause == PortCause::NoDeviceNode) {
        QCOMPARE(e.name, std::string("parport0"));
        QCOMPARE(e.subject, (kernel.paths.devices / "parport0").string());
    }
}

void tst_port::kernelListFindsThePortAtTheAddress()
{
    // The wanted address belongs to the second port, and just that one has a device, so taking the
    // first entry would fail. A plain file will do for the device: the lookup returns its path
    // without opening it as a port.
    KernelFixture kernel(std::map<std::string, std::string>{{"parport0", "956\t1980\n"},
                                                            {"parport1", "888\t1912\n"}});
    std::ofstream(kernel.paths.devices / "parport1") << "";
    QCOMPARE(deviceForAddress(888, kernel.paths), (kernel.paths.devices / "parport1").string());
}

void tst_port::kernelSaysWhoHoldsThePort_data()
{
    QTest::addColumn<QString>("active"); // parport1/devices/active; "-" for none at all
    QTest::addColumn<int>("held");       // 1 held, 0 free, -1 the kernel does not say
    QTest::newRow("nobody") << "none\n" << 0;
    QTest::newRow("another ppdev user") << "ppdev1\n" << 1;
    QTest::newRow("the printer driver") << "lp1\n" << 1;
    QTest::newRow("no such entry") << "-" << -1;
    QTest::newRow("empty entry") << "" << -1;
}

void tst_port::kernelSaysWhoHoldsThePort()
{
    QFETCH(QString, active);
    QFETCH(int, held);
    KernelFixture kernel(std::map<std::string, std::string>{{"parport1", "888\t1912\n"}});
    if (active != "-") {
        std::filesystem::create_directories(kernel.paths.kernelList / "parport1" / "devices");
        std::ofstream(kernel.paths.kernelList / "parport1" / "devices" / "active")
            << active.toStdString();
    }
    const std::optional<bool> said = portHeld(kernel.paths.kernelList, 1);
    // Folds the optional into the column's three values, keeping "not said" (-1) apart from "free"
    // (0).
    QCOMPARE(said.has_value() ? int(*said) : -1, held);
}

void tst_port::virtualPortWritesOneLinePerByte()
{
    Pipe pipe;
    VirtualPort port(pipe.writeEnd.get(), 888);
    port.write(0x01);
    QCOMPARE(pipe.drain(), std::string("0x378 0x01\n")); // readable at once, not at exit
    port.write(0x02);
    port.write(0xff);
    // Two writes, one drain: both lines are already in the pipe, so a single read returns them
    // together and in order.
    QCOMPARE(pipe.drain(), std::string("0x378 0x02\n0x378 0xff\n"));
}

void tst_port::virtualPortFailures_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("error");
    QTest::addColumn<PortCause>("cause");
    QTest::newRow("reader gone") << "closed pipe" << EPIPE << PortCause::ReaderGone;
    QTest::newRow("output full") << "/dev/full" << ENOSPC << PortCause::OutputFull;
    QTest::newRow("output closed") << "closed" << EBADF << PortCause::OutputClosed;
}

void tst_port::virtualPortFailures()
{
    QFETCH(QString, output);
    QFETCH(int, error);
    QFETCH(PortCause, cause);
    Pipe pipe;
    UniqueFd full;
    int fd = -1;
    if (output == "closed pipe") {
        // Closes the pipe's one read end. The write then fails with EPIPE, as SIGPIPE is ignored
        // since initTestCase().
        pipe.readEnd.reset();
        fd = pipe.writeEnd.get();
    } else if (output == "/dev/full") {
        // Linux answers each write to /dev/full with ENOSPC, which stages a full disk without
        // filling one.
        full.reset(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        fd = full.get();
    }
    // In the "closed" row fd is still -1, hence EBADF. The port gets a plain number, so pipe and
    // full are declared before it and outlive it.
    VirtualPort port(fd, 888);
    const PortError e = thrown([&] { port.write(0x01); });
    QCOMPARE_CAUSE(e, cause, error);
    QCOMPARE(e.kind, PortKind::Virtual);
}

void tst_port::nothingIsOpenedBeforeTheFirstWrite()
{
    // Naming a device that does not exist is no error yet. The failure comes from the first
    // Out32(), which is where the port is opened.
    modFunciones port({PortChoice::Kind::Device, "/nonexistent/parport0"});
    QVERIFY(!port.isBound());
    const PortError e = thrown([&] { port.Out32(888, 0x01); });
    QCOMPARE_CAUSE(e, PortCause::NoSuchPort, ENOENT);
}

void tst_port::firstWriteReportsTheScannedPort()
{
    // The kernel lists a port at 0x378 whose device turns out to be no ppdev device.
    KernelFixture kernel(std::map<std::string, std::string>{{"parport0", "888\t1912\n"}});
    // The link gives the address lookup an entry to find, so the search succeeds and the failure
    // comes from the later step that examines the device.
    std::filesystem::create_symlink("/dev/null", kernel.paths.devices / "parport0");
    modFunciones port({}, kernel.paths);
    const PortError e = thrown([&] { port.Out32(888, 0x01); });
    QCOMPARE_CAUSE(e, PortCause::NotAPort, ENOTTY);
    // The error names the path that the scan found, not the /dev/null behind the link.
    QCOMPARE(e.subject, (kernel.paths.devices / "parport0").string());
}

void tst_port::boundPortRefusesASecondAddress()
{
    Pipe pipe;
    modFunciones port({PortChoice::Kind::Virtual, {}}, {}, pipe.writeEnd.get());
    // The first write binds the object to address 888. Later writes must name the same address.
    port.Out32(888, 0x04);
    QVERIFY(port.isBound());
    const PortError e = thrown([&] { port.Out32(0x278, 0x01); });
    QCOMPARE_CAUSE(e, PortCause::OtherAddress, EINVAL);
    // In this error number is the address already bound and value the one that was refused.
    QCOMPARE(e.number, 888L);
    QCOMPARE(e.value, 0x278L);
    // A refusal leaves the binding as it was: this write goes through, and the output holds no
    // line for 0x278.
    port.Out32(888, 0x02);
    QCOMPARE(pipe.drain(), std::string("0x378 0x04\n0x378 0x02\n"));
}

void tst_port::listingShowsEachPortWithItsValue_data()
{
    QTest::addColumn<QStringList>("ports"); // NAME=BASE, with "+" for a port with its device
    QTest::addColumn<bool>("driver");
    QTest::addColumn<QStringList>("lines"); // what the listing says, in order

    QTest::newRow("two ports, one without its device")
        << QStringList{"parport0=888+", "parport1=53264"} << true
        << QStringList{"  --port=DEV/parport0  parallel port parport0 at 0x378\n",
                       "  --port=DEV/parport1  parallel port parport1 at 0xd010, "
                       "without its device: load ppdev (sudo modprobe ppdev)\n",
                       "  --port=-  the virtual port"};
    // The space after each name keeps it from matching a longer one. Sorted as text, parport10
    // would come first and the second search would find nothing after parport2.
    QTest::newRow("ports in the order of their numbers")
        << QStringList{"parport10=632+", "parport2=888+"} << true
        << QStringList{"--port=DEV/parport2 ", "--port=DEV/parport10 "};
    QTest::newRow("a driver with no port")
        << QStringList{} << true << QStringList{"No parallel port: the kernel lists none.\n"};
    QTest::newRow("no driver")
        << QStringList{} << false
        << QStringList{"No parallel port: no parallel-port driver is loaded (sudo modprobe "
                       "parport_pc ppdev).\n"};
}

void tst_port::listingShowsEachPortWithItsValue()
{
    QFETCH(QStringList, ports);
    QFETCH(bool, driver);
    QFETCH(QStringList, lines);

    // The "+" mark is taken off here, so that base-addr holds the number alone; the loop further
    // down reads the mark again to decide which devices exist.
    std::map<std::string, std::string> bases;
    for (const QString& port : ports)
        bases[port.section('=', 0, 0).toStdString()] =
            port.section('=', 1).remove('+').toStdString();
    KernelFixture kernel(bases, driver);
    // A character device stands in for each device that is there.
    for (const QString& port : ports)
        if (port.endsWith('+'))
            std::filesystem::create_symlink("/dev/null", kernel.paths.devices /
                                                             port.section('=', 0, 0).toStdString());
    // An empty folder for both GPIO paths keeps the chips of the machine running the test out of
    // the listing, so that "No GPIO chip." can be expected in each row.
    QTemporaryDir noChips;
    const GpioPaths gpio{noChips.path().toStdString(), noChips.path().toStdString()};

    const PortListing listing = listPorts(kernel.paths, gpio);
    QCOMPARE(listing.parportDriver, driver);
    // Makes the text independent of the run: the temporary folder's path becomes DEV, and runs of
    // two or more spaces shrink to two, so the expected lines need not know the column widths.
    const QString out = QString::fromStdString(portListingText(listing, Options{}))
                            .replace(QString::fromStdString(kernel.paths.devices.string()), "DEV")
                            .replace(QRegularExpression(" {2,}"), "  "); // the columns' padding
    // Each search starts where the previous match ended, so the lines must appear in the given
    // order, though other text may stand between them.
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = out.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + "\n---\n" + out));
        at = found + line.size();
    }
    QVERIFY2(out.contains("No GPIO chip.\n"), qPrintable(out));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_port)
#include "tst_port.moc"
