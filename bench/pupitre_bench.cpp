// How evenly the panel steps, side by side with the ways it could have been
// built, in one run on this machine:
//
//   pupitre    the real window and its step clock, sped up through "+"
//   hidden     the same with the window not shown, so nothing is repainted
//   QTimer     Qt's own precise timer doing the same step
//   sleep      write, then sleep one period: the loop people write by hand
//   timerfd    the kernel's periodic timer with no work at all: the floor
//
// For each, at a 20 ms period and at 300 ms: the median and 99th percentile of
// |interval - period| between port writes, the drift of the last write from
// where the grid puts it, CPU time per step and the process's peak memory.
// Then what a step allocates and costs up to its port write, what the check
// that a real port is still there adds to each write, what handing each byte
// to the thread that writes it costs, and the real program's
// time from start to its first port write, and its resident memory once running.

#include "port/PortOutput.h"
#include "port/UniqueFd.h"
#include "port/WatchedPort.h"
#include "port/parport/ParallelPort.h"
#include "sequencer/TickTimer.h"
#include "window/frmPupitre.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Every allocation of the process is counted, to show what a step allocates.
namespace {

// The window's step clock, found as any control is: by its name.
pupitre::TickTimer& stepClock(const pupitre::frmPupitre& window)
{
    return *window.findChild<pupitre::TickTimer*>(QStringLiteral("tmr"));
}

std::atomic<std::uint64_t> allocations{0};
} // namespace
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::int64_t; // nanoseconds on CLOCK_MONOTONIC

Clock monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Clock(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

Clock cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return Clock(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

long statusKiB(const char* path, const char* key)
{
    std::ifstream status(path);
    std::string word;
    while (status >> word) {
        if (word == key) {
            long value = 0;
            status >> value;
            return value;
        }
    }
    return -1;
}

// A port that notes when each byte arrived; room is made before the run.
class TimestampPort : public pupitre::PortOutput {
public:
    void Out32(std::uint16_t, std::uint8_t) override
    {
        if (armed && times.size() < times.capacity())
            times.push_back(monotonicNs());
        if (onWrite)
            onWrite();
    }
    void expect(std::size_t count)
    {
        times.clear();
        times.reserve(count);
        armed = true;
    }
    bool full() const { return times.size() == times.capacity(); }

    std::vector<Clock> times;
    bool armed = false;
    std::function<void()> onWrite;
};

struct Row {
    std::string name;
    int periodMs = 0;
    std::vector<Clock> times;
    Clock cpu = 0;
};

void print(const Row& row)
{
    const Clock period = Clock(row.periodMs) * 1'000'000;
    std::vector<double> errors;
    for (std::size_t i = 1; i < row.times.size(); ++i)
        errors.push_back(std::abs(double(row.times[i] - row.times[i - 1] - period)) / 1e6);
    std::sort(errors.begin(), errors.end());
    auto quantile = [&](double q) {
        return errors.empty()
                   ? 0.0
                   : errors[std::min(errors.size() - 1, std::size_t(q * double(errors.size())))];
    };
    const std::size_t n = row.times.size();
    const double drift =
        n < 2 ? 0.0 : double(row.times.back() - row.times.front() - Clock(n - 1) * period) / 1e6;
    std::printf("| %-8s | %4d ms | %5zu | %8.3f | %8.3f | %9.3f | %7.1f | %6.1f |\n",
                row.name.c_str(), row.periodMs, n, quantile(0.5), quantile(0.99), drift,
                double(row.cpu) / 1e3 / double(n ? n : 1),
                double(statusKiB("/proc/self/status", "VmHWM:")) / 1024.0);
    std::fflush(stdout);
}

// `shown` false leaves the window unshown: the same steps without the repaint.
Row benchPupitre(int periodMs, std::size_t steps, bool shown = true)
{
    TimestampPort port;
    pupitre::frmPupitre window(port);
    if (shown)
        window.show();
    window.load();
    // Through the speed buttons, as the operator would.
    auto* faster = window.findChild<QPushButton*>("cmdMas");
    auto* slower = window.findChild<QPushButton*>("cmdMen");
    while (stepClock(window).interval() > periodMs)
        QTest::mouseClick(faster, Qt::LeftButton);
    while (stepClock(window).interval() < periodMs)
        QTest::mouseClick(slower, Qt::LeftButton);
    // The countdown under way at the change ends first; measure from the next write.
    QEventLoop loop;
    int settle = 2;
    Clock cpuStart = 0;
    port.onWrite = [&] {
        if (--settle == 0) {
            port.expect(steps);
            cpuStart = cpuNs();
        } else if (port.armed && port.full()) {
            loop.quit();
        }
    };
    loop.exec();
    return {shown ? "pupitre" : "hidden", periodMs, port.times, cpuNs() - cpuStart};
}

Row benchQTimer(int periodMs, std::size_t steps)
{
    TimestampPort port;
    pupitre::frmPupitre window(port);
    window.show();
    window.load();
    stepClock(window).stop(); // the QTimer steps it instead
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(periodMs);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] { window.Mover(1); });
    QEventLoop loop;
    port.onWrite = [&] {
        if (port.full())
            loop.quit();
    };
    port.expect(steps);
    const Clock cpuStart = cpuNs();
    timer.start();
    loop.exec();
    return {"QTimer", periodMs, port.times, cpuNs() - cpuStart};
}

