// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace pupitre {

// Real-time scheduling for the thread that runs the step clock, and for the
// thread that writes its bytes to the board, where the system grants it.
//
// On a busy machine an ordinary thread that wakes for its step may wait
// milliseconds for a core; a real-time one, even at a low priority, runs
// ahead of every ordinary thread. A step on time whose byte then waits for a
// core on the board's writing thread lights the lamp just as late, so both
// threads ask for SCHED_RR at the same low priority, below the desktop's
// audio: first of the kernel (root, CAP_SYS_NICE or an RLIMIT_RTPRIO from
// limits.conf or systemd), then of rtkit over the system bus, as the desktop's
// audio does, one MakeThreadRealtime for each. Where neither grants it, the
// threads keep ordinary scheduling and nothing is said: the program runs as
// it always did.
//
// A real-time thread that stops sleeping would starve the machine, so before
// any thread is real-time RLIMIT_RTTIME bounds the CPU time each may use
// between two sleeps. The kernel tells the process, not the thread, when one
// passes the soft limit: then every thread made real-time here is returned to
// ordinary scheduling and the user is told; past the hard limit (rtkit's
// bound, which rtkit requires) the kernel ends the process, should that ever
// fail. Threads a real-time thread starts do not inherit its policy
// (SCHED_RESET_ON_FORK).
//
// A thread the user already made real-time (chrt) keeps its policy and
// priority, and gets the limit. When the object goes, at the end of the run,
// the threads return to ordinary scheduling.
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

    // The threads asked for: the calling one and at most this many others.
    static constexpr std::size_t kMaxOthers = 3;

    explicit RealTime(QObject* parent = nullptr);
    ~RealTime() override;

    // A thread of this process to ask for with the calling one, such as the
    // board's writer; given before the request. 0 (no such thread) is left
    // out.
    void alsoFor(pid_t thread);

    // Asks once, for the calling thread and those given to alsoFor(). The
    // kernel answers at once; rtkit's answers come later, then settled(), and
    // the event loop goes on meanwhile.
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

    // How the calling thread's request was settled.
    Grant grant() const noexcept { return threads_.front().grant; }
    // How another thread's was; NotAsked for a thread not given.
    Grant grantOf(pid_t thread) const noexcept;
    // Whether an answer is still awaited for any thread.
    bool pending() const noexcept;
    // The calling thread's real-time priority granted or kept; 0 otherwise.
    int priority() const noexcept { return threads_.front().priority; }
    pid_t thread() const noexcept { return threads_.front().id; }

    // A line for a report, such as the benchmark's: how it was settled.
    QString describe() const;

signals:
    void settled(pupitre::RealTime::Grant grant);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Thread {
        pid_t id = 0;
        Grant grant = Grant::NotAsked;
        int priority = 0;
    };

    bool boundRunTime(std::uint64_t hardUs);
    bool scheduleDirectly(Thread& thread);
    void askRtkit();
    void askRtkitForThreads(std::uint64_t hardUs, int priority);
    void settle(Thread& thread, Grant grant, int priority);
    void settleAllAsked(Grant grant);
    void settledOne();

    std::vector<Thread> threads_; // the calling thread first
    QObject* window_ = nullptr;
};

} // namespace pupitre
