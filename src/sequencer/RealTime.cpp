// SPDX-License-Identifier: MIT
#include "RealTime.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QTimer>

#include <algorithm>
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

// The thread to return to ordinary scheduling when it overruns the soft
// limit, and what to tell the user then; both set before the thread can be
// real-time, read only in the signal handler.
std::atomic<pid_t> watchedThread{0};
char overrunNotice[512];
std::size_t overrunNoticeLength = 0;

using SignalAction = struct sigaction;

bool isRealTime(int policy)
{
    policy &= ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR || policy == SCHED_DEADLINE;
}

void onRunTimeLimit(int)
{
    const int savedErrno = errno;
    const pid_t thread = watchedThread.exchange(0);
    if (thread == 0) {
        // Not a real-time thread's overrun (RLIMIT_CPU, or someone's kill):
        // the signal ends the process as it always would.
        SignalAction standard{};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGXCPU, &standard, nullptr);
        raise(SIGXCPU);
    } else {
        const sched_param ordinary{};
        sched_setscheduler(thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary);
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, overrunNotice, overrunNoticeLength);
    }
    errno = savedErrno;
}

void watchOverrun(pid_t thread, rlim_t softUs)
{
    const QByteArray text =
        (QStringLiteral("pupitre: ") +
         RealTime::tr("the step clock ran for %1 ms without a pause; it goes on with ordinary "
                      "scheduling, so as not to starve the machine.")
             .arg(softUs / 1000) +
         QLatin1Char('\n'))
            .toLocal8Bit();
    watchedThread.store(0);
    overrunNoticeLength = std::min(sizeof overrunNotice, std::size_t(text.size()));
    std::memcpy(overrunNotice, text.constData(), overrunNoticeLength);
    static const bool installed = [] {
        SignalAction handler{};
        handler.sa_handler = onRunTimeLimit;
        handler.sa_flags = SA_RESTART;
        sigemptyset(&handler.sa_mask);
        return sigaction(SIGXCPU, &handler, nullptr) == 0;
    }();
    if (installed)
        watchedThread.store(thread);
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
{
}

// Tearing the window down is no step: on a slow machine it could overrun the
// limit, so the thread leaves real time first, however it came to it.
RealTime::~RealTime()
{
    if (grant_ != Grant::Kept && grant_ != Grant::BySchedulerCall && grant_ != Grant::ByRtkit)
        return;
    watchedThread.store(0);
    const sched_param ordinary{};
    sched_setscheduler(thread_, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary);
}

bool RealTime::optedOutInEnvironment()
{
    const char* value = std::getenv("PUPITRE_NO_REALTIME");
    return value && *value && std::strcmp(value, "0") != 0;
}

void RealTime::request()
{
    if (grant_ != Grant::NotAsked)
        return;
    thread_ = gettid();
    const int policy = sched_getscheduler(thread_);
    if (policy >= 0 && isRealTime(policy)) {
        // The user's choice (chrt), which the limit only makes safe.
        sched_param kept{};
        sched_getparam(thread_, &kept);
        boundRunTime(kHardLimitUs);
        settle(Grant::Kept, kept.sched_priority);
        return;
    }
    if (!boundRunTime(kHardLimitUs)) {
        settle(Grant::Refused, 0);
        return;
    }
    if (!scheduleDirectly())
        askRtkit();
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
    watchOverrun(thread_, limit.rlim_cur);
    return true;
}

bool RealTime::scheduleDirectly()
{
    sched_param wanted{};
    wanted.sched_priority = kPriority;
    if (sched_setscheduler(thread_, SCHED_RR | SCHED_RESET_ON_FORK, &wanted) == 0) {
        settle(Grant::BySchedulerCall, kPriority);
        return true;
    }
    // An RLIMIT_RTPRIO below our priority still allows real time at its level.
    rlimit allowed{};
    if (errno != EPERM || getrlimit(RLIMIT_RTPRIO, &allowed) != 0 || allowed.rlim_cur < 1 ||
        allowed.rlim_cur >= rlim_t(kPriority))
        return false;
    wanted.sched_priority = int(allowed.rlim_cur);
    if (sched_setscheduler(thread_, SCHED_RR | SCHED_RESET_ON_FORK, &wanted) != 0)
        return false;
    settle(Grant::BySchedulerCall, wanted.sched_priority);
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

void RealTime::askRtkit()
{
    if (!QDBusConnection::systemBus().isConnected()) {
        settle(Grant::Refused, 0);
        return;
    }
    grant_ = Grant::Pending;
    const auto refused = [this] {
        settle(Grant::Refused, 0);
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
                    askRtkitForThread(hardUs, priority);
                },
                refused);
        },
        refused);
}

void RealTime::askRtkitForThread(std::uint64_t hardUs, int priority)
{
    if (!boundRunTime(hardUs)) {
        settle(Grant::Refused, 0);
        return;
    }
    QDBusMessage make = QDBusMessage::createMethodCall(kRtkitService, kRtkitPath, kRtkitInterface,
                                                       QStringLiteral("MakeThreadRealtime"));
    make << quint64(thread_) << quint32(priority);
    callThen(
        this, make,
        [this, priority](const QDBusMessage&) {
            const int policy = sched_getscheduler(thread_);
            settle(policy >= 0 && isRealTime(policy) ? Grant::ByRtkit : Grant::Refused, priority);
        },
        [this] { settle(Grant::Refused, 0); });
}

void RealTime::settle(Grant grant, int priority)
{
    const bool realTime =
        grant == Grant::Kept || grant == Grant::BySchedulerCall || grant == Grant::ByRtkit;
    grant_ = grant;
    priority_ = realTime ? priority : 0;
    if (!realTime)
        watchedThread.store(0);
    emit settled(grant);
}

QString RealTime::describe() const
{
    rlimit limit{};
    getrlimit(RLIMIT_RTTIME, &limit);
    const auto us = [](rlim_t value) {
        return value == RLIM_INFINITY ? QStringLiteral("unlimited")
                                      : QStringLiteral("%1 ms").arg(double(value) / 1000.0);
    };
    const QString bound = QStringLiteral("RLIMIT_RTTIME soft %1, hard %2")
                              .arg(us(limit.rlim_cur), us(limit.rlim_max));
    switch (grant_) {
    case Grant::NotAsked:
        return QStringLiteral("not asked for");
    case Grant::Pending:
        return QStringLiteral("asked of rtkit, no answer yet");
    case Grant::Refused:
        return QStringLiteral("refused: ordinary scheduling (%1)").arg(bound);
    case Grant::Kept:
        return QStringLiteral("already real-time, kept at priority %1 (%2)")
            .arg(priority_)
            .arg(bound);
    case Grant::BySchedulerCall:
        return QStringLiteral("granted by sched_setscheduler: SCHED_RR, priority %1 (%2)")
            .arg(priority_)
            .arg(bound);
    case Grant::ByRtkit:
        return QStringLiteral("granted by rtkit: SCHED_RR, priority %1 (%2)")
            .arg(priority_)
            .arg(bound);
    }
    return {};
}

} // namespace pupitre
