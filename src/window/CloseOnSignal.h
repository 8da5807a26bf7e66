// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace pupitre {

// A request to stop (the descriptor of StopSignals becoming readable) closes
// the window as its close button would: the program ends, writes nothing more
// and lets go of the port, with status 0, or 1 after an error. A message box
// that waits for the user is dismissed first, so no dialog keeps the program
// alive against a signal.
class CloseOnSignal : public QObject {
    Q_OBJECT

public:
    CloseOnSignal(QWidget* window, int stopFd);
    ~CloseOnSignal() override;

private:
    void stop();

    QWidget* window_;
    int stopFd_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pupitre
