// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

namespace pupitre {

class PortError;
class TimerError;

// Every sentence the user reads about a failure, in the user's language:
// the port layer and the step clock say what went wrong, these say it in words
// with the remedy. A new kind of port adds its cases here and nothing else.
QString portMessage(const PortError& error);
QString timerMessage(const TimerError& error);

// Whatever a handler caught: a port's error, the step clock's, or a fault of
// the panel's own arithmetic or tables (which would be a bug).
QString errorMessage(const std::exception& error);
// Something was thrown that is no exception at all.
QString unknownErrorMessage();
// Help or version text that could not be written to standard output.
QString outputFailedMessage(int error);

} // namespace pupitre
