// SPDX-License-Identifier: MIT
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace pupitre {
namespace {

struct Settings {
    Q_DECLARE_TR_FUNCTIONS(Settings)
};

constexpr char kFile[] = "/pupitre/pupitre.conf";
constexpr char kPortKey[] = "port";

QString shownFile(const std::string& file)
{
    return QString::fromLocal8Bit(file.c_str());
}

// A value written by hand is taken as it stands: Qt's INI reading makes a
// list of one with commas (gpio:chip:17,27,22) and keeps bytes that are not
// UTF-8 as a byte array.
std::string asPortValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toStdString();
}

} // namespace

std::string userSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           kFile;
}

std::vector<std::string> settingsFiles()
{
    std::vector<std::string> files{userSettingsFile()};
    // Read here rather than left to QSettings, whose system folder follows
    // XDG_CONFIG_DIRS only from some Qt versions on.
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            files.push_back(QDir::cleanPath(dir).toStdString() + kFile);
    return files;
}

std::optional<PortSetting> configuredPort(std::string& error)
{
    for (const std::string& file : settingsFiles()) {
        const QString path = QString::fromStdString(file);
        if (!QFileInfo::exists(path))
            continue;
        // QSettings says nothing of a file it could not open: look first.
        if (std::ifstream probe(file); !probe) {
            error = Settings::tr("cannot read %1: %2")
                        .arg(shownFile(file), QString::fromLocal8Bit(std::strerror(errno)))
                        .toStdString();
            return std::nullopt;
        }
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() == QSettings::FormatError) {
            error = Settings::tr("%1 is not a settings file (INI lines such as port=VALUE)")
                        .arg(shownFile(file))
                        .toStdString();
            return std::nullopt;
        }
        if (settings.contains(QLatin1String(kPortKey)))
            return PortSetting{file, asPortValue(settings.value(QLatin1String(kPortKey)))};
    }
    return std::nullopt;
}

bool rememberPort(const std::string& value, std::string& error)
{
    const std::string file = userSettingsFile();
    const QString path = QString::fromStdString(file);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = Settings::tr("cannot make the folder of %1").arg(shownFile(file)).toStdString();
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (text.toUtf8().toStdString() == value)
        settings.setValue(QLatin1String(kPortKey), text);
    else // a device path that is not UTF-8 keeps its bytes
        settings.setValue(QLatin1String(kPortKey), QByteArray::fromStdString(value));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = Settings::tr("cannot write %1").arg(shownFile(file)).toStdString();
        return false;
    }
    return true;
}

} // namespace pupitre
