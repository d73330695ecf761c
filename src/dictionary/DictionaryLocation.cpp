#include "dictionary/DictionaryLocation.h"

#include "config/Configuration.h"
#include "dictionary/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace dictionary {

QString UserDictionaryPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/ZorvikFreeAstrologyDictionary/astrology.dll");
}

bool CanReplace(const QString& path)
{
    // A write through a symbolic link replaces the file it names, in that file's folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString target = canonical.isEmpty() ? path : canonical;
    const QByteArray file = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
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

// The process's umask, read without setting it (umask() would change it for every thread).
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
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
    // rw-r--r-- as the umask leaves it, as for any new file; the user may always update it.
    ::chmod(QFile::encodeName(partial).constData(), (0644 & ~CurrentUmask()) | 0600);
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
