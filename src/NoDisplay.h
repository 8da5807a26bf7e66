// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <string>

namespace pupitre {

// Qt ends a program whose window system it cannot reach (no display over ssh,
// a Lite system, a Wayland socket that is gone) with an abort and a core
// dump. While a NoDisplayGuard lives, that end is replaced by a message that
// says what is wrong and how to run, on standard error, and status 1; Qt's own
// warnings about it are folded into that message.
class NoDisplayGuard {
public:
    // `advice` is the sentence the user reads, in the user's language; made
    // while the translations are still at hand (see noDisplayAdvice()).
    explicit NoDisplayGuard(std::string advice);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler previous_;
};

// "No display to show the window on (%1): ..." with %1 left for Qt's reason.
std::string noDisplayAdvice();

} // namespace pupitre
