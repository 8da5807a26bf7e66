// The port layer against real files, devices and pipes: every way of not
// reaching a port must come back as a SystemError whose message says what to do.

#include "port/BoundedWait.h"
#include "port/ParallelPort.h"
#include "port/PortScan.h"
#include "port/SystemError.h"
#include "port/VirtualPort.h"
#include "port/modFunciones.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

using namespace pupitre;
using namespace std::chrono_literals;

namespace {

// The error a call throws, or a failed test when it throws none.
template <typename F> SystemError thrown(F&& call)
{
    try {
        call();
    } catch (const SystemError& e) {
        return e;
    }
    return SystemError(0, "nothing was thrown");
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
    std::string drain() const
    {
        char buffer[256];
        const ssize_t n = ::read(read, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }
};

// A folder laid out as the kernel lays out /proc/sys/dev/parport, with a
// devices folder beside it.
struct KernelFixture {
    QTemporaryDir dir;
    ParportPaths paths{dir.filePath("parport").toStdString(), dir.filePath("dev").toStdString()};

    explicit KernelFixture(const std::map<std::string, std::string>& baseAddrs,
                           bool listExists = true)
    {
        std::filesystem::create_directories(paths.devices);
        if (!listExists)
            return;
        std::filesystem::create_directories(paths.kernelList / "default");
        for (const auto& [name, base] : baseAddrs) {
            std::filesystem::create_directories(paths.kernelList / name);
            std::ofstream(paths.kernelList / name / "base-addr") << base;
        }
    }
};

} // namespace

class tst_port : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void boundedWaitGivesUpOnASleepingCall();
    void boundedWaitPassesResultsThrough();

    void deviceThatIsNoPort_data();
    void deviceThatIsNoPort();
    void permissionDeniedNamesTheLpGroup();

    void kernelList_data();
    void kernelList();
    void kernelListFindsThePortAtTheAddress();

    void virtualPortWritesOneLinePerByte();
    void virtualPortFailures_data();
    void virtualPortFailures();

    void nothingIsOpenedBeforeTheFirstWrite();
    void firstWriteReportsTheScannedPort();
    void boundPortRefusesASecondAddress();
};

void tst_port::boundedWaitGivesUpOnASleepingCall()
{
    Pipe pipe; // nothing is ever written: read() sleeps as PPCLAIM does on a held port
    QVERIFY(pipe.read >= 0);
    QElapsedTimer clock;
    clock.start();
    char byte = 0;
    const int result = callWithin(200ms, [&] { return int(::read(pipe.read, &byte, 1)); });
    const int error = errno;
    QCOMPARE(result, -1);
    QCOMPARE(error, ETIMEDOUT);
    QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));

    // The thread's signal state is as it was: SIGALRM back to its default.
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    QVERIFY(now.sa_handler == SIG_DFL);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    QVERIFY(!sigismember(&mask, SIGALRM));
}

void tst_port::boundedWaitPassesResultsThrough()
{
    QCOMPARE(callWithin(1s, [] { return 42; }), 42);

    char byte = 0;
    QCOMPARE(callWithin(1s, [&] { return int(::read(-1, &byte, 1)); }), -1);
    QCOMPARE(errno, EBADF);

    // A call that is not asleep is not cut short, however long the limit.
    Pipe pipe;
    QCOMPARE(::write(pipe.write, "x", 1), 1);
    QCOMPARE(callWithin(10s, [&] { return int(::read(pipe.read, &byte, 1)); }), 1);
    QCOMPARE(byte, 'x');
}

void tst_port::deviceThatIsNoPort_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("says");

    static QTemporaryDir dir;
    const QString plainFile = dir.filePath("parport0");
    std::ofstream(plainFile.toStdString()) << "not a device";

    QTest::newRow("missing device")
        << "/nonexistent/parport0" << ENOENT << "No such device: /nonexistent/parport0";
    QTest::newRow("empty name") << "" << ENOENT << "No such device";
    QTest::newRow("character device of another driver")
        << "/dev/null" << ENOTTY << "/dev/null is not a parallel port";
    QTest::newRow("plain file") << plainFile << ENOTTY << "is not a parallel port";
    QTest::newRow("folder") << dir.path() << EISDIR << "is a folder, not a parallel port device";
    QTest::newRow("very long name")
        << "/dev/" + QString(5000, QLatin1Char('p')) << ENAMETOOLONG << "too long to be a device";
}

void tst_port::deviceThatIsNoPort()
{
    QFETCH(QString, device);
    QFETCH(int, error);
    QFETCH(QString, says);
    const SystemError e = thrown([&] { ParallelPort port(device.toStdString()); });
    QCOMPARE(e.code().value(), error);
    const QString message = QString::fromStdString(e.what());
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.size() < 400, "a message stays readable whatever the name");
}

void tst_port::permissionDeniedNamesTheLpGroup()
{
    QTemporaryDir dir;
    const std::string device = dir.filePath("parport0").toStdString();
    std::ofstream(device) << "";
    ::chmod(device.c_str(), 0600);
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);

    // Root passes every permission check, so the open is tried as nobody.
    Pipe report;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const SystemError e = thrown([&] { ParallelPort port(device); });
        const std::string text = std::to_string(e.code().value()) + " " + e.what();
        ::write(report.write, text.data(), text.size());
        ::_exit(0);
    }
    report.closeWrite();
    const std::string text = report.drain();
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY2(text.rfind(std::to_string(EACCES) + " Permission denied on ", 0) == 0, text.c_str());
    QVERIFY2(text.find("join the 'lp' group") != std::string::npos, text.c_str());
    QVERIFY2(text.find("modprobe ppdev") != std::string::npos, text.c_str());
    QVERIFY(text.find('\n') == std::string::npos);
}

