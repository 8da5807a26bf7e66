// SPDX-License-Identifier: MIT
#include "ListPorts.h"
#include "NoDisplay.h"
#include "Options.h"
#include "Process.h"
#include "Settings.h"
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
    case Options::Action::ListPorts:
        return print(pupitre::portListingText(pupitre::listPorts(), options));
    case Options::Action::BadUsage:
        std::fprintf(stderr, "pupitre: %s\n%s", options.error.c_str(),
                     pupitre::usageText().c_str());
        return 2;
    case Options::Action::BadSetting:
        std::fprintf(stderr, "pupitre: %s\n", options.error.c_str());
        return 2;
    case Options::Action::Run:
        break;
    }
    return -1;
}

void rememberThePort(const pupitre::Options& options)
{
    std::string error;
    if (pupitre::rememberPort(options.portValue, error))
        std::fprintf(stderr, "pupitre: %s\n",
                     QCoreApplication::translate("main", "without --port, Pupitre now drives "
                                                         "--port=%1 (set in %2)")
                         .arg(QString::fromLocal8Bit(options.portValue.c_str()),
                              QString::fromLocal8Bit(pupitre::userSettingsFile().c_str()))
                         .toLocal8Bit()
                         .constData());
    else
        std::fprintf(stderr, "pupitre: %s\n",
                     QCoreApplication::translate("main", "the port could not be remembered: %1")
                         .arg(QString::fromStdString(error))
                         .toLocal8Bit()
                         .constData());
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
    std::string noDisplay;
    {
        QCoreApplication core(qtArgc, qtArgv);
        pupitre::installTranslations(core);
        options = pupitre::parseOptions(argc, argv);
        pupitre::applyPortSetting(options);
        if (const int status = answerWithoutWindow(options); status >= 0)
            return status;
        noDisplay = pupitre::noDisplayAdvice();
    }

    // A virtual port whose reader has gone must fail its write with EPIPE and
    // be reported, not end the program silently.
    std::signal(SIGPIPE, SIG_IGN);

    auto displayGuard = std::make_unique<pupitre::NoDisplayGuard>(noDisplay);
    QApplication app(qtArgc, qtArgv);
    displayGuard.reset();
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
    if (options.remember) // the port has taken its first byte: it is the right one
        rememberThePort(options);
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
