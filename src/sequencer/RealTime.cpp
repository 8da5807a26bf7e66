// SPDX-License-Identifier: MIT
#include "RealTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pupitre {
namespace {

const QString kRtkitService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kRtkitPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kRtkitInterface = QStringLiteral("org.freedesktop.RealtimeKit1");
// The bus may have to start rtkit first; an answer later than this is taken
// as a refusal, while the panel runs on regardless.
constexpr int kBusTimeoutMs = 5000;

// The threads to return to ordinary scheduling when one overruns the soft
// limit, and what to tell the user then; both set before a thread can be
// real-time, read only in the signal handler.
std::array<std::atomic<pid_t>, 1 + RealTime::kMaxOthers> watchedThreads{};
// Two, so that a new one is written beside the one the handler may be reading.
struct Notice {
    char text[512];
    std::size_t length = 0;
};
std::array<Notice, 2> overrunNotices;
std::atomic<int> overrunNotice{0};
bool handlerInstalled = false;

using SignalAction = struct sigaction;

bool isRealTime(int policy)
{
    policy &= ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR || policy == SCHED_DEADLINE;
}

bool isRealTime(RealTime::Grant grant)
{
    using Grant = RealTime::Grant;
    return grant == Grant::Kept || grant == Grant::BySchedulerCall || grant == Grant::ByRtkit;
}

// The kernel's SIGXCPU names no thread: whichever overran, all step back, so
// that none runs on to the hard limit's SIGKILL.
void onRunTimeLimit(int)
{
    const int savedErrno = errno;
    bool any = false;
    for (auto& watched : watchedThreads) {
        const pid_t thread = watched.exchange(0);
        if (thread == 0)
            continue;
        any = true;
        const sched_param ordinary{};
        sched_setscheduler(thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary);
    }
    if (!any) {
        // Not a real-time thread's overrun (RLIMIT_CPU, or someone's kill):
        // the signal ends the process as it always would.
        SignalAction standard{};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGXCPU, &standard, nullptr);
        raise(SIGXCPU);
    } else {
        const Notice& notice = overrunNotices[std::size_t(overrunNotice.load())];
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, notice.text, notice.length);
    }
    errno = savedErrno;
}

void prepareForOverrun(rlim_t softUs)
{
    const QByteArray text =
        (QStringLiteral("pupitre: ") +
         RealTime::tr("the step clock or the board's writes ran for %1 ms without a pause; they "
                      "go on with ordinary scheduling, so as not to starve the machine.")
             .arg(softUs / 1000) +
         QLatin1Char('\n'))
            .toLocal8Bit();
    const int next = 1 - overrunNotice.load();
    Notice& notice = overrunNotices[std::size_t(next)];
    notice.length = std::min(sizeof notice.text, std::size_t(text.size()));
    std::memcpy(notice.text, text.constData(), notice.length);
    overrunNotice.store(next);
    static const bool installed = [] {
        SignalAction handler{};
        handler.sa_handler = onRunTimeLimit;
        handler.sa_flags = SA_RESTART;
        sigemptyset(&handler.sa_mask);
        return sigaction(SIGXCPU, &handler, nullptr) == 0;
    }();
    handlerInstalled = installed;
}

void watch(pid_t thread)
{
    if (!handlerInstalled)
        return;
    for (auto& watched : watchedThreads) {
        if (watched.load() == thread)
            return;
    }
    for (auto& watched : watchedThreads) {
        pid_t free = 0;
        if (watched.compare_exchange_strong(free, thread))
            return;
    }
}

void unwatch(pid_t thread)
{
    for (auto& watched : watchedThreads) {
        pid_t was = thread;
        watched.compare_exchange_strong(was, 0);
    }
}

QDBusMessage rtkitProperty(const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kRtkitService, kRtkitPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kRtkitInterface << QString::fromLatin1(name);
    return get;
}

