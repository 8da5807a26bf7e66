// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fstream>

Q_DECLARE_METATYPE(pupitre::PortCause)

// The error a call throws, or one with errno 0 (which no row expects) when it
// throws none.
template <typename F> pupitre::PortError thrown(F&& call)
{
    try {
        call();
    } catch (const pupitre::PortError& e) {
        return e;
    }
    return pupitre::PortError(pupitre::PortKind::Virtual, pupitre::PortCause::Failed, 0,
                              "nothing was thrown");
}

// A failure is checked by its cause and the errno behind it; the words made
// of them are tst_messages' business.
#define QCOMPARE_CAUSE(e, expectedCause, expectedErrno)                                            \
    do {                                                                                           \
        QVERIFY2((e).cause == (expectedCause), (e).what());                                        \
        QCOMPARE((e).code().value(), expectedErrno);                                               \
    } while (false)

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

    // The columns of such a table: the path, the errno, the cause and the
    // path the error names (a bare chip name is looked up in /dev).
    static void addColumns(const char* path)
    {
        QTest::addColumn<QString>(path);
        QTest::addColumn<int>("error");
        QTest::addColumn<pupitre::PortCause>("cause");
        QTest::addColumn<QString>("subject");
    }

    // Opening the row's path must fail with the row's errno and cause, and
    // name what it was about.
    template <typename Open> static void check(Open&& open)
    {
        QFETCH(int, error);
        QFETCH(pupitre::PortCause, cause);
        QFETCH(QString, subject);
        const pupitre::PortError e = thrown(open);
        QCOMPARE_CAUSE(e, cause, error);
        QCOMPARE(QString::fromStdString(e.subject), subject);
    }
};
