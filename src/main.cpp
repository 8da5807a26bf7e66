// SPDX-License-Identifier: MIT
#include "Options.h"
#include "Process.h"
#include "port/WatchedPort.h"
#include "port/modFunciones.h"
#include "sequencer/RealTime.h"
#include "sequencer/Sequencer.h"
#include "window/CloseOnSignal.h"
#include "window/ErrorReport.h"
#include "window/PortMessages.h"
#include "window/Translations.h"
#include "window/frmPupitre.h"

#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Text for standard output that must be seen to have gone out: help that
// vanished into a full disk or a closed descriptor ends with status 1.
int print(const std::string& text)
{
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "pupitre: %s\n", pupitre::outputFailedMessage(error).toUtf8().constData());
    return 1;
}

// Help, version and usage errors need no display: they are answered from a
// core application, which gives them the user's language, before any window
// system is reached.
int answerWithoutWindow(const pupitre::Options& options)
{
    using pupitre::Options;
    switch (options.action) {
    case Options::Action::Help:
        return print(pupitre::helpText());
    case Options::Action::Version:
        return print(pupitre::versionText());
    case Options::Action::BadUsage:
        std::fprintf(stderr, "pupitre: %s\n%s", options.error.c_str(),
                     pupitre::usageText().c_str());
        return 2;
    case Options::Action::Run:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    pupitre::claimStandardDescriptors();
    // From here on a stop request is heard, whatever the program is doing.
    const pupitre::StopSignals stopSignals;

    // Our options are read by us, as the bytes they are; Qt gets none of them.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    pupitre::Options options;
    {
        QCoreApplication core(qtArgc, qtArgv);
        pupitre::installTranslations(core);
        options = pupitre::parseOptions(argc, argv);
        if (const int status = answerWithoutWindow(options); status >= 0)
            return status;
    }

    // A virtual port whose reader has gone must fail its write with EPIPE and
    // be reported, not end the program silently.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(qtArgc, qtArgv);
    pupitre::installTranslations(app);
    QApplication::setApplicationName(QStringLiteral("pupitre"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pupitre"));
    QApplication::setApplicationVersion(QStringLiteral(PUPITRE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.pupitre.Pupitre"));

    std::unique_ptr<pupitre::WatchedPort> port;
    std::unique_ptr<pupitre::frmPupitre> made;
    try {
        port = std::make_unique<pupitre::WatchedPort>(
            std::make_unique<pupitre::modFunciones>(options.port), pupitre::portKind(options.port),
            pupitre::portSubject(options.port, pupitre::Sequencer::kPortAddress), stopSignals.fd());
        made = std::make_unique<pupitre::frmPupitre>(*port);
    } catch (const std::exception& error) { // no descriptor for the port's thread or the timer
        pupitre::reportError(nullptr, pupitre::errorMessage(error).toUtf8().constData());
        return 1;
    }
    pupitre::frmPupitre& window = *made;
    QObject::connect(&window, &pupitre::frmPupitre::failed, &app,
                     [] { QCoreApplication::exit(1); });
    // Before start-up: a start-up error's message box, like the window, must
    // give way to a stop request.
    const pupitre::CloseOnSignal closeOnSignal(&window, stopSignals.fd());
    if (!window.load())
        return window.hasFailed() ? 1 : 0;
    pupitre::RealTime realTime;
    if (options.realTime && !pupitre::RealTime::optedOutInEnvironment()) {
        // Start-up's write has started the board's writer: its bytes keep the
        // step clock's time only if it too runs ahead of a busy machine.
        realTime.alsoFor(port->writerThread());
        realTime.requestOncePainted(&window);
    }
    window.show();
    return app.exec();
}
