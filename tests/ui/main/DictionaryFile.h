#pragma once

// Dictionary files for the main window's tests and benchmark, made with the file engine.

#include <QList>
#include <QString>
#include <optional>

namespace testing {

inline const QString kDictionaryPassword = QStringLiteral("Kq7vTm2xLp9dWz4bNs");

// One row of table astro; a missing optional is a null field.
struct Entry {
    std::optional<QString> Key;
    std::optional<QString> Link;
    std::optional<QString> Names = QStringLiteral("astro");
};

// Creates path (which must not exist) holding table astro with Key, Link and Names and the rows.
// Returns "" on success, else why not.
QString makeDictionaryFile(const QString& path, const QList<Entry>& rows,
                           const QString& password = kDictionaryPassword);
// The same as a Jet 3 file, whose text is Windows-1252: it cannot hold every key.
QString makeJet3DictionaryFile(const QString& path, const QList<Entry>& rows);

// Entries whose Link is derived from the key: "https://dict.test/<key>".
QList<Entry> entriesFor(const QStringList& keys);

} // namespace testing
