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

} // namespace dictionary
