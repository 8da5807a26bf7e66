// SPDX-License-Identifier: MIT
#include "CloseOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

namespace pupitre {

CloseOnSignal::CloseOnSignal(QWidget* window, int stopFd)
    : window_(window)
    , stopFd_(stopFd)
{
    if (stopFd_ < 0)
        return; // the signals kept their default: they still end the program
    notifier_ = new QSocketNotifier(stopFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignal::stop);
}

CloseOnSignal::~CloseOnSignal()
{
    delete notifier_; // before the descriptor it watches goes
}

void CloseOnSignal::stop()
{
    char drained[16];
    while (::read(stopFd_, drained, sizeof drained) > 0) {
    }
    // A message box runs an event loop of its own, inside the handler that
    // reported the error; rejecting it lets that handler end the program.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    window_->close();
}

} // namespace pupitre
