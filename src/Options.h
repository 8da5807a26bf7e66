// SPDX-License-Identifier: MIT
#pragma once

#include "port/modFunciones.h"

#include <QCoreApplication>

#include <string>

namespace pupitre {

// The command line: pupitre [--port=PORT] [--no-realtime] | --help | --version.
struct Options {
    enum class Action { Run, Help, Version, BadUsage };
    Action action = Action::Run;
    PortChoice port;
    std::string error; // with BadUsage: what was wrong, in the user's language
    // False with --no-realtime: the step clock keeps the scheduling it started with.
    bool realTime = true;

    Q_DECLARE_TR_FUNCTIONS(Options)
};

// Takes the arguments as the bytes they are: a device path need not be UTF-8.
Options parseOptions(int argc, const char* const argv[]);

std::string helpText();
std::string usageText();
std::string versionText();

} // namespace pupitre