// A property's number, or `fallback` when the reply holds none.
qlonglong numberIn(const QDBusMessage& reply, qlonglong fallback)
{
    if (reply.arguments().isEmpty())
        return fallback;
    bool ok = false;
    const qlonglong value =
        reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

RealTime::RealTime(QObject* parent)
    : QObject(parent)
    , threads_(1)
{
}

// Tearing the window down is no step: on a slow machine it could overrun the
// limit, so the threads leave real time first, however they came to it.
RealTime::~RealTime()
{
    for (const Thread& thread : threads_) {
        if (!isRealTime(thread.grant))
            continue;
        unwatch(thread.id);
        const sched_param ordinary{};
        sched_setscheduler(thread.id, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary);
    }
}

bool RealTime::optedOutInEnvironment()
{
    const char* value = std::getenv("PUPITRE_NO_REALTIME");
    return value && *value && std::strcmp(value, "0") != 0;
}

void RealTime::alsoFor(pid_t thread)
{
    if (thread <= 0 || threads_.front().grant != Grant::NotAsked || threads_.size() > kMaxOthers)
        return;
    const bool given = std::any_of(threads_.begin() + 1, threads_.end(),
                                   [thread](const Thread& t) { return t.id == thread; });
    if (!given)
        threads_.push_back({thread, Grant::NotAsked, 0});
}

RealTime::Grant RealTime::grantOf(pid_t thread) const noexcept
{
    for (const Thread& t : threads_) {
        if (t.id == thread)
            return t.grant;
    }
    return Grant::NotAsked;
}

bool RealTime::pending() const noexcept
{
    return std::any_of(threads_.begin(), threads_.end(),
                       [](const Thread& t) { return t.grant == Grant::Pending; });
}

void RealTime::request()
{
    if (threads_.front().grant != Grant::NotAsked)
        return;
    threads_.front().id = gettid();
    threads_.erase(std::remove_if(threads_.begin() + 1, threads_.end(),
                                  [&](const Thread& t) { return t.id == threads_.front().id; }),
                   threads_.end());

    const bool bounded = boundRunTime(kHardLimitUs);
    bool toAsk = false;
    for (Thread& thread : threads_) {
        const int policy = sched_getscheduler(thread.id);
        if (policy < 0) {
            thread.grant = Grant::Refused; // gone already
        } else if (isRealTime(policy)) {
            // The user's choice (chrt), which the limit only makes safe.
            sched_param kept{};
            sched_getparam(thread.id, &kept);
            if (bounded)
                watch(thread.id);
            thread.grant = Grant::Kept;
            thread.priority = kept.sched_priority;
        } else if (!bounded) {
            thread.grant = Grant::Refused;
        } else {
            watch(thread.id); // before it can be real-time
            toAsk = !scheduleDirectly(thread) || toAsk;
        }
    }
    if (toAsk)
        askRtkit();
    else
        settledOne();
}

void RealTime::requestOncePainted(QObject* window)
{
    window_ = window;
    window->installEventFilter(this);
    QTimer::singleShot(kFirstPaintWaitMs, this, &RealTime::request);
}

bool RealTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Paint) {
        // After this paint and the rest of its frame, from the event loop.
        window_->removeEventFilter(this);
        window_ = nullptr;
        QMetaObject::invokeMethod(this, &RealTime::request, Qt::QueuedConnection);
    }
    return false;
}

// Never raises a limit already lower, which rtkit and an administrator may
// have chosen; the soft limit is at most half the hard one, so that an overrun
// is caught and stepped back from before the kernel's SIGKILL.
bool RealTime::boundRunTime(std::uint64_t hardUs)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > hardUs)
        limit.rlim_max = rlim_t(hardUs);
    const rlim_t soft = std::max<rlim_t>(limit.rlim_max / 2, 1);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > soft)
        limit.rlim_cur = soft;
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    prepareForOverrun(limit.rlim_cur);
    return true;
}

bool RealTime::scheduleDirectly(Thread& thread)
{
    sched_param wanted{};
    wanted.sched_priority = kPriority;
    if (sched_setscheduler(thread.id, SCHED_RR | SCHED_RESET_ON_FORK, &wanted) == 0) {
        settle(thread, Grant::BySchedulerCall, kPriority);
        return true;
    }
    // An RLIMIT_RTPRIO below our priority still allows real time at its level.
    rlimit allowed{};
    if (errno != EPERM || getrlimit(RLIMIT_RTPRIO, &allowed) != 0 || allowed.rlim_cur < 1 ||
        allowed.rlim_cur >= rlim_t(kPriority))
        return false;
    wanted.sched_priority = int(allowed.rlim_cur);
    if (sched_setscheduler(thread.id, SCHED_RR | SCHED_RESET_ON_FORK, &wanted) != 0)
        return false;
    settle(thread, Grant::BySchedulerCall, wanted.sched_priority);
    return true;
}

namespace {

// One asynchronous call whose reply goes to `next`; an error or no answer
// goes to `refused`.
void callThen(QObject* context, const QDBusMessage& message,
              std::function<void(const QDBusMessage&)> next, std::function<void()> refused)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kBusTimeoutMs), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [next = std::move(next), refused = std::move(refused)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusMessage reply = done->reply();
            if (reply.type() == QDBusMessage::ReplyMessage)
                next(reply);
            else
                refused();
        });
}

} // namespace

