// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QTest>

// QTEST_MAIN for the suites that make windows: they draw on the offscreen
// platform unless QT_QPA_PLATFORM names another, so they run the same by hand,
// under ctest and on a machine with no display, and never cover the desktop.
#define PUPITRE_WIDGET_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