void tst_port::kernelList_data()
{
    QTest::addColumn<bool>("listExists");
    QTest::addColumn<QStringList>("ports"); // "name=base-addr contents"
    QTest::addColumn<QString>("says");

    QTest::newRow("no driver loaded")
        << false << QStringList{}
        << "No parallel port at 0x378: no parallel-port driver is loaded. "
           "Load it with 'sudo modprobe parport_pc ppdev'";
    QTest::newRow("driver but no port")
        << true << QStringList{} << "No parallel port at 0x378: the kernel lists no parallel port";
    QTest::newRow("ports elsewhere, in number order")
        << true << QStringList{"parport10=53264\t53268\n", "parport2=956\t1980\n"}
        << "No parallel port at 0x378: the kernel lists parport2 at 0x3bc, parport10 at 0xd010. "
           "Drive one of them with --port=/dev/parportN, or use --port=- for a virtual port.";
    QTest::newRow("unreadable entries are passed over")
        << true << QStringList{"parport0=garbage", "parport1=632\n"}
        << "the kernel lists parport1 at 0x278.";
    QTest::newRow("port without its ppdev device")
        << true << QStringList{"parport0=888\t1912\n"}
        << "The parallel port at 0x378 (parport0) has no device";
}

void tst_port::kernelList()
{
    QFETCH(bool, listExists);
    QFETCH(QStringList, ports);
    QFETCH(QString, says);
    std::map<std::string, std::string> bases;
    for (const QString& port : ports)
        bases[port.section('=', 0, 0).toStdString()] = port.section('=', 1).toStdString();
    KernelFixture kernel(bases, listExists);

    const SystemError e = thrown([&] { deviceForAddress(0x378, kernel.paths); });
    const QString message = QString::fromStdString(e.what());
    QVERIFY2(message.contains(says), qPrintable(message));
}

void tst_port::kernelListFindsThePortAtTheAddress()
{
    KernelFixture kernel(std::map<std::string, std::string>{{"parport0", "956\t1980\n"},
                                                            {"parport1", "888\t1912\n"}});
    std::ofstream(kernel.paths.devices / "parport1") << "";
    QCOMPARE(deviceForAddress(888, kernel.paths), (kernel.paths.devices / "parport1").string());
}

void tst_port::virtualPortWritesOneLinePerByte()
{
    Pipe pipe;
    VirtualPort port(pipe.write, 888);
    port.write(0x01);
    QCOMPARE(pipe.drain(), std::string("0x378 0x01\n")); // readable at once, not at exit
    port.write(0x02);
    port.write(0xff);
    QCOMPARE(pipe.drain(), std::string("0x378 0x02\n0x378 0xff\n"));
}

void tst_port::virtualPortFailures_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("says");
    QTest::newRow("reader gone") << "closed pipe" << EPIPE << "reader has gone away";
    QTest::newRow("output full") << "/dev/full" << ENOSPC << "output is full";
    QTest::newRow("output closed") << "closed" << EBADF << "standard output is closed";
}

void tst_port::virtualPortFailures()
{
    QFETCH(QString, output);
    QFETCH(int, error);
    QFETCH(QString, says);
    Pipe pipe;
    int fd = -1;
    if (output == "closed pipe") {
        pipe.closeRead();
        fd = pipe.write;
    } else if (output == "/dev/full") {
        fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    VirtualPort port(fd, 888);
    const SystemError e = thrown([&] { port.write(0x01); });
    if (output == "/dev/full")
        ::close(fd);
    QCOMPARE(e.code().value(), error);
    QVERIFY2(QString::fromStdString(e.what()).contains(says), e.what());
}

void tst_port::nothingIsOpenedBeforeTheFirstWrite()
{
    modFunciones port({PortChoice::Kind::Device, "/nonexistent/parport0"});
    QVERIFY(!port.isBound());
    const SystemError e = thrown([&] { port.Out32(888, 0x01); });
    QCOMPARE(e.code().value(), ENOENT);
}

void tst_port::firstWriteReportsTheScannedPort()
{
    // The kernel lists a port at 0x378 whose device turns out to be no ppdev device.
    KernelFixture kernel(std::map<std::string, std::string>{{"parport0", "888\t1912\n"}});
    std::filesystem::create_symlink("/dev/null", kernel.paths.devices / "parport0");
    modFunciones port({}, kernel.paths);
    const SystemError e = thrown([&] { port.Out32(888, 0x01); });
    QCOMPARE(e.code().value(), ENOTTY);
    QVERIFY2(QString::fromStdString(e.what()).contains("/parport0 is not a parallel port"),
             e.what());
}

void tst_port::boundPortRefusesASecondAddress()
{
    Pipe pipe;
    modFunciones port({PortChoice::Kind::Virtual, {}}, {}, pipe.write);
    port.Out32(888, 0x04);
    QVERIFY(port.isBound());
    QCOMPARE(thrown([&] { port.Out32(0x278, 0x01); }).code().value(), EINVAL);
    port.Out32(888, 0x02);
    QCOMPARE(pipe.drain(), std::string("0x378 0x04\n0x378 0x02\n"));
}

QTEST_GUILESS_MAIN(tst_port)
#include "tst_port.moc"
