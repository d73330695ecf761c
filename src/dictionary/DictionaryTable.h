#pragma once

// Table astro as every command sees it: its own connection and recordset over
// "Select * from astro", and the one scan that lists, searches and looks up its keys.

#include "dictionary/KeyList.h"
#include "dictionary/Matching.h"
#include "dictionary/Store.h"

#include <memory>
#include <optional>

namespace dictionary {

// What Display's walk finds: the first row whose Key lower-cased equals the term.
struct FirstMatch {
    bool found = false;
    std::optional<QString> link; // that row's Link; std::nullopt when it is null
};

class DictionaryTable {
public:
    static const QString kQuery;

    // The dictionary at DictionaryPath(), or at path. A file that cannot be opened or queried
    // leaves the table failed, with no rows and the reason in error().
    static DictionaryTable open(Access access = Access::ReadOnly);
    static DictionaryTable open(const QString& path, Access access = Access::ReadOnly);

    DictionaryTable(DictionaryTable&&) = default;
    DictionaryTable& operator=(DictionaryTable&&) = default;

    bool failed() const { return !m_recordset; }
    // Why the table could not be opened, or the first read failure of its rows; empty otherwise.
    QString error() const;
    // Whether the query returned at least one row.
    bool hasRows();

    // The scan: appends to out the Key of each row that passes test against term (lower-cased),
    // in row order. A null Key passes no test. The Key column is found once and each key compared
    // as the engine decodes it, so the scan allocates nothing per row beyond out's own growth.
    void collectKeys(KeyTest test, const QString& term, KeyList& out);
    // Display's walk: the first row, in row order, whose Key lower-cased equals term (lower-cased).
    FirstMatch firstMatch(const QString& term);

    // For the merge, which appends through the recordset and commits through the connection.
    Connection* connection() const { return m_connection.get(); }
    Recordset* recordset() const { return m_recordset.get(); }

private:
    DictionaryTable() = default;

    QString m_error;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Recordset> m_recordset; // declared last: released first
};

} // namespace dictionary
