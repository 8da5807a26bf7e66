// How evenly the panel steps, side by side with the ways it could have been
// built, in one run on this machine:
//
//   pupitre    the real window and its step clock, sped up through "+", its
//              bytes stamped as they reach the port on the thread that writes
//              them, as in the real program
//   hidden     the same with the window not shown, so nothing is repainted
//   QTimer     Qt's own precise timer doing the same step
//   sleep      write, then sleep one period: the loop people write by hand
//   timerfd    the kernel's periodic timer with no work at all: the floor
//
// For each, at a 20 ms period and at 300 ms: the median and 99th percentile of
// |interval - period| between port writes, the drift of the last write from
// where the grid puts it, CPU time per step and the process's peak memory.
// Then the same at 20 ms on a busy machine, with a busy loop on every core
// beside the run (started and ended here): the panel with ordinary scheduling,
// with real time for its step clock alone, and with real time for the step
// clock and the board's writer as the program asks for it, and the bare
// timerfd, side by side, with how real time was granted, and how long the event thread runs without
// sleeping at start-up, at its first paint and in its steps, against RLIMIT_RTTIME. Then what a
// step allocates and costs up to its port write, what the check that a real port is still there
// adds to each write, what handing each byte to the thread that writes it costs, and the real
// program's time from start to its first port write, and its resident memory once running.

#include "port/PortOutput.h"
#include "port/UniqueFd.h"
#include "port/WatchedPort.h"
#include "port/parport/ParallelPort.h"
#include "sequencer/RealTime.h"
#include "sequencer/TickTimer.h"
#include "window/frmPupitre.h"

#include <QAbstractEventDispatcher>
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
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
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

// The port behind the real program's writing thread: it stamps each byte as
// it arrives there, which is when the board would change, and tells the event
// loop once it has `count` stamps after the first `skip` bytes.
class ArrivalPort : public pupitre::PortOutput {
public:
    void Out32(std::uint16_t, std::uint8_t) override
    {
        const Clock now = monotonicNs();
        if (!armed_.load(std::memory_order_acquire))
            return;
        const std::size_t seen = seen_.fetch_add(1);
        if (seen < skip_)
            return;
        const std::size_t at = seen - skip_;
        if (at == 0)
            onFirst_();
        if (at < times_.size())
            times_[at] = now;
        if (at + 1 == times_.size())
            onFull_();
    }
    // Before the bytes to stamp are written; the callbacks run on the writer.
    void expect(std::size_t skip, std::size_t count, std::function<void()> onFirst,
                std::function<void()> onFull)
    {
        skip_ = skip;
        times_.assign(count, 0);
        onFirst_ = std::move(onFirst);
        onFull_ = std::move(onFull);
        seen_ = 0;
        armed_.store(true, std::memory_order_release);
    }
    std::vector<Clock> times() const { return times_; }

private:
    std::atomic<bool> armed_{false};
    std::atomic<std::size_t> seen_{0};
    std::size_t skip_ = 0;
    std::vector<Clock> times_;
    std::function<void()> onFirst_;
    std::function<void()> onFull_;
};

struct Row {
    std::string name;
    int periodMs = 0;
    std::vector<Clock> times;
    Clock cpu = 0;
};

struct Figures {
    double median = 0;
    double p99 = 0;
};

Figures print(const Row& row)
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
    std::printf("| %-10s | %4d ms | %5zu | %8.3f | %8.3f | %9.3f | %7.1f | %6.1f |\n",
                row.name.c_str(), row.periodMs, n, quantile(0.5), quantile(0.99), drift,
                double(row.cpu) / 1e3 / double(n ? n : 1),
                double(statusKiB("/proc/self/status", "VmHWM:")) / 1024.0);
    std::fflush(stdout);
    return {quantile(0.5), quantile(0.99)};
}

