#pragma once

// The dictionary store: a fresh connection and recordset per command, nothing cached. Failures are
// values: the engine's Result, whose error names the file and what is wrong.

#include "jet/Result.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dictionary {

// One row of table astro. A missing optional is a null field, distinct from the empty text.
struct DictionaryRecord {
    std::optional<QString> Key;
    std::optional<QString> Link;
    std::optional<QString> Names;
};

// The dictionary file's path: the configured DictionaryPath, or the user's own copy of it once an
// update has made one because the configured file cannot be written (DictionaryLocation.h).
QString DictionaryPath();

class Recordset;

// How a connection may use its file. A read-only connection refuses AddNew.
enum class Access { ReadOnly, ReadWrite };

// An open connection to one database file, made with the configured database password.
// Recordsets keep the file open: it closes when the connection and its recordsets are gone.
class Connection {
public:
    virtual ~Connection() = default;
    virtual QString path() const = 0;
    virtual Access access() const = 0;
    // Makes the writes of this connection durable. Also done when the connection is released;
    // call it to learn whether it worked. After a failed commit the writes are dropped.
    virtual jet::Result<void> commit() = 0;
    // Drops the writes not yet committed; later appends and commits through it fail.
    virtual void rollback() = 0;
    // The whole of a table of this connection's file (OpenRecordset runs the query through it).
    virtual jet::Result<std::unique_ptr<Recordset>> recordset(const QString& table) = 0;
};

// A cursor over the whole result of "select * from <table>", in storage order. The record count
// is exact from the start and includes rows appended through this recordset.
class Recordset {
public:
    virtual ~Recordset() = default;
    virtual qint64 RecordCount() const = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual bool EOF_() const = 0;
    // Whether the table has a field of that name (compared case-insensitively).
    virtual bool hasField(const QString& name) const = 0;
    // The current row's field, read by name; std::nullopt for a null field, a missing field, or
    // no current row. A field the engine cannot read is not null: it ends the walk as a damaged
    // page does (EOF_() turns true) and error() says why.
    virtual std::optional<QString> Field(const QString& name) const = 0;
    // Appends a row with these fields and saves it at once. The other fields of the table are null.
    // Afterwards the new row is the current one, and MoveNext from it reaches the end; a walk from
    // MoveFirst meets it in storage order.
    virtual jet::Result<void> AddNew(const DictionaryRecord& record) = 0;

    // The table's field names in their stored order.
    virtual QStringList fieldNames() const = 0;
    // The positions in fieldNames() of the fields the engine cannot read (a type it does not know),
    // and a field's type as messages name it ("text", "type 0x46").
    virtual QList<int> unreadableFields() const = 0;
    virtual QString fieldType(int index) const = 0;
    // The position in fieldNames() of the field of that name (compared case-insensitively), or -1.
    virtual int fieldIndex(const QString& name) const = 0;
    // The current row's field by its position in fieldNames().
    virtual std::optional<QString> Field(int index) const = 0;
    // The same field's text form in UTF-8, without passing through a QString, for scans that write
    // the text out again; std::nullopt for a null field. Valid until the next call on this recordset.
    virtual std::optional<std::string_view> FieldUtf8(int index) const = 0;
    // The first read failure met so far (a damaged file), or the empty text.
    virtual QString error() const = 0;
};

// Opens path with the configured password. A file protected with another password cannot be
// opened, like a missing one.
jet::Result<std::unique_ptr<Connection>> OpenConnection(const QString& path,
                                                        Access access = Access::ReadOnly);

// The table named by a query of the accepted form, or the empty text for any other query.
QString QueryTable(const QString& query);

// Runs query on connection. The store accepts "select * from <table>" in any letter case and
// refuses any other text.
jet::Result<std::unique_ptr<Recordset>> OpenRecordset(Connection& connection, const QString& query);

} // namespace dictionary
