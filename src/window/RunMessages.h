// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace pupitre {

class PortError;

// The sentence the user reads for a port error that ends a run: a board that
// does not answer, a device its group may not use, a port held exclusively.
// Any other error is given in its technical words.
QString runMessage(const PortError& error);

// Help or version text that could not be written to standard output.
QString outputFailedMessage(int error);

} // namespace pupitre
