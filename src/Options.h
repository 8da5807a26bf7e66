// SPDX-License-Identifier: MIT
#pragma once

#include "port/modFunciones.h"

#include <QCoreApplication>

#include <string>

namespace pupitre {

// The command line: pupitre [--port=PORT [--remember]] [--no-realtime] | --list-ports |
// --help | --version.
struct Options {
    // BadSetting: the port set in a settings file is no --port value.
    enum class Action { Run, ListPorts, Help, Version, BadUsage, BadSetting };
    Action action = Action::Run;
    PortChoice port;
    std::string portValue; // the --port value as given, or as the setting gives it
    std::string portFile;  // the settings file the port came from; empty for --port
    bool remember = false; // store the port as the user's once it has been driven
    std::string error;     // with BadUsage and BadSetting: what was wrong, in the user's language
    // False with --no-realtime: the step clock keeps the scheduling it started with.
    bool realTime = true;

    Q_DECLARE_TR_FUNCTIONS(Options)
};

// Takes the arguments as the bytes they are: a device path need not be UTF-8.
Options parseOptions(int argc, const char* const argv[]);

// Without --port, the port the settings name (see Settings.h), checked as a
// --port value would be; a run without either drives the port at 0x378.
void applyPortSetting(Options& options);

std::string helpText();
std::string usageText();
std::string versionText();

} // namespace pupitre
