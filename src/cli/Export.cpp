// export FILE [TABLE] [--skip-unreadable]: a table as CSV (RFC 4180, UTF-8) on standard output.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/CsvWriter.h"
#include "cli/Input.h"
#include "dictionary/Store.h"
#include "jet/VectorState.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace cli {

int exportTable(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    const std::string table = invocation.argument(1, "astro");
    const jet::Result<std::unique_ptr<dictionary::Connection>> connection =
        dictionary::OpenConnection(qpath(file));
    if (!connection)
        return context.fail(connection.error().message, kFileError);
    // Access names hold no brackets, so a name with one names no table.
    if (table.find(']') != std::string::npos)
        return context.fail(file + ": no table named " + table, kFileError);
    const QString query = QStringLiteral("select * from [%1]").arg(QString::fromStdString(table));
    jet::Result<std::unique_ptr<dictionary::Recordset>> opened =
        dictionary::OpenRecordset(*connection.value(), query);
    if (!opened)
        return context.fail(opened.error().message, kFileError);
    const std::unique_ptr<dictionary::Recordset> rows = std::move(opened).value();
    const QStringList names = rows->fieldNames();

    // A column the engine cannot read is never written as empty fields, which would read as nulls:
    // the export stops before its first row, unless asked to leave such columns out.
    const QList<int> unreadable = rows->unreadableFields();
    std::string unreadableList;
    for (int i : unreadable)
        unreadableList += (unreadableList.empty() ? "column " : ", column ") + utf8(names[i]) + " (" +
                          utf8(rows->fieldType(i)) + ")";
    if (!unreadable.isEmpty() && !invocation.has("--skip-unreadable"))
        return context.fail(
            file + ": table " + table + ": " + unreadableList + (unreadable.size() == 1 ? " is" : " are") +
                " of a kind this tool cannot read; nothing was exported (--skip-unreadable leaves " +
                (unreadable.size() == 1 ? "it" : "them") + " out)",
            kFileError);
    if (!unreadable.isEmpty())
        context.note(file + ": table " + table + ": left out " + unreadableList);
    std::vector<int> exported;
    for (int i = 0; i < names.size(); ++i)
        if (!unreadable.contains(i))
            exported.push_back(i);

    std::ostream& out = context.out();
    std::string buffer;
    buffer.reserve(1u << 17);
    CsvWriter csv(buffer);
    for (int i : exported)
        csv.field(utf8(names[i]));
    csv.endRecord();
    jet::settleVectorState();
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::size_t rowStart = buffer.size();
        for (int i : exported) {
            const std::optional<std::string_view> field = rows->FieldUtf8(i);
            if (rows->EOF_())
                break; // a field that cannot be read: the row is not written, the error ends the export
            csv.field(field);
        }
        if (rows->EOF_()) {
            buffer.resize(rowStart);
            break;
        }
        csv.endRecord();
        if (buffer.size() >= (1u << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!rows->error().isEmpty())
        return context.fail(utf8(rows->error()), kFileError);
    return kSuccess;
}

} // namespace cli