// For the threads the kernel did not make real-time: still NotAsked.
void RealTime::askRtkit()
{
    for (Thread& thread : threads_) {
        if (thread.grant == Grant::NotAsked)
            thread.grant = Grant::Pending;
    }
    if (!QDBusConnection::systemBus().isConnected()) {
        settleAllAsked(Grant::Refused);
        return;
    }
    const auto refused = [this] {
        settleAllAsked(Grant::Refused);
    };
    // rtkit refuses a hard limit above its own bound, and a priority above its cap.
    callThen(
        this, rtkitProperty("RTTimeUSecMax"),
        [this, refused](const QDBusMessage& reply) {
            const auto bound = numberIn(reply, qlonglong(kHardLimitUs));
            const auto hardUs = std::uint64_t(std::clamp<qlonglong>(bound, 1, kHardLimitUs));
            callThen(
                this, rtkitProperty("MaxRealtimePriority"),
                [this, hardUs](const QDBusMessage& cap) {
                    const auto priority =
                        int(std::clamp<qlonglong>(numberIn(cap, kPriority), 1, kPriority));
                    askRtkitForThreads(hardUs, priority);
                },
                refused);
        },
        refused);
}

void RealTime::askRtkitForThreads(std::uint64_t hardUs, int priority)
{
    if (!boundRunTime(hardUs)) {
        settleAllAsked(Grant::Refused);
        return;
    }
    // One call for each thread: rtkit makes real-time the thread it is named.
    for (const Thread& thread : threads_) {
        if (thread.grant != Grant::Pending)
            continue;
        const pid_t id = thread.id;
        QDBusMessage make = QDBusMessage::createMethodCall(
            kRtkitService, kRtkitPath, kRtkitInterface, QStringLiteral("MakeThreadRealtime"));
        make << quint64(id) << quint32(priority);
        const auto answered = [this, id, priority](bool yes) {
            for (Thread& asked : threads_) {
                if (asked.id != id || asked.grant != Grant::Pending)
                    continue;
                const int policy = sched_getscheduler(id);
                const bool realTime = yes && policy >= 0 && isRealTime(policy);
                settle(asked, realTime ? Grant::ByRtkit : Grant::Refused, priority);
            }
            settledOne();
        };
        callThen(
            this, make, [answered](const QDBusMessage&) { answered(true); },
            [answered] { answered(false); });
    }
}

void RealTime::settle(Thread& thread, Grant grant, int priority)
{
    thread.grant = grant;
    thread.priority = isRealTime(grant) ? priority : 0;
    if (!isRealTime(grant))
        unwatch(thread.id);
}

void RealTime::settleAllAsked(Grant grant)
{
    for (Thread& thread : threads_) {
        if (thread.grant == Grant::Pending)
            settle(thread, grant, 0);
    }
    settledOne();
}

// Once every thread has its answer.
void RealTime::settledOne()
{
    if (!pending())
        emit settled(grant());
}

QString RealTime::describe() const
{
    rlimit limit{};
    getrlimit(RLIMIT_RTTIME, &limit);
    const auto us = [](rlim_t value) {
        return value == RLIM_INFINITY ? QStringLiteral("unlimited")
                                      : QStringLiteral("%1 ms").arg(double(value) / 1000.0);
    };
    const auto one = [](const Thread& thread) {
        switch (thread.grant) {
        case Grant::NotAsked:
            return QStringLiteral("not asked for");
        case Grant::Pending:
            return QStringLiteral("asked of rtkit, no answer yet");
        case Grant::Refused:
            return QStringLiteral("refused: ordinary scheduling");
        case Grant::Kept:
            return QStringLiteral("already real-time, kept at priority %1").arg(thread.priority);
        case Grant::BySchedulerCall:
            return QStringLiteral("granted by sched_setscheduler: SCHED_RR, priority %1")
                .arg(thread.priority);
        case Grant::ByRtkit:
            return QStringLiteral("granted by rtkit: SCHED_RR, priority %1").arg(thread.priority);
        }
        return QString();
    };
    if (grant() == Grant::NotAsked)
        return one(threads_.front());
    QString text = one(threads_.front());
    for (auto other = threads_.begin() + 1; other != threads_.end(); ++other)
        text += QStringLiteral("; thread %1: %2").arg(other->id).arg(one(*other));
    return text + QStringLiteral(" (RLIMIT_RTTIME soft %1, hard %2)")
                      .arg(us(limit.rlim_cur), us(limit.rlim_max));
}

} // namespace pupitre
