#include "dictionary/DictionaryLocation.h"

#include "config/Configuration.h"
#include "dictionary/Store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace dictionary {
namespace {

// What tells one installed dictionary from another. The size and time spare reading the file at
// every start; the digest settles it when a reinstall gives the same file a new time.
struct InstalledStamp {
    QString path;
    qint64 size = -1;
    qint64 modified = -1; // nanoseconds since the epoch
    QByteArray sha256;    // in hex

    bool sameFileAs(const InstalledStamp& other) const
    {
        return size >= 0 && path == other.path && size == other.size && modified == other.modified;
    }
};

InstalledStamp statOf(const QString& path)
{
    InstalledStamp stamp;
    stamp.path = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.size = st.st_size;
        stamp.modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

InstalledStamp readStamp(const QString& stampPath)
{
    InstalledStamp stamp;
    QFile file(stampPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return stamp;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "path")
            stamp.path = QString::fromUtf8(value);
        else if (key == "size")
            stamp.size = value.toLongLong();
        else if (key == "modified")
            stamp.modified = value.toLongLong();
        else if (key == "sha256")
            stamp.sha256 = value;
    }
    return stamp;
}

bool writeStamp(const QString& stampPath, const InstalledStamp& stamp)
{
    QSaveFile file(stampPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write("path=" + stamp.path.toUtf8() + "\n");
    file.write("size=" + QByteArray::number(stamp.size) + "\n");
    file.write("modified=" + QByteArray::number(stamp.modified) + "\n");
    file.write("sha256=" + stamp.sha256 + "\n");
    return file.commit();
}

// Remembers that the user's copy holds every row of installed.
bool rememberInstalled(const QString& installed, const QString& stampPath)
{
    InstalledStamp stamp = statOf(installed);
    stamp.sha256 = digestOf(installed);
    return !stamp.sha256.isEmpty() && writeStamp(stampPath, stamp);
}

} // namespace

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
    // The copy holds every row of the installed dictionary; only a later one has rows to take.
    rememberInstalled(current, InstalledStampPath());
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

QString InstalledStampPath()
{
    return QFileInfo(UserDictionaryPath()).absolutePath() + QStringLiteral("/installed-dictionary");
}

jet::Result<UpgradeOutcome> TakeInstalledRows(const QString& installed, const QString& userCopy,
                                              const QString& stampPath)
{
    if (!QFileInfo::exists(userCopy) || !QFileInfo::exists(installed))
        return UpgradeOutcome{};
    InstalledStamp now = statOf(installed);
    const InstalledStamp taken = readStamp(stampPath);
    if (taken.sameFileAs(now))
        return UpgradeOutcome{};
    now.sha256 = digestOf(installed);
    if (now.sha256.isEmpty())
        return locationError(installed + QStringLiteral(": cannot be read"));
    if (taken.path == now.path && taken.sha256 == now.sha256) {
        writeStamp(stampPath, now); // the same dictionary with a new time
        return UpgradeOutcome{};
    }

    using Kind = MergeOutcome::Kind;
    const jet::Result<MergeOutcome> preview = MergeUpdate(installed, userCopy, /*dryRun=*/true);
    if (!preview)
        return preview.error();
    if (preview->kind == Kind::NothingToUpdate)
        return locationError(preview->reason.isEmpty() ? installed + QStringLiteral(": nothing to take")
                                                       : preview->reason);
    if (preview->kind == Kind::WrongFile)
        return locationError(installed + QStringLiteral(": a row's Names is not astro; nothing was taken"));
    UpgradeOutcome outcome{true, 0};
    if (preview->added > 0) {
        const jet::Result<MergeOutcome> merged = MergeWholeUpdate(installed, userCopy);
        if (!merged)
            return merged.error();
        if (merged->kind != Kind::Merged)
            return locationError(installed +
                                 QStringLiteral(": changed while its rows were taken; nothing was taken"));
        if (merged->failed > 0)
            return locationError(merged->failure + QStringLiteral("; nothing was taken"));
        outcome.added = merged->added;
    }
    // Should this fail, the next start finds nothing new in a dry run and remembers then.
    writeStamp(stampPath, now);
    return outcome;
}

jet::Result<UpgradeOutcome> UpgradeUserDictionary()
{
    const QString userCopy = UserDictionaryPath();
    if (!QFileInfo::exists(userCopy) || DictionaryPath() != userCopy)
        return UpgradeOutcome{};
    return TakeInstalledRows(QString::fromStdString(config::current().DictionaryPath), userCopy,
                             InstalledStampPath());
}

} // namespace dictionary
