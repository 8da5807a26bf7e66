// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// The built program, run as a separate process on the offscreen platform,
// with configuration folders of its own: the user's real settings are never
// read or written.
struct Program {
    QProcess process;
    QTemporaryDir config;

    explicit Program(const QStringList& args)
    {
        process.setProgram(binary());
        process.setArguments(args);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PUPITRE_BINARY", binary()); // for the shells some tests start it from
        env.insert("XDG_CONFIG_HOME", config.filePath("home"));
        env.insert("XDG_CONFIG_DIRS", config.filePath("etc"));
        // A fresh machine's C locale makes Qt 6.8 say on standard error that it
        // takes C.UTF-8 instead, which the tests that read it would take for
        // the program's words; the messages' language still follows LANG.
        if (!env.contains("LC_ALL") && !env.contains("LC_CTYPE"))
            env.insert("LC_CTYPE", "C.UTF-8");
        process.setProcessEnvironment(env);
    }

    // The settings file of the user ("home") or of the machine ("etc").
    QString settingsFile(const QString& whose) const
    {
        return config.filePath(whose + "/pupitre/pupitre.conf");
    }
    void writeSettings(const QString& whose, const QByteArray& text) const
    {
        QDir().mkpath(config.filePath(whose + "/pupitre"));
        QFile file(settingsFile(whose));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The program under test: $PUPITRE_BINARY, or the one this build made.
    static QString binary()
    {
        const QString chosen = qEnvironmentVariable("PUPITRE_BINARY");
        return chosen.isEmpty() ? QStringLiteral(PUPITRE_BUILT_BINARY) : chosen;
    }

    // Runs to its end; false if it had not ended within the limit.
    bool run(int limitMs = 20000)
    {
        process.start();
        return process.waitForFinished(limitMs);
    }

    QString err() { return QString::fromLocal8Bit(process.readAllStandardError()); }

    // The first `count` lines of standard output with the time each arrived.
    struct Line {
        QByteArray text;
        qint64 atMs;
    };
    std::vector<Line> lines(std::size_t count, int limitMs = 20000)
    {
        std::vector<Line> got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < limitMs) {
            if (!process.canReadLine() && !process.waitForReadyRead(200)) {
                if (process.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            while (process.canReadLine() && got.size() < count)
                got.push_back({process.readLine().trimmed(), clock.elapsed()});
        }
        return got;
    }
};
