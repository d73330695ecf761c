#pragma once

// Where the dictionary lives for this user. An installed dictionary is usually read-only: the
// first update copies it into the user's data folder, and from then on that copy is the user's
// dictionary.

#include "dictionary/Merge.h"

#include <QString>

namespace dictionary {

// The user's own copy: astrology.dll in the user's data folder for this program.
QString UserDictionaryPath();

// Whether this process may replace the file (the file and its folder are writable).
bool CanReplace(const QString& path);

// The dictionary to read: the configured one, unless it cannot be replaced and the user's copy
// exists.
QString ResolveDictionaryPath(const QString& configured, const QString& userCopy, bool configuredReplaceable,
                              bool userCopyExists);

// The dictionary an update writes into: DictionaryPath() when it can be replaced; otherwise the
// user's copy, made from the configured dictionary first if there is none yet. The error says why
// no copy can be made.
jet::Result<QString> WritableDictionaryPath();

// The update command's merge: into DictionaryPath() when it can be replaced; otherwise the update
// is first merged without writing, and only when it would add rows is the user's copy made and
// merged into. A file with nothing to add leaves no copy behind. A copy that cannot be made is
// the error.
jet::Result<MergeOutcome> MergeIntoUserDictionary(const QString& updatePath);

// Which installed dictionary the user's copy last took rows from: a file beside the copy.
QString InstalledStampPath();

// What a start did to bring the installed dictionary's new rows into the user's copy.
struct UpgradeOutcome {
    bool merged = false; // the installed dictionary was new to the copy, and its new rows were added
    qint64 added = 0;
};

// Merges the rows of the installed dictionary whose Link the user's copy lacks into the copy,
// when the installed file is not the one stampPath names: a dry run first, then all the rows or
// none. On success stampPath is made to name the installed file. The error (the installed file
// cannot be read, a row that is no dictionary row, the copy cannot be written) means nothing was
// written and the next start tries again.
jet::Result<UpgradeOutcome> TakeInstalledRows(const QString& installed, const QString& userCopy,
                                              const QString& stampPath);

// TakeInstalledRows for the configured dictionary, when the user's copy is the dictionary read.
// Called once at the start of the window and of the tool.
jet::Result<UpgradeOutcome> UpgradeUserDictionary();

} // namespace dictionary
