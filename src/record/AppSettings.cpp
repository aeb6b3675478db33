/*
 * Keeps Kadenzo's own settings in an INI file beside config.INI through QSettings. Each call opens
 * the file afresh, so nothing is held between calls.
 */
#include "record/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kadenzo {
namespace {

const QString kLogFolderKey = QStringLiteral("RunLog/Folder");

// Only the folder of configPath is used; its file name is ignored.
QDir folderOf(const std::string& configPath) {
    return QFileInfo(QString::fromStdString(configPath)).dir();
}

} // namespace

std::string settingsPath(const std::string& configPath) {
    return folderOf(configPath).filePath(QStringLiteral("kadenzo.ini")).toStdString();
}

std::string defaultLogFolder(const std::string& configPath) {
    return folderOf(configPath).filePath(QStringLiteral("logs")).toStdString();
}

std::string logFolder(const std::string& configPath) {
    const QSettings s(QString::fromStdString(settingsPath(configPath)), QSettings::IniFormat);
    const QString folder = s.value(kLogFolderKey).toString();
    // An unset or empty stored value falls back to logs beside config.INI.
    return folder.isEmpty() ? defaultLogFolder(configPath) : folder.toStdString();
}

bool setLogFolder(const std::string& configPath, const std::string& folder) {
    QSettings s(QString::fromStdString(settingsPath(configPath)), QSettings::IniFormat);
    s.setValue(kLogFolderKey, QString::fromStdString(folder));
    // sync writes at once, so status tells whether the file could be written.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace kadenzo