void printHeader()
{
    std::printf("| row        | period  | N     | median |error| ms | p99 |error| ms | drift ms "
                "| CPU µs/step | peak MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
}

// How long the event thread runs on a core between two sleeps: what
// RLIMIT_RTTIME counts for a real-time thread. A thread of its own samples,
// every millisecond, the event thread's CPU time and its count of
// voluntary context switches (a sleep); a sample that comes late only makes
// the figure larger, never smaller.
class LongestRun {
public:
    LongestRun()
        : status_(open(("/proc/self/task/" + std::to_string(gettid()) + "/status").c_str(),
                       O_RDONLY | O_CLOEXEC))
    {
        pthread_getcpuclockid(pthread_self(), &clock_);
    }
    ~LongestRun() { stop(); }
    // Samples from now on, forgetting what came before; the sampler runs only
    // between start() and stop(), so that it weighs on no other row.
    void start()
    {
        stop();
        longest_ = 0;
        stop_ = false;
        sampler_ = std::thread([this] { sample(); });
    }
    void stop()
    {
        stop_ = true;
        if (sampler_.joinable())
            sampler_.join();
    }
    double longestMs() const { return double(longest_.load()) / 1e6; }

private:
    Clock cpu() const
    {
        timespec t{};
        clock_gettime(clock_, &t);
        return Clock(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    long sleeps() const
    {
        char text[4096];
        const ssize_t n = pread(status_.get(), text, sizeof text - 1, 0);
        if (n <= 0)
            return -1;
        text[n] = 0;
        const char* at = std::strstr(text, "voluntary_ctxt_switches:");
        return at ? std::strtol(at + 24, nullptr, 10) : -1;
    }
    void sample()
    {
        Clock runStart = cpu();
        Clock last = runStart;
        long seen = sleeps();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock now = cpu();
            const long count = sleeps();
            if (count != seen) {
                runStart = last; // the new run began after the previous sample
                seen = count;
            }
            longest_ = std::max<Clock>(longest_, now - runStart);
            last = now;
        }
    }

    pupitre::UniqueFd status_;
    clockid_t clock_{};
    std::thread sampler_;
    std::atomic<bool> stop_{false};
    std::atomic<Clock> longest_{0};
};

// Real time for this thread as the program asks for it; rtkit's answer is
// waited for.
void askForRealTime(pupitre::RealTime& realTime)
{
    realTime.request();
    if (realTime.pending()) {
        QEventLoop wait;
        QObject::connect(&realTime, &pupitre::RealTime::settled, &wait, &QEventLoop::quit);
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

bool isGranted(pupitre::RealTime::Grant grant)
{
    using Grant = pupitre::RealTime::Grant;
    return grant == Grant::BySchedulerCall || grant == Grant::ByRtkit || grant == Grant::Kept;
}

// Which threads of the panel are real-time during a row.
enum class Scheduling {
    Ordinary,
    ClockOnly,    // the step clock's thread alone: its bytes wait for a core
    AsTheProgram, // the step clock's thread and the board's writer
};

struct PupitreRun {
    Row row;
    bool granted = true; // whatever real time the row wanted
    std::string how;     // how it was granted
};

// `shown` false leaves the window unshown: the same steps without the repaint.
PupitreRun benchPupitre(int periodMs, std::size_t steps, bool shown = true,
                        Scheduling scheduling = Scheduling::Ordinary, LongestRun* run = nullptr)
{
    auto owned = std::make_unique<ArrivalPort>();
    ArrivalPort& arrivals = *owned;
    // As the real program writes: on a thread of its own, under its watchdog.
    pupitre::WatchedPort port(std::move(owned), pupitre::PortKind::Virtual, "-", -1);
    pupitre::frmPupitre window(port);
    if (shown)
        window.show();
    window.load();
    pupitre::RealTime realTime;
    PupitreRun result;
    if (scheduling != Scheduling::Ordinary) {
        if (scheduling == Scheduling::AsTheProgram)
            realTime.alsoFor(port.writerThread());
        askForRealTime(realTime);
        result.how = qPrintable(realTime.describe());
        result.granted =
            isGranted(realTime.grant()) && (scheduling == Scheduling::ClockOnly ||
                                            isGranted(realTime.grantOf(port.writerThread())));
        if (!result.granted)
            return result;
    }
    // Through the speed buttons, as the operator would.
    auto* faster = window.findChild<QPushButton*>("cmdMas");
    auto* slower = window.findChild<QPushButton*>("cmdMen");
    while (stepClock(window).interval() > periodMs)
        QTest::mouseClick(faster, Qt::LeftButton);
    while (stepClock(window).interval() < periodMs)
        QTest::mouseClick(slower, Qt::LeftButton);
    // The countdown under way at the change ends first; measure from the
    // write after the next.
    QEventLoop loop;
    std::atomic<Clock> cpuStart{0};
    arrivals.expect(
        2, steps,
        [&] {
            cpuStart = cpuNs();
            const auto startRun = [run] {
                run->start();
            };
            if (run)
                QMetaObject::invokeMethod(&loop, startRun, Qt::QueuedConnection);
        },
        [&] {
            const auto quit = [&loop] {
                loop.quit();
            };
            QMetaObject::invokeMethod(&loop, quit, Qt::QueuedConnection);
        });
    loop.exec();
    const Clock cpu = cpuNs() - cpuStart.load();
    if (run)
        run->stop();
    result.row = {shown ? "pupitre" : "hidden", periodMs, arrivals.times(), cpu};
    return result;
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

// The first window of the process, made, loaded, shown and painted: the fonts,
// the platform window and the first frame are made then, once.
void benchFirstPaint(LongestRun& run)
{
    TimestampPort port;
    const Clock cpuBefore = cpuNs();
    const Clock before = monotonicNs();
    pupitre::frmPupitre window(port);
    window.load();
    const Clock startUp = monotonicNs() - before;
    const Clock startUpCpu = cpuNs() - cpuBefore;
    bool painted = false;
    struct PaintSeen : QObject {
        bool* seen;
        explicit PaintSeen(bool* s)
            : seen(s)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                *seen = true;
            return false;
        }
    } filter(&painted);
    window.installEventFilter(&filter);
    run.start();
    window.show();
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(); // the rest of the first frame
    run.stop();
    std::printf("Start-up (window made and loaded): %.1f ms, %.1f ms of CPU; first show and paint: "
                "%.1f ms without a sleep\n",
                double(startUp) / 1e6, double(startUpCpu) / 1e6, run.longestMs());
}

// A volatile store each turn: a loop without one may be taken away.
volatile unsigned long busySpin = 0;

// One busy loop on each core: the machine of a user who compiles or renders.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                for (unsigned long turn = 0;; ++turn)
                    busySpin = turn;
            }
            if (child > 0)
                children_.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t child : children_)
            kill(child, SIGKILL);
        for (const pid_t child : children_)
            waitpid(child, nullptr, 0);
    }
    std::size_t size() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

int coreCount()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

// The 20 ms rows again with a busy loop on every core.
void benchLoaded(std::size_t steps, int loops, Figures idleFloor, Figures idlePupitre,
                 LongestRun& run)
{
    std::printf("\nUnder load: %d busy loops beside the run (this machine has %d cores)\n\n", loops,
                coreCount());
    Figures ordinary;
    Figures clockOnly;
    Figures realTimeFigures;
    double longestRealTimeStep = 0;
    std::string how;
    bool granted = false;
    {
        const BusyLoops load(loops);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the loops at full speed
        printHeader();
        ordinary = print(benchPupitre(20, steps).row);
        PupitreRun clock = benchPupitre(20, steps, true, Scheduling::ClockOnly);
        if (clock.granted) {
            clock.row.name = "rt-clock";
            clockOnly = print(clock.row);
        }
        PupitreRun both = benchPupitre(20, steps, true, Scheduling::AsTheProgram);
        how = both.how;
        granted = both.granted;
        if (granted) {
            both.row.name = "pupitre-rt";
            realTimeFigures = print(both.row);
            // Apart, so that the sampler weighs on no row.
            benchPupitre(20, std::max<std::size_t>(steps / 5, 100), true, Scheduling::AsTheProgram,
                         &run);
            longestRealTimeStep = run.longestMs();
        }
        print(benchTimerfd(20, steps));
    }
    std::printf("\nReal-time scheduling: %s\n", how.c_str());
    std::printf("Idle floor at 20 ms in this run: p99 %.3f ms (timerfd), %.3f ms (pupitre)\n",
                idleFloor.p99, idlePupitre.p99);
    std::printf("Loaded p99: pupitre %.3f ms (%.2f x the timerfd floor)", ordinary.p99,
                ordinary.p99 / idleFloor.p99);
    if (granted)
        std::printf(", rt-clock %.3f ms (%.2f x), pupitre-rt %.3f ms (%.2f x the timerfd floor, "
                    "%.2f x pupitre's idle)\n"
                    "Longest run of the real-time event thread without a sleep, in its steps: "
                    "%.2f ms\n",
                    clockOnly.p99, clockOnly.p99 / idleFloor.p99, realTimeFigures.p99,
                    realTimeFigures.p99 / idleFloor.p99, realTimeFigures.p99 / idlePupitre.p99,
                    longestRealTimeStep);
    else
        std::printf("; no real-time rows: not granted here\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::size_t steps20 = 1000;
    std::size_t steps300 = 20;
    int starts = 7;
    std::size_t stepsLoaded = 1000;
    int busyLoops = coreCount();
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
        else if (std::strncmp(argv[i], "--steps-loaded=", 15) == 0)
            stepsLoaded = std::strtoul(argv[i] + 15, nullptr, 10);
        else if (std::strncmp(argv[i], "--busy=", 7) == 0)
            busyLoops = std::atoi(argv[i] + 7);
        else {
            std::fprintf(stderr, "usage: pupitre_bench [--steps20=N] [--steps300=N] "
                                 "[--steps-loaded=N] [--busy=N] [--starts=N] [--program=PATH]\n");
            return 2;
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    LongestRun run;
    benchFirstPaint(run);
    std::printf("\nStep timing (|error| = |interval - period|; drift = last - first - (N-1) x "
                "period)\n\n");
    printHeader();
    Figures idleFloor;
    Figures idlePupitre;
    for (const auto& [period, steps] : {std::pair{20, steps20}, std::pair{300, steps300}}) {
        const Figures pupitre = print(benchPupitre(period, steps).row);
        print(benchPupitre(period, steps, false).row);
        print(benchQTimer(period, steps));
        print(benchSleep(period, steps));
        const Figures floor = print(benchTimerfd(period, steps));
        if (period == 20) {
            idleFloor = floor;
            idlePupitre = pupitre;
        }
    }
    if (stepsLoaded > 0 && busyLoops > 0)
        benchLoaded(stepsLoaded, busyLoops, idleFloor, idlePupitre, run);
    std::printf("\n");
    benchStepAllocations();
    benchPresenceCheck();
    benchHandOver();
    benchStart(program, starts);
    return 0;
}
