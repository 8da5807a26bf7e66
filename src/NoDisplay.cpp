// SPDX-License-Identifier: MIT
#include "NoDisplay.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pupitre {
namespace {

struct NoDisplay {
    Q_DECLARE_TR_FUNCTIONS(NoDisplay)
};

// One guard at a time, for the one construction of the application object.
struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::string advice;
std::vector<Held> held; // the window system's warnings, until it has answered
QtMessageHandler passOn = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        QString why = held.empty() ? text.section(QLatin1Char('.'), 0, 0) : held.front().text;
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        const QString said = QString::fromStdString(advice).arg(why.trimmed());
        std::fprintf(stderr, "pupitre: %s\n", said.toLocal8Bit().constData());
        std::fflush(stderr);
        // Nothing has been written to the port, and nothing is left to undo.
        std::_Exit(1);
    }
    // Whatever the window system's plugin says while it is tried (some of it
    // under no category of Qt's) waits, to become the reason or to be passed on.
    if (type >= QtWarningMsg) {
        held.push_back({type, context.category, text});
        return;
    }
    if (passOn)
        passOn(type, context, text);
}

} // namespace

NoDisplayGuard::NoDisplayGuard(std::string text)
{
    advice = std::move(text);
    held.clear();
    passOn = qInstallMessageHandler(handle);
    previous_ = passOn;
}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(previous_);
    passOn = nullptr;
    // A window system that answered after all: its warnings are its own.
    for (const Held& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

std::string noDisplayAdvice()
{
    return NoDisplay::tr("No display to show the window on (%1). Start Pupitre on the "
                         "desktop, or through ssh -X; or run it without a window, with "
                         "QT_QPA_PLATFORM=offscreen pupitre ..., which drives the port as "
                         "usual until Ctrl+C.")
        .toStdString();
}

} // namespace pupitre
