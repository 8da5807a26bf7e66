// SPDX-License-Identifier: MIT
#pragma once

#include "port/SystemError.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

// The error a call throws, or one with errno 0 (which no row expects) when it
// throws none.
template <typename F> pupitre::SystemError thrown(F&& call)
{
    try {
        call();
    } catch (const pupitre::SystemError& e) {
        return e;
    }
    return pupitre::SystemError(0, "nothing was thrown");
}

// Paths that name no device, for the tables of what a port does with them: a
// plain file that has a device's name, and the folder it lies in. They last
// the whole run, as Qt Test reads a table's rows after _data() has returned.
struct NotADevice {
    QString plainFile;
    QString folder;

    static NotADevice named(const QString& name)
    {
        static QTemporaryDir dir;
        const QString file = dir.filePath(name);
        std::ofstream(file.toStdString()) << "not a device";
        return {file, dir.path()};
    }

    // The columns of such a table: the path, the errno, and what the message says.
    static void addColumns(const char* path)
    {
        QTest::addColumn<QString>(path);
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("says");
    }

    // Opening the row's path must fail with the row's errno and words, in a
    // message that stays readable however long the path.
    template <typename Open> static void check(Open&& open, qsizetype longest)
    {
        QFETCH(int, error);
        QFETCH(QString, says);
        const pupitre::SystemError e = thrown(open);
        QCOMPARE(e.code().value(), error);
        const QString message = QString::fromStdString(e.what());
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY2(message.size() < longest, "a message stays readable whatever the name");
    }
};
