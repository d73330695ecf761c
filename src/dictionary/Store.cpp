#include "dictionary/Store.h"

#include "config/Configuration.h"
#include "jet/Database.h"

#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace dictionary {
namespace {

QString fromEngine(const jet::Error& error)
{
    return QString::fromStdString(error.message);
}

jet::Error storeError(const QString& text)
{
    return jet::Error{text.toStdString()};
}

// The UTF-8 form of text, into out. ASCII, the common case, is copied without Qt's intermediate
// QByteArray; anything else goes through Qt's conversion, as before.
void toUtf8(const QString& text, std::string& out)
{
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    out.resize(static_cast<std::size_t>(size));
    char* o = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x80) {
            out = text.toStdString();
            return;
        }
        o[i] = static_cast<char>(c);
    }
}

// What a connection and its recordsets share: the open file. The last one to let go closes it,
// committing what was appended unless the writes were rolled back.
struct Session {
    std::unique_ptr<jet::Database> database;
    QString path;
    Access access = Access::ReadOnly;
    bool dirty = false;
    bool discarded = false;

    Session(std::unique_ptr<jet::Database> db, QString p, Access a)
        : database(std::move(db)), path(std::move(p)), access(a)
    {
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    jet::Result<void> commit()
    {
        if (discarded)
            return storeError(path + QStringLiteral(": the writes of this connection were rolled back"));
        if (!dirty)
            return {};
        const jet::Result<void> result = database->commit();
        if (!result) {
            // The caller learns that nothing was kept; a later try on release must not prove it wrong.
            discarded = true;
            return result;
        }
        dirty = false;
        return {};
    }

    ~Session()
    {
        if (dirty && !discarded) {
            if (const jet::Result<void> committed = commit(); !committed)
                qWarning("%s", committed.error().message.c_str());
        }
    }
};

class StoreConnection final : public Connection {
public:
    explicit StoreConnection(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    QString path() const override { return m_session->path; }
    Access access() const override { return m_session->access; }
    jet::Result<void> commit() override { return m_session->commit(); }
    void rollback() override { m_session->discarded = true; }
    jet::Result<std::unique_ptr<Recordset>> recordset(const QString& table) override;

private:
    std::shared_ptr<Session> m_session;
};

// The fields of a DictionaryRecord, in the order AddNew reads them.
constexpr std::size_t kRecordFields = 3;
constexpr const char* kRecordFieldNames[kRecordFields] = {"Names", "Key", "Link"};

class StoreRecordset final : public Recordset {
public:
    StoreRecordset(std::shared_ptr<Session> session, jet::Table* table)
        : m_session(std::move(session)), m_table(table)
    {
        for (const jet::Column& column : m_table->columns())
            m_fieldNames.append(QString::fromStdString(column.name));
        // The fields AddNew writes, found once rather than by name for every row.
        for (std::size_t k = 0; k < kRecordFields; ++k)
            m_recordColumns[k] = columnOf(QString::fromLatin1(kRecordFieldNames[k]));
        MoveFirst();
    }

    qint64 RecordCount() const override
    {
        if (!m_count)
            m_count = countRows();
        return *m_count;
    }

    void MoveFirst() override
    {
        m_onAppendedRow = false;
        m_cursor = m_table->rows();
        advance();
    }

    void MoveNext() override
    {
        if (m_onAppendedRow) {
            // A row just appended is met again by a walk from the first row, where the file keeps it.
            m_onAppendedRow = false;
            m_onRow = false;
            return;
        }
        if (m_onRow)
            advance();
    }

    bool EOF_() const override { return !m_onRow; }

    bool hasField(const QString& name) const override { return columnOf(name) >= 0; }

    std::optional<QString> Field(const QString& name) const override { return Field(columnOf(name)); }

    std::optional<QString> Field(int index) const override
    {
        const std::optional<std::string_view> text = FieldUtf8(index);
        if (!text)
            return std::nullopt;
        return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    }

    std::optional<std::string_view> FieldUtf8(int index) const override
    {
        if (!m_onRow || index < 0 || index >= m_fieldNames.size())
            return std::nullopt;
        if (m_onAppendedRow) {
            const auto& value = m_appendedRow[static_cast<std::size_t>(index)];
            if (!value)
                return std::nullopt;
            return std::string_view(*value);
        }
        // One buffer, reused for every field, takes the text as the engine decodes it.
        m_lastText.clear();
        const jet::Result<bool> present = m_cursor->appendText(static_cast<std::size_t>(index), m_lastText);
        if (!present) {
            // A field that cannot be read is no null: like a damaged page, it ends the walk.
            noteError(fromEngine(present.error()));
            m_onRow = false;
            return std::nullopt;
        }
        if (!present.value())
            return std::nullopt;
        return std::string_view(m_lastText);
    }

