#include "dictionary/DictionaryLocation.h"

#include "config/Configuration.h"
#include "dictionary/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace dictionary {

QString UserDictionaryPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/ZorvikFreeAstrologyDictionary/astrology.dll");
}

bool CanReplace(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // The commit renames a working copy over the file, so the folder must be writable too.
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

QString ResolveDictionaryPath(const QString& configured, const QString& userCopy, bool configuredReplaceable,
                              bool userCopyExists)
{
    if (!configuredReplaceable && userCopyExists)
        return userCopy;
    return configured;
}

QString DictionaryPath()
{
    const QString configured = QString::fromStdString(config::current().DictionaryPath);
    const QString userCopy = UserDictionaryPath();
    const bool userCopyExists = QFileInfo::exists(userCopy);
    // Only look at permissions when there is a copy to choose.
    return ResolveDictionaryPath(configured, userCopy, !userCopyExists || CanReplace(configured),
                                 userCopyExists);
}

namespace {

jet::Error locationError(const QString& text)
{
    return jet::Error{text.toStdString()};
}

} // namespace

jet::Result<QString> WritableDictionaryPath()
{
    const QString current = DictionaryPath();
    if (CanReplace(current) || !QFileInfo::exists(current))
        return current;
    const QString userCopy = UserDictionaryPath();
    if (!QDir().mkpath(QFileInfo(userCopy).absolutePath()))
        return locationError(
            QStringLiteral("%1: cannot make the folder for the user's dictionary").arg(userCopy));
    // Copy beside the target and rename, so a half-made copy is never taken for the dictionary.
    const QString partial = userCopy + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!QFile::copy(current, partial))
        return locationError(QStringLiteral("%1: cannot copy the dictionary to %2").arg(current, userCopy));
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(userCopy).constData()) != 0) {
        QFile::remove(partial);
        return locationError(QStringLiteral("%1: cannot put the user's dictionary in place").arg(userCopy));
    }
    return userCopy;
}

jet::Result<MergeOutcome> MergeIntoUserDictionary(const QString& updatePath)
{
    const QString current = DictionaryPath();
    if (CanReplace(current) || !QFileInfo::exists(current))
        return MergeUpdate(updatePath, current);
    jet::Result<MergeOutcome> preview = MergeUpdate(updatePath, current, /*dryRun=*/true);
    if (!preview || preview->added == 0)
        return preview; // nothing would be written, so nothing needs a copy
    const jet::Result<QString> target = WritableDictionaryPath();
    if (!target)
        return target.error();
    return MergeUpdate(updatePath, target.value());
}

} // namespace dictionary
