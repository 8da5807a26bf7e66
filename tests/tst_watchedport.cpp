// SPDX-License-Identifier: MIT
// The port that writes on a thread of its own, against a port whose calls
// block until the test lets them go: the caller never waits for a stuck
// board, a call that does not return is reported within its limit, a stop
// request ends the first write with nothing written, and going never waits.

#include "port/PortError.h"
#include "port/UniqueFd.h"
#include "port/WatchedPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace pupitre;
using namespace std::chrono_literals;

namespace {

// A call that waits until the test opens it; `entered` says it has started.
class Gate {
public:
    void close()
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool entered(std::chrono::milliseconds within)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [this] { return entered_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool entered_ = false;
};

// What the slow port was asked, and how it answers. Shared with the port,
// which may outlive the test's WatchedPort on a thread left behind.
struct Board {
    Gate bindGate;
    Gate writeGate;
    int blockOnWrite = -1; // the value whose write waits at writeGate
    int failOnWrite = -1;  // the value whose write throws
    bool failBind = false;
    UniqueFd presence{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    bool gone = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> written;
    int binds = 0;
    pid_t writtenBy = 0; // the kernel's id of the thread that wrote last

    std::vector<std::uint8_t> writtenWhen(std::size_t count, std::chrono::milliseconds within)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, within, [&] { return written.size() >= count; });
        return written;
    }
};

class SlowPort final : public PortOutput {
public:
    explicit SlowPort(std::shared_ptr<Board> board)
        : board_(std::move(board))
    {
    }

    void bind(std::uint16_t) override
    {
        board_->bindGate.pass();
        if (board_->failBind)
            throw PortError(PortKind::Parallel, PortCause::Busy, EBUSY, "/dev/parport0");
        const std::lock_guard lock(board_->mutex);
        ++board_->binds;
    }
    void Out32(std::uint16_t, std::uint8_t value) override
    {
        if (value == board_->blockOnWrite)
            board_->writeGate.pass();
        if (value == board_->failOnWrite)
            throw std::system_error(EIO, std::generic_category(), "write failed");
        {
            const std::lock_guard lock(board_->mutex);
            board_->written.push_back(value);
            board_->writtenBy = gettid();
        }
        board_->changed.notify_all();
    }
    int presenceFd() const noexcept override { return board_->presence.get(); }
    void checkPresent() override
    {
        if (board_->gone)
            throw PortError(PortKind::Gpio, PortCause::Gone, ENODEV, "gpiochip0");
    }
    void name(PortError& error) const override
    {
        error.subject = "/dev/hidraw3";
        error.serial = "PUPI1";
    }

private:
    std::shared_ptr<Board> board_;
};

constexpr WriteLimits kLimits{200ms, 100ms};
constexpr std::uint16_t kAddress = 0x378;

std::unique_ptr<WatchedPort> watched(const std::shared_ptr<Board>& board, int stopFd = -1)
{
    return std::make_unique<WatchedPort>(std::make_unique<SlowPort>(board), PortKind::Parallel,
                                         "/dev/parport0", stopFd, kLimits);
}

bool readableWithin(int fd, std::chrono::milliseconds within)
{
    pollfd wanted{fd, POLLIN, 0};
    return ::poll(&wanted, 1, int(within.count())) == 1;
}

// The cause of the PortError a call throws; Failed when it throws none.
template <typename Call> PortCause causeOf(Call&& call)
{
    try {
        call();
    } catch (const PortError& error) {
        return error.cause;
    }
    return PortCause::Failed;
}

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    Pipe()
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            readEnd.reset(fds[0]);
            writeEnd.reset(fds[1]);
        }
    }
    void post() const { [[maybe_unused]] const auto n = ::write(writeEnd.get(), "x", 1); }
};

} // namespace

Q_DECLARE_METATYPE(PortCause)

class tst_watchedport : public QObject {
    Q_OBJECT

private slots:
    void laterWritesLeaveAtOnceAndTheBoardCatchesUpInOrder();
    void aCallThatDoesNotReturnIsReportedAndNotWaitedFor_data();
    void aCallThatDoesNotReturnIsReportedAndNotWaitedFor();
    void aStopRequestEndsTheFirstWriteWithNothingWritten_data();
    void aStopRequestEndsTheFirstWriteWithNothingWritten();
    void failuresComeBackToTheCaller_data();
    void failuresComeBackToTheCaller();
    void nothingIsWrittenOnceWritingHasStopped();
    void theWriterTellsWhichThreadItIs();
};