    jet::Result<void> AddNew(const DictionaryRecord& record) override
    {
        if (m_session->access != Access::ReadWrite)
            return storeError(m_session->path + QStringLiteral(": the file was opened for reading only"));
        if (m_session->discarded)
            return storeError(m_session->path +
                              QStringLiteral(": the writes of this connection were rolled back"));
        // The new row is built in a buffer of its own: the current row stays as it is if the
        // append fails. The buffers trade places on success, so their strings keep their room.
        const std::optional<QString>* const values[kRecordFields] = {&record.Names, &record.Key,
                                                                     &record.Link};
        for (std::size_t k = 0; k < kRecordFields; ++k) {
            if (values[k]->has_value() && m_recordColumns[k] < 0)
                return storeError(m_session->path + QStringLiteral(": table %1 has no field %2")
                                                        .arg(QString::fromStdString(m_table->name()),
                                                             QString::fromLatin1(kRecordFieldNames[k])));
        }
        std::vector<std::optional<std::string>>& row = m_newRow;
        row.resize(static_cast<std::size_t>(m_fieldNames.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::optional<QString>* value = nullptr;
            for (std::size_t k = 0; k < kRecordFields; ++k)
                if (m_recordColumns[k] == static_cast<int>(c) && values[k]->has_value())
                    value = values[k];
            if (!value) {
                row[c].reset();
                continue;
            }
            if (!row[c])
                row[c].emplace();
            toUtf8(**value, *row[c]);
        }
        const jet::Result<void> result = m_table->append(row);
        if (!result)
            return result;
        m_session->dirty = true;
        // A count not taken yet is taken when asked for, and then meets the new row in the file.
        if (m_count)
            *m_count += 1;
        m_cursor.reset();
        m_appendedRow.swap(m_newRow);
        m_onAppendedRow = true;
        m_onRow = true;
        return {};
    }

    QStringList fieldNames() const override { return m_fieldNames; }
    QList<int> unreadableFields() const override
    {
        QList<int> out;
        const std::vector<jet::Column>& columns = m_table->columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!columns[i].unreadable.empty())
                out.append(static_cast<int>(i));
        return out;
    }
    QString fieldType(int index) const override
    {
        if (index < 0 || index >= m_fieldNames.size())
            return {};
        return QString::fromStdString(m_table->columns()[static_cast<std::size_t>(index)].typeName);
    }
    int fieldIndex(const QString& name) const override { return columnOf(name); }

    QString error() const override { return m_error; }

private:
    void advance()
    {
        m_onRow = m_cursor && m_cursor->next();
        if (!m_onRow && m_cursor && m_cursor->error())
            noteError(QString::fromStdString(m_cursor->error()->message));
    }

    qint64 countRows() const
    {
        qint64 n = 0;
        const std::unique_ptr<jet::Table::Cursor> cursor = m_table->rows();
        while (cursor->next())
            ++n;
        if (cursor->error())
            noteError(QString::fromStdString(cursor->error()->message));
        return n;
    }

    int columnOf(const QString& name) const
    {
        for (const auto& [cachedName, column] : m_columnByName)
            if (cachedName == name)
                return column;
        const QByteArray utf8 = name.toUtf8();
        const std::optional<std::size_t> index =
            m_table->columnIndex(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        const int column = index ? static_cast<int>(*index) : -1;
        m_columnByName.emplace_back(name, column);
        return column;
    }

    void noteError(const QString& text) const
    {
        if (m_error.isEmpty())
            m_error = text;
    }

    std::shared_ptr<Session> m_session;
    jet::Table* m_table = nullptr;
    QStringList m_fieldNames;
    std::unique_ptr<jet::Table::Cursor> m_cursor;
    bool m_onAppendedRow = false; // the current row is the one AddNew appended last
    std::vector<std::optional<std::string>> m_appendedRow;
    std::vector<std::optional<std::string>> m_newRow;
    mutable bool m_onRow = false; // a field that cannot be read ends the walk
    mutable std::optional<qint64> m_count;
    int m_recordColumns[kRecordFields] = {-1, -1, -1}; // by kRecordFieldNames
    // The few names asked for, searched in turn rather than hashed: Qt's string hash may leave the
    // upper halves of the vector registers in use, which slows every SSE instruction of the scans
    // that follow (an export ran twice as long).
    mutable std::vector<std::pair<QString, int>> m_columnByName;
    mutable QString m_error;
    mutable std::string m_lastText;
};

jet::Result<std::unique_ptr<Recordset>> StoreConnection::recordset(const QString& tableName)
{
    const QByteArray name = tableName.toUtf8();
    jet::Result<jet::Table*> table =
        m_session->database->table(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    if (!table)
        return table.error();
    return std::unique_ptr<Recordset>(std::make_unique<StoreRecordset>(m_session, table.value()));
}

} // namespace

jet::Result<std::unique_ptr<Connection>> OpenConnection(const QString& path, Access access)
{
    if (path.isEmpty())
        return storeError(QStringLiteral("no database file was named"));
    jet::Result<std::unique_ptr<jet::Database>> opened =
        jet::Database::open(QFile::encodeName(path).toStdString(), config::current().DatabasePassword,
                            access == Access::ReadWrite ? jet::OpenMode::ReadWrite : jet::OpenMode::ReadOnly);
    if (!opened)
        return opened.error();
    return std::unique_ptr<Connection>(std::make_unique<StoreConnection>(
        std::make_shared<Session>(std::move(opened).value(), path, access)));
}

QString QueryTable(const QString& query)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+(?:\[([^\]]+)\]|(\w+))\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = form.match(query);
    if (!match.hasMatch())
        return {};
    return match.hasCaptured(1) ? match.captured(1) : match.captured(2);
}

jet::Result<std::unique_ptr<Recordset>> OpenRecordset(Connection& connection, const QString& query)
{
    const QString tableName = QueryTable(query);
    if (tableName.isEmpty())
        return storeError(
            QStringLiteral("unsupported query \"%1\": only \"select * from <table>\" is accepted")
                .arg(query));
    return connection.recordset(tableName);
}

} // namespace dictionary
