// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace pupitre {

// Reports an error that ends the program: the same text on standard error and
// in a critical message box, which waits for the user. On a platform with no
// screen to show a box on (offscreen, minimal) standard error alone carries it.
void reportError(QWidget* parent, const char* message);

} // namespace pupitre