void tst_watchedport::laterWritesLeaveAtOnceAndTheBoardCatchesUpInOrder()
{
    auto board = std::make_shared<Board>();
    board->blockOnWrite = 0x02;
    board->writeGate.close();
    auto port = watched(board);

    port->Out32(kAddress, 0x01); // awaited: the board has it when the call returns
    QCOMPARE(board->written, std::vector<std::uint8_t>{0x01});

    QElapsedTimer clock;
    clock.start();
    port->Out32(kAddress, 0x02);
    QVERIFY(board->writeGate.entered(1s));
    port->Out32(kAddress, 0x04); // waits for 0x02...
    port->Out32(kAddress, 0x01); // ...and gives its place to the newer byte
    QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed())));

    board->writeGate.open();
    QCOMPARE(board->writtenWhen(3, 1s), (std::vector<std::uint8_t>{0x01, 0x02, 0x01}));
    QTest::qWait(50);
    QCOMPARE(board->writtenWhen(3, 0ms).size(), std::size_t(3));
    QCOMPARE(board->binds, 1);
    QVERIFY(!readableWithin(port->presenceFd(), 0ms)); // nothing to report
}

void tst_watchedport::aCallThatDoesNotReturnIsReportedAndNotWaitedFor_data()
{
    QTest::addColumn<QString>("stuck");
    QTest::addColumn<int>("limitMs");
    QTest::newRow("binding the port") << "bind" << int(kLimits.bind.count());
    QTest::newRow("the first write") << "first" << int(kLimits.write.count());
    QTest::newRow("a later write") << "later" << int(kLimits.write.count());
}

void tst_watchedport::aCallThatDoesNotReturnIsReportedAndNotWaitedFor()
{
    QFETCH(QString, stuck);
    QFETCH(int, limitMs);
    auto board = std::make_shared<Board>();
    Gate& gate = stuck == "bind" ? board->bindGate : board->writeGate;
    gate.close();
    board->blockOnWrite = stuck == "later" ? 0x02 : 0x01;
    auto port = watched(board);

    QElapsedTimer clock;
    if (stuck == "later") {
        port->Out32(kAddress, 0x01);
        clock.start();
        port->Out32(kAddress, 0x02);
        QVERIFY(clock.elapsed() < 50);
        QVERIFY(readableWithin(port->presenceFd(), 5s));
        // The message names the board as the bound port knows it, not as the
        // command line gave it.
        try {
            port->checkPresent();
            QFAIL("no error");
        } catch (const PortError& error) {
            QCOMPARE(error.cause, PortCause::NotAnswering);
            QCOMPARE(error.subject, std::string("/dev/hidraw3"));
            QCOMPARE(error.serial, std::string("PUPI1"));
        }
        // The window's next step hears the same.
        QCOMPARE(causeOf([&] { port->Out32(kAddress, 0x04); }), PortCause::NotAnswering);
    } else {
        clock.start();
        QCOMPARE(causeOf([&] { port->Out32(kAddress, 0x01); }), PortCause::NotAnswering);
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= limitMs && took < limitMs + 2000, qPrintable(QString::number(took)));

    clock.restart();
    port.reset(); // the thread is still inside the call: going must not wait for it
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));

    gate.open(); // the call returns at last; the thread left behind writes nothing more
    QTest::qWait(100);
    const std::size_t expected = stuck == "later" ? 2 : (stuck == "first" ? 1 : 0);
    QCOMPARE(board->writtenWhen(expected, 0ms).size(), expected);
}

void tst_watchedport::aStopRequestEndsTheFirstWriteWithNothingWritten_data()
{
    QTest::addColumn<bool>("before");
    QTest::newRow("while the port is being bound") << false;
    QTest::newRow("asked before the first write") << true;
}

