#pragma once

#include "jet/Result.h"

#include <QString>

namespace dictionary {

struct MergeOutcome {
    enum class Kind {
        NothingToUpdate, // the update file has no rows or cannot be read as a dictionary
        WrongFile,       // a row's Names is not "astro"; rows added before it stay
        Merged,
    };
    Kind kind = Kind::NothingToUpdate;
    qint64 added = 0;   // rows added to the dictionary (before the stop, for WrongFile)
    qint64 skipped = 0; // update rows whose Link was already present
    qint64 failed = 0;  // update rows the dictionary refused (a value its field cannot hold)
    QString failure;    // why the first of those was refused
    QString reason;     // for NothingToUpdate: why the update file has nothing (cannot be opened, no rows)
    // For NothingToUpdate: the update file cannot be opened as a dictionary or is damaged (and is
    // not merely empty).
    bool unreadable = false;
};

// The messages the window shows for each outcome.
inline const QString kNothingToUpdateMessage = QStringLiteral("There is nothing to Update");
inline const QString kWrongFileMessage = QStringLiteral("This is the wrong file! Lookup online help");
inline const QString kUpdatedMessage =
    QStringLiteral("Astrology Dictionary Successfully Updated\rPlease restart dictionary ");

// Merges the rows of the update file into the dictionary at dictionaryPath: every update row whose
// Link is not yet present is appended with Names "astro". dryRun reports without writing.
// Rows added before a wrong-file stop are committed. A row the dictionary refuses is skipped and
// counted in failed. An update file that cannot be read to its end has nothing to update; a
// dictionary that cannot be opened, read or committed is the error, which a caller reports instead
// of a success. Both keep nothing.
jet::Result<MergeOutcome> MergeUpdate(const QString& updatePath, const QString& dictionaryPath,
                                      bool dryRun = false);

// As MergeUpdate, but all or nothing: the rows are committed only when the update is read to its
// end without a wrong-file stop and the dictionary takes every new row. Otherwise the dictionary
// stays as it was and added is 0 (kind and failed still say why).
jet::Result<MergeOutcome> MergeWholeUpdate(const QString& updatePath, const QString& dictionaryPath);

} // namespace dictionary
