/*
 * Opens one connection and one recordset over the whole table, then answers key questions by
 * walking its rows. A failed open still returns a table, holding the error text and no recordset,
 * so the scans find no rows instead of failing. Both scans begin with hasRows(), which rewinds the
 * shared cursor; they can therefore follow one another on one table, but must not be interleaved.
 */
#include "dictionary/DictionaryTable.h"

#include "jet/VectorState.h"

namespace dictionary {

const QString DictionaryTable::kQuery = QStringLiteral("Select * from astro");

DictionaryTable DictionaryTable::open(Access access)
{
    return open(DictionaryPath(), access);
}

DictionaryTable DictionaryTable::open(const QString& path, Access access)
{
    DictionaryTable table;
    jet::Result<std::unique_ptr<Connection>> connection = OpenConnection(path, access);
    if (!connection) {
        table.m_error = QString::fromStdString(connection.error().message);
        return table;
    }
    table.m_connection = std::move(connection).value();
    jet::Result<std::unique_ptr<Recordset>> rows = OpenRecordset(*table.m_connection, kQuery);
    if (!rows) {
        table.m_error = QString::fromStdString(rows.error().message);
        return table;
    }
    table.m_recordset = std::move(rows).value();
    return table;
}

QString DictionaryTable::error() const
{
    // m_error is set only when opening failed, and then there is no recordset; once open, the
    // recordset itself reports read failures.
    if (!m_error.isEmpty() || !m_recordset)
        return m_error;
    return m_recordset->error();
}

bool DictionaryTable::hasRows()
{
    if (!m_recordset)
        return false;
    m_recordset->MoveFirst();
    return !m_recordset->EOF_();
}

void DictionaryTable::collectKeys(KeyTest test, const QString& term, KeyList& out)
{
    // Walking to the end reads each row once; counting the rows first would read them twice.
    if (!hasRows())
        return;
    const int key = m_recordset->fieldIndex(QStringLiteral("Key"));
    if (key < 0)
        return;
    KeyMatcher matcher(test, term);
    jet::settleVectorState();
    for (; !m_recordset->EOF_(); m_recordset->MoveNext()) {
        const std::optional<std::string_view> text = m_recordset->FieldUtf8(key);
        if (text && matcher.matches(*text))
            out.append(*text);
    }
}

FirstMatch DictionaryTable::firstMatch(const QString& term)
{
    FirstMatch match;
    if (!hasRows())
        return match;
    const int key = m_recordset->fieldIndex(QStringLiteral("Key"));
    const int link = m_recordset->fieldIndex(QStringLiteral("Link"));
    if (key < 0)
        return match;
    KeyMatcher matcher(KeyTest::Equal, term);
    jet::settleVectorState();
    for (; !m_recordset->EOF_(); m_recordset->MoveNext()) {
        const std::optional<std::string_view> text = m_recordset->FieldUtf8(key);
        // A null Key is skipped before the matcher sees it, so even an empty term cannot match it.
        if (!text || !matcher.matches(*text))
            continue;
        match.found = true;
        match.link = m_recordset->Field(link);
        // Stops with the cursor still on the matching row; a later duplicate of the key is not
        // looked at.
        break;
    }
    return match;
}

} // namespace dictionary
