// SPDX-License-Identifier: MIT
#pragma once

class QCoreApplication;

namespace pupitre {

// Puts the program's texts, and Qt's own (the message box's buttons), into the
// language of the user's locale when a translation exists; English otherwise.
// The translators live as long as `app`.
void installTranslations(QCoreApplication& app);

} // namespace pupitre
