#include "ui/main/DictionaryTable.h"

namespace mainwindow {

DictionaryTable DictionaryTable::open()
{
    DictionaryTable table;
    jet::Result<std::unique_ptr<dictionary::Connection>> connection =
        dictionary::OpenConnection(dictionary::DictionaryPath());
    if (!connection) {
        table.m_error = QString::fromStdString(connection.error().message);
        return table;
    }
    table.m_connection = std::move(connection).value();
    jet::Result<std::unique_ptr<dictionary::Recordset>> rows =
        dictionary::OpenRecordset(*table.m_connection, QStringLiteral("Select * from astro"));
    if (rows)
        table.m_recordset = std::move(rows).value();
    else
        table.m_error = QString::fromStdString(rows.error().message);
    return table;
}

QString DictionaryTable::error() const
{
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

int DictionaryTable::column(const QString& name) const
{
    if (!m_recordset)
        return -1;
    return m_recordset->fieldIndex(name);
}

std::optional<QString> DictionaryTable::field(int column) const
{
    if (!m_recordset || column < 0)
        return std::nullopt;
    const std::optional<std::string_view> text = m_recordset->FieldUtf8(column);
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

bool DictionaryTable::readField(int column, QString& text) const
{
    if (!m_recordset || column < 0)
        return false;
    const std::optional<std::string_view> utf8 = m_recordset->FieldUtf8(column);
    if (!utf8)
        return false;
    // ASCII widens byte for byte into the storage already there; other text is decoded as field() does.
    const auto size = static_cast<qsizetype>(utf8->size());
    text.resize(size);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>((*utf8)[static_cast<std::size_t>(i)]);
        if (byte >= 0x80) {
            text = QString::fromUtf8(utf8->data(), size);
            return true;
        }
        out[i] = QChar(byte);
    }
    return true;
}

void DictionaryTable::forEachRow(const std::function<bool()>& visit)
{
    // Walking to the end reads each row once; counting the rows first would read them twice.
    if (!hasRows())
        return;
    for (; !m_recordset->EOF_(); m_recordset->MoveNext()) {
        if (!visit())
            return;
    }
}

} // namespace mainwindow
