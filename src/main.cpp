// SPDX-License-Identifier: MIT
#include "ListPorts.h"
#include "NoDisplay.h"
#include "Options.h"
#include "Settings.h"
#include "port/modFunciones.h"
#include "window/CloseOnSignal.h"
#include "window/ErrorReport.h"
#include "window/Translations.h"
#include "window/frmPupitre.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Help, version and usage errors need no display: they are answered from a
// core application, which gives them the user's language, before any window
// system is reached.
int answerWithoutWindow(const pupitre::Options& options)
{
    using pupitre::Options;
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(pupitre::helpText().c_str(), stdout);
        return 0;
    case Options::Action::Version:
        std::fputs(pupitre::versionText().c_str(), stdout);
        return 0;
    case Options::Action::ListPorts:
        std::fputs(pupitre::portListingText(pupitre::listPorts(), options).c_str(), stdout);
        return 0;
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

    pupitre::modFunciones port(options.port);
    std::unique_ptr<pupitre::frmPupitre> made;
    try {
        made = std::make_unique<pupitre::frmPupitre>(port);
    } catch (const std::exception& error) { // the window's timer could not be made
        pupitre::reportError(nullptr, error.what());
        return 1;
    }
    pupitre::frmPupitre& window = *made;
    QObject::connect(&window, &pupitre::frmPupitre::failed, &app,
                     [] { QCoreApplication::exit(1); });
    // Before start-up: a signal that comes once the first byte is out must
    // still find the window to close.
    pupitre::CloseOnSignal closeOnSignal(&window);
    if (!window.load())
        return 1;
    if (options.remember) // the port has taken its first byte: it is the right one
        rememberThePort(options);
    window.show();
    return app.exec();
}
