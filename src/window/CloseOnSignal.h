// SPDX-License-Identifier: MIT
#pragma once

#include "port/UniqueFd.h"

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace pupitre {

// SIGTERM, SIGINT and SIGHUP close the window as its close button would: the
// program ends with status 0, writes nothing more and lets go of the port,
// instead of dying wherever the signal found it. The handler only writes a byte
// to a pipe; the event loop does the rest.
class CloseOnSignal : public QObject {
    Q_OBJECT

public:
    explicit CloseOnSignal(QWidget* window);
    ~CloseOnSignal() override;

private:
    QWidget* window_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pupitre
