// SPDX-License-Identifier: MIT
#include "ErrorReport.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace pupitre {

// Writes and flushes the message to standard error before the box opens, so the text is already
// out while critical() blocks until the user dismisses it.
void reportError(QWidget* parent, const char* message)
{
    std::fprintf(stderr, "pupitre: %s\n", message);
    std::fflush(stderr);

    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::critical(parent, QStringLiteral("Pupitre"), QString::fromUtf8(message));
}

} // namespace pupitre
