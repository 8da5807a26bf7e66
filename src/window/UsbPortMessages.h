// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace pupitre {

class PortError;

// True for the kinds of port whose sentences are made here.
bool isUsbPortError(const PortError& error);

// The sentence the user reads for an error of a USB relay module or an FTDI
// chip: what happened, to which board, and what to do.
QString usbPortMessage(const PortError& error);

} // namespace pupitre
