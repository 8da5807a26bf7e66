// SPDX-License-Identifier: MIT
#include "RunMessages.h"

#include "port/PortError.h"

#include <QCoreApplication>

#include <system_error>

namespace pupitre {
namespace {

struct RunMessages {
    Q_DECLARE_TR_FUNCTIONS(RunMessages)
};

QString shown(const std::string& text)
{
    constexpr std::size_t kLongest = 120;
    if (text.size() <= kLongest)
        return QString::fromStdString(text);
    return QString::fromStdString(text.substr(0, kLongest)) + QStringLiteral("...");
}

QString seconds(long milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0);
}

QString notAnswering(const PortError& error)
{
    if (error.kind == PortKind::Virtual)
        return RunMessages::tr("The virtual port's reader has stopped reading: a line written to "
                               "standard output has not gone out within %1 s.")
            .arg(seconds(error.number));
    return RunMessages::tr("The board on %1 does not answer: a write to it has not returned "
                           "within %2 s. Check the board, its cable and its power, then start "
                           "Pupitre again.")
        .arg(shown(error.subject), seconds(error.number));
}

} // namespace

QString runMessage(const PortError& error)
{
    switch (error.cause) {
    case PortCause::NotAnswering:
        return notAnswering(error);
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