void tst_watchedport::aStopRequestEndsTheFirstWriteWithNothingWritten()
{
    QFETCH(bool, before);
    auto board = std::make_shared<Board>();
    board->bindGate.close();
    const Pipe stop;
    auto port = watched(board, stop.readEnd.get());
    if (before) {
        stop.post();
        board->bindGate.open();
    } else {
        std::thread([&] {
            board->bindGate.entered(5s);
            stop.post();
        }).detach();
    }

    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    try {
        port->Out32(kAddress, 0x01);
    } catch (const StopRequested&) {
        stopped = true;
    }
    QVERIFY(stopped);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));

    board->bindGate.open(); // the port is got after all: it must get no byte
    port.reset();
    QTest::qWait(100);
    QVERIFY(board->writtenWhen(1, 0ms).empty());
}

void tst_watchedport::failuresComeBackToTheCaller_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<int>("error");
    QTest::newRow("binding: the first write throws it") << "bind" << PortCause::Busy << int(EBUSY);
    QTest::newRow("the first write: it throws it") << "first" << PortCause::Failed << int(EIO);
    QTest::newRow("a later write: the presence watch tells")
        << "later" << PortCause::Failed << int(EIO);
    QTest::newRow("the port gone between two writes") << "gone" << PortCause::Gone << int(ENODEV);
}

void tst_watchedport::failuresComeBackToTheCaller()
{
    QFETCH(QString, failing);
    QFETCH(PortCause, cause);
    QFETCH(int, error);
    auto board = std::make_shared<Board>();
    board->failBind = failing == "bind";
    board->failOnWrite = failing == "first" ? 0x01 : (failing == "later" ? 0x02 : -1);
    auto port = watched(board);

    // Failed stands for an error of the system that carries no cause.
    const auto caught = [&](auto&& call) -> std::pair<PortCause, int> {
        try {
            call();
        } catch (const PortError& e) {
            return {e.cause, e.code().value()};
        } catch (const std::system_error& e) {
            return {PortCause::Failed, e.code().value()};
        }
        return {PortCause::NotAnswering, 0};
    };
    const std::pair<PortCause, int> expected{cause, error};
    if (failing == "bind" || failing == "first") {
        QCOMPARE(caught([&] { port->Out32(kAddress, 0x01); }), expected);
        return;
    }
    port->Out32(kAddress, 0x01);
    if (failing == "later") {
        port->Out32(kAddress, 0x02);
    } else {
        board->gone = true;
        const std::uint64_t one = 1;
        QCOMPARE(::write(board->presence.get(), &one, sizeof one), ssize_t(sizeof one));
    }
    QVERIFY(readableWithin(port->presenceFd(), 5s));
    QCOMPARE(caught([&] { port->checkPresent(); }), expected);
    QCOMPARE(board->writtenWhen(1, 0ms), std::vector<std::uint8_t>{0x01});
}

void tst_watchedport::nothingIsWrittenOnceWritingHasStopped()
{
    auto board = std::make_shared<Board>();
    board->blockOnWrite = 0x02;
    board->writeGate.close();
    auto port = watched(board);
    port->Out32(kAddress, 0x01);
    port->Out32(kAddress, 0x02);
    QVERIFY(board->writeGate.entered(1s));
    port->Out32(kAddress, 0x04); // waiting its turn as the window closes

    port->stopWriting();
    port->Out32(kAddress, 0x01); // a step that raced the close
    board->writeGate.open();
    QTest::qWait(100);
    QCOMPARE(board->writtenWhen(3, 0ms), (std::vector<std::uint8_t>{0x01, 0x02}));
}

// The application gives the writing thread the step clock's scheduling, by
// the id it tells: the thread that really writes, as long as it lasts.
void tst_watchedport::theWriterTellsWhichThreadItIs()
{
    auto board = std::make_shared<Board>();
    board->failOnWrite = 0x02;
    auto port = watched(board);
    QCOMPARE(port->writerThread(), pid_t(0)); // nothing started before the first write

    port->Out32(kAddress, 0x01);
    const pid_t writer = port->writerThread();
    QCOMPARE(writer, board->writtenBy);
    QVERIFY(writer != gettid());
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(writer));
    QVERIFY(name.open(QIODevice::ReadOnly));
    QCOMPARE(name.readAll().trimmed(), QByteArray(WatchedPort::kWriterName));

    port->Out32(kAddress, 0x02); // fails, and the thread ends
    QVERIFY(readableWithin(port->presenceFd(), 5s));
    QTRY_COMPARE(port->writerThread(), pid_t(0));
}

QTEST_GUILESS_MAIN(tst_watchedport)
#include "tst_watchedport.moc"
