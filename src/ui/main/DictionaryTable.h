#pragma once

#include "dictionary/Store.h"

#include <functional>
#include <memory>
#include <optional>

namespace mainwindow {

// One command's view of the dictionary: its own connection and recordset over
// "Select * from astro", released when it goes out of scope. A file that cannot be opened or
// queried leaves it failed, with no rows.
class DictionaryTable {
public:
    static DictionaryTable open();

    bool failed() const { return !m_recordset; }
    // Why the table could not be opened, or the first read failure met so far; else the empty text.
    QString error() const;
    // Whether the query returned at least one row.
    bool hasRows();
    // The position of a field among the table's fields, or -1 when the table has none of that name.
    int column(const QString& name) const;
    // The current row's field as text; std::nullopt for a null or missing field.
    std::optional<QString> field(int column) const;
    // The same field read into text, whose storage serves again for the next row while nothing else
    // holds it; false (text unspecified) for a null or missing field. For scans that keep few rows.
    bool readField(int column, QString& text) const;

    // Calls visit on each row from the first, in query order, until it returns false.
    void forEachRow(const std::function<bool()>& visit);

private:
    QString m_error; // from opening
    std::unique_ptr<dictionary::Connection> m_connection;
    std::unique_ptr<dictionary::Recordset> m_recordset; // declared last: released first
};

} // namespace mainwindow