Row benchSleep(int periodMs, std::size_t steps)
{
    TimestampPort port;
    pupitre::frmPupitre window(port);
    window.load();
    port.expect(steps);
    const Clock cpuStart = cpuNs();
    for (std::size_t i = 0; i < steps; ++i) {
        window.Mover(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    }
    return {"sleep", periodMs, port.times, cpuNs() - cpuStart};
}

Row benchTimerfd(int periodMs, std::size_t steps)
{
    const pupitre::UniqueFd timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    const int fd = timer.get();
    const timespec period{periodMs / 1000, long(periodMs % 1000) * 1'000'000};
    const itimerspec spec{period, period};
    timerfd_settime(fd, 0, &spec, nullptr);
    Row row{"timerfd", periodMs, {}, 0};
    row.times.reserve(steps);
    const Clock cpuStart = cpuNs();
    for (std::size_t i = 0; i < steps; ++i) {
        std::uint64_t count = 0;
        if (read(fd, &count, sizeof count) != sizeof count)
            break;
        row.times.push_back(monotonicNs());
    }
    row.cpu = cpuNs() - cpuStart;
    return row;
}

// Start to first port write of the real program, and its resident memory.
void benchStart(const char* program, int starts)
{
    std::vector<double> firstWriteMs;
    long residentKiB = 0;
    for (int i = 0; i < starts; ++i) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        pupitre::UniqueFd reader(fds[0]);
        pupitre::UniqueFd writer(fds[1]);
        const Clock start = monotonicNs();
        const pid_t child = fork();
        if (child == 0) {
            dup2(writer.get(), 1);
            const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            dup2(null, 2);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program, program, "--port=-", static_cast<char*>(nullptr));
            _exit(127);
        }
        writer.reset();
        char c = 0;
        while (read(reader.get(), &c, 1) == 1 && c != '\n') {
        }
        firstWriteMs.push_back(double(monotonicNs() - start) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string status = "/proc/" + std::to_string(child) + "/status";
        residentKiB = std::max(residentKiB, statusKiB(status.c_str(), "VmRSS:"));
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    std::sort(firstWriteMs.begin(), firstWriteMs.end());
    std::printf("\nReal program (pupitre --port=-, offscreen), %d starts:\n", starts);
    std::printf("  process start to first port write: median %.1f ms (min %.1f, max %.1f)\n",
                firstWriteMs[firstWriteMs.size() / 2], firstWriteMs.front(), firstWriteMs.back());
    std::printf("  resident memory once running: %.1f MiB (largest of the starts)\n",
                double(residentKiB) / 1024.0);
}

// Allocations from the start of a step to the port write's return. On a shown
// window Qt's repaint request for the two lamp boxes allocates its dirty
// regions and its update event; on a hidden one nothing is repainted, which
// leaves what the panel's own code allocates.
void benchStepAllocations()
{
    for (const bool shown : {true, false}) {
        TimestampPort port;
        pupitre::frmPupitre window(port);
        if (shown)
            window.show();
        window.load();
        stepClock(window).stop();
        QCoreApplication::processEvents();
        constexpr int kSteps = 1000;
        std::uint64_t inSteps = 0;
        Clock stepCpu = 0;
        for (int i = 0; i < kSteps; ++i) {
            const std::uint64_t before = allocations.load();
            const Clock cpuBefore = cpuNs();
            window.Mover(1);
            stepCpu += cpuNs() - cpuBefore;
            inSteps += allocations.load() - before;
            QCoreApplication::processEvents(); // the repaint, after the step
        }
        std::printf("Per step, %s window: %.2f allocations, %.2f µs CPU from the step's start "
                    "to the write's return (over %d steps)\n",
                    shown ? "shown" : "hidden", double(inSteps) / kSteps,
                    double(stepCpu) / 1e3 / kSteps, kSteps);
    }
}

// What a real port adds to every step to see that it has not gone away: one
// fstat of the open device before its PPWDATA (NodePresence::check). The
// port's device is a character device like /dev/null, whose fstat costs the
// same; a ppdev device needs the port itself.
void benchPresenceCheck()
{
    const pupitre::UniqueFd device(open("/dev/null", O_RDWR | O_CLOEXEC));
    const int fd = device.get();
    constexpr int kChecks = 100000;
    const std::uint64_t before = allocations.load();
    int failed = 0;
    const Clock cpuBefore = cpuNs();
    const Clock wallBefore = monotonicNs();
    for (int i = 0; i < kChecks; ++i)
        failed += pupitre::NodePresence::check(fd) != 0;
    const Clock wall = monotonicNs() - wallBefore;
    const Clock cpu = cpuNs() - cpuBefore;
    const std::uint64_t allocated = allocations.load() - before;
    std::printf("Presence check before each port write (fstat of the open device): %.3f µs CPU, "
                "%.3f µs wall, %.2f allocations per check (over %d, %d failed)\n",
                double(cpu) / 1e3 / kChecks, double(wall) / 1e3 / kChecks,
                double(allocated) / kChecks, kChecks, failed);
}

// The real program writes on a thread of its own, so that a board that hangs
// never holds up the window: what the window's thread spends handing a byte
// over, and how long until the port's own write runs on the writing thread,
// which sleeps between steps as it does in a run.
void benchHandOver()
{
    class StampingPort : public pupitre::PortOutput {
    public:
        void Out32(std::uint16_t, std::uint8_t) override
        {
            wrote.store(monotonicNs(), std::memory_order_release);
        }
        std::atomic<Clock> wrote{0};
    };
    auto owned = std::make_unique<StampingPort>();
    StampingPort& port = *owned;
    pupitre::WatchedPort watched(std::move(owned), pupitre::PortKind::Virtual, "-", -1);
    watched.Out32(888, 0x01);

    constexpr int kWrites = 2000;
    std::vector<double> handOver;
    std::vector<double> untilWritten;
    Clock cpu = 0;
    const std::uint64_t before = allocations.load();
    for (int i = 0; i < kWrites; ++i) {
        port.wrote.store(0);
        const Clock cpuBefore = cpuNs();
        const Clock start = monotonicNs();
        watched.Out32(888, std::uint8_t(1 << (i % 3)));
        const Clock returned = monotonicNs();
        cpu += cpuNs() - cpuBefore;
        Clock at = 0;
        while ((at = port.wrote.load(std::memory_order_acquire)) == 0)
            sched_yield();
        handOver.push_back(double(returned - start) / 1e3);
        untilWritten.push_back(double(at - start) / 1e3);
        const timespec between{0, 2'000'000};
        nanosleep(&between, nullptr);
    }
    const std::uint64_t allocated = allocations.load() - before;
    const auto percentile = [](std::vector<double> values, double p) {
        std::sort(values.begin(), values.end());
        return values[std::size_t(p * double(values.size() - 1))];
    };
    std::printf("Hand-over to the writing thread: the window's thread %.1f µs (p99 %.1f), "
                "%.3f µs CPU, %.2f allocations; the port's write runs %.1f µs after "
                "(p99 %.1f) (over %d writes)\n",
                percentile(handOver, 0.5), percentile(handOver, 0.99), double(cpu) / 1e3 / kWrites,
                double(allocated) / kWrites, percentile(untilWritten, 0.5),
                percentile(untilWritten, 0.99), kWrites);
}

} // namespace

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::size_t steps20 = 1000;
    std::size_t steps300 = 20;
    int starts = 7;
    const char* program = PUPITRE_BINARY_PATH;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps20=", 10) == 0)
            steps20 = std::strtoul(argv[i] + 10, nullptr, 10);
        else if (std::strncmp(argv[i], "--steps300=", 11) == 0)
            steps300 = std::strtoul(argv[i] + 11, nullptr, 10);
        else if (std::strncmp(argv[i], "--starts=", 9) == 0)
            starts = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--program=", 10) == 0)
            program = argv[i] + 10;
        else {
            std::fprintf(stderr, "usage: pupitre_bench [--steps20=N] [--steps300=N] "
                                 "[--starts=N] [--program=PATH]\n");
            return 2;
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::printf("Step timing (|error| = |interval - period|; drift = last - first - (N-1) x "
                "period)\n\n");
    std::printf("| row      | period  | N     | median |error| ms | p99 |error| ms | drift ms "
                "| CPU µs/step | peak MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& [period, steps] : {std::pair{20, steps20}, std::pair{300, steps300}}) {
        print(benchPupitre(period, steps));
        print(benchPupitre(period, steps, false));
        print(benchQTimer(period, steps));
        print(benchSleep(period, steps));
        print(benchTimerfd(period, steps));
    }
    std::printf("\n");
    benchStepAllocations();
    benchPresenceCheck();
    benchHandOver();
    benchStart(program, starts);
    return 0;
}
