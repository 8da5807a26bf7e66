// SPDX-License-Identifier: MIT
#pragma once

// What the real-kernel suites share: where the harness, the program and the
// work folders are, and one run of a harness with what it printed. Each suite
// reads the trace its own harness prints (bytes on a port, levels of lines).

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace guest {

// An environment variable, or the value the build chose.
inline QString setting(const char* variable, const char* built)
{
    const QByteArray value = qgetenv(variable);
    return value.isEmpty() ? QString::fromLocal8Bit(built) : QString::fromLocal8Bit(value);
}

// The harness's environment, with its cache (in `cacheVariable`) and its
// temporary files in the build folder; empty when they cannot be made.
inline QProcessEnvironment environment(const char* cacheVariable, const char* cacheDefault,
                                       const char* tmpDefault)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString cache = setting(cacheVariable, cacheDefault);
    const QString tmp = setting("TMPDIR", tmpDefault);
    if (!QDir().mkpath(cache) || !QDir().mkpath(tmp))
        return {};
    env.insert(QString::fromLatin1(cacheVariable), cache);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

// One run of a harness, as it reported it.
struct Run {
    bool finished = false; // within the time allowed
    int exitCode = -1;     // the harness's own status; -1 when it did not exit by itself
    QString out;           // its standard output: the trace
    QString err;           // its standard error, whole
    QStringList guest;     // what the command printed in the guest, "guest| " taken off
    QStringList harness;   // the harness's own lines on standard error
};

inline Run run(const QString& harness, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(harness);
    process.setArguments(arguments);
    process.start();
    Run result;
    // Far beyond a guest's need: a guest that hangs is reported, not waited for.
    result.finished = process.waitForFinished(300'000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& line : result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("guest| ")))
            result.guest << line.mid(7);
        else
            result.harness << line;
    }
    return result;
}

} // namespace guest

// Skips the suite when its harness is not there, or fails it under
// PUPITRE_REQUIRE_GUEST=1, as in CI.
#define GUEST_REQUIRE_HARNESS(harness, variable)                                                   \
    do {                                                                                           \
        if (!QFileInfo(harness).isExecutable()) {                                                  \
            const QString why =                                                                    \
                QStringLiteral("no guest harness at %1 (set %2)").arg(harness, variable);          \
            if (qgetenv("PUPITRE_REQUIRE_GUEST") == "1")                                           \
                QFAIL(qPrintable(why));                                                            \
            QSKIP(qPrintable(why));                                                                \
        }                                                                                          \
    } while (false)
