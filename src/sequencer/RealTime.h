// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <cstdint>
#include <sys/types.h>

namespace pupitre {

// Real-time scheduling for the thread that runs the step clock, where the
// system grants it.
//
// On a busy machine an ordinary thread that wakes for its step may wait
// milliseconds for a core; a real-time one, even at a low priority, runs
// ahead of every ordinary thread. So the thread asks for SCHED_RR at a low
// priority, below the desktop's audio: first of the kernel (root, CAP_SYS_NICE
// or an RLIMIT_RTPRIO from limits.conf or systemd), then of rtkit over the
// system bus, as the desktop's audio does. Where neither grants it, the thread
// keeps ordinary scheduling and nothing is said: the program runs as it always
// did.
//
// A real-time thread that stops sleeping would starve the machine, so before
// the thread is real-time RLIMIT_RTTIME bounds the CPU time it may use between
// two sleeps. Past the soft limit the thread is returned to ordinary
// scheduling and the user is told; past the hard limit (rtkit's bound, which
// rtkit requires) the kernel ends the process, should that ever fail. Threads
// the real-time thread starts do not inherit its policy (SCHED_RESET_ON_FORK).
//
// A thread the user already made real-time (chrt) keeps its policy and
// priority, and gets the limit. When the object goes, at the end of the run,
// the thread returns to ordinary scheduling.
class RealTime : public QObject {
    Q_OBJECT

public:
    enum class Grant {
        NotAsked,
        Pending,         // rtkit has been asked; settled() brings its answer
        Refused,         // ordinary scheduling, as before
        Kept,            // already real-time when asked: left so, with the limit
        BySchedulerCall, // granted by the kernel to this process
        ByRtkit,
    };
    Q_ENUM(Grant)

    // Below PulseAudio's (5) and PipeWire's (20 through rtkit): a late lamp is
    // less harm than a gap in the sound.
    static constexpr int kPriority = 3;
    // rtkit's bound on the hard limit; the soft one is half the hard one, so
    // that an overrun is stepped back from before the kernel ends the process.
    static constexpr std::uint64_t kHardLimitUs = 200'000;

    explicit RealTime(QObject* parent = nullptr);
    ~RealTime() override;

    // Asks once, for the calling thread. The kernel answers at once; rtkit's
    // answer comes later, through settled(), and the event loop goes on
    // meanwhile.
    void request();

    // Asks from the event loop once `window` has been painted for the first
    // time, or kFirstPaintWaitMs after the call should no paint come. The
    // first paint (the platform window, fonts, the first frame) is one-time
    // work that can overrun the soft limit on a slow machine; the steps'
    // repaints come nowhere near it.
    void requestOncePainted(QObject* window);
    static constexpr int kFirstPaintWaitMs = 1000;

    // PUPITRE_NO_REALTIME set to anything but "" or "0".
    static bool optedOutInEnvironment();

    Grant grant() const noexcept { return grant_; }
    // The real-time priority granted or kept; 0 otherwise.
    int priority() const noexcept { return priority_; }
    pid_t thread() const noexcept { return thread_; }

    // A line for a report, such as the benchmark's: how it was settled.
    QString describe() const;

signals:
    void settled(pupitre::RealTime::Grant grant);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool boundRunTime(std::uint64_t hardUs);
    bool scheduleDirectly();
    void askRtkit();
    void askRtkitForThread(std::uint64_t hardUs, int priority);
    void settle(Grant grant, int priority);

    Grant grant_ = Grant::NotAsked;
    int priority_ = 0;
    pid_t thread_ = 0;
    QObject* window_ = nullptr;
};

} // namespace pupitre
