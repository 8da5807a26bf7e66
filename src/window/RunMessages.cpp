// SPDX-License-Identifier: MIT
#include "RunMessages.h"

#include "port/PortError.h"

#include <QCoreApplication>
#include <QStringList>

#include <system_error>

namespace pupitre {
namespace {

// Turns an error that ends a run into one translated sentence. runMessage picks a helper by the
// error's cause, and the helper fills its sentence from the error's fields by way of shown and
// seconds. outputFailedMessage stands apart and needs just an error number. The struct holds no
// data: it lends these free functions a tr() with its own translation context.
struct RunMessages {
    Q_DECLARE_TR_FUNCTIONS(RunMessages)
};

QString shown(const std::string& text)
{
    // Counted in bytes: a text of 120 passes whole, while one of 121 keeps its first 120 and gains
    // three dots.
    constexpr std::size_t kLongest = 120;
    if (text.size() <= kLongest)
        return QString::fromStdString(text);
    return QString::fromStdString(text.substr(0, kLongest)) + QStringLiteral("...");
}

QString seconds(long milliseconds)
{
    // The default number format drops trailing zeros: 1500 gives "1.5" and 2000 gives "2".
    return QString::number(double(milliseconds) / 1000.0);
}

QString notAnswering(const PortError& error)
{
    // Advice about cable and power makes no sense for standard output, so the virtual port has its
    // own sentence.
    if (error.kind == PortKind::Virtual)
        return RunMessages::tr("The virtual port's reader has stopped reading: a line written to "
                               "standard output has not gone out within %1 s.")
            .arg(seconds(error.number));
    return RunMessages::tr("The board on %1 does not answer: a write to it has not returned "
                           "within %2 s. Check the board, its cable and its power, then start "
                           "Pupitre again.")
        .arg(shown(error.subject), seconds(error.number));
}

QString groupKeptOut(const PortError& error)
{
    // Here error.number holds permission bits, not milliseconds; printed in octal and padded to
    // four digits, 384 reads "0600".
    return RunMessages::tr("Permission denied on %1, although you are in the group %2: the "
                           "device belongs to %3 with mode %4, which keeps that group out. A "
                           "udev rule or a change made on this machine set it so; give the "
                           "device back to its group with read and write for it (mode 0660), "
                           "or ask the machine's administrator.")
        .arg(shown(error.subject), shown(error.name), shown(error.holder),
             QStringLiteral("%1").arg(error.number, 4, 8, QLatin1Char('0')));
}

QString heldExclusively(const PortError& error)
{
    QStringList devices;
    for (const std::string& device : error.present)
        devices << shown(device);
    return RunMessages::tr("The parallel port %1 is held exclusively by another program (the "
                           "kernel lists %2 on it): while that program keeps the port open, no "
                           "other may use it. Close that program and start Pupitre again.")
        .arg(shown(error.subject), devices.join(QStringLiteral(", ")));
}

} // namespace

QString runMessage(const PortError& error)
{
    // A cause without a case here keeps the error's own what() text, untranslated.
    switch (error.cause) {
    case PortCause::NotAnswering:
        return notAnswering(error);
    case PortCause::GroupHasNoAccess:
        return groupKeptOut(error);
    case PortCause::HeldExclusively:
        return heldExclusively(error);
    default:
        break;
    }
    return QString::fromUtf8(error.what());
}

QString outputFailedMessage(int error)
{
    return RunMessages::tr("Writing to standard output failed: %1.")
        .arg(QString::fromStdString(std::generic_category().message(error)));
}

} // namespace pupitre
