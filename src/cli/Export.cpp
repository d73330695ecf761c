// export FILE [TABLE]: a table as CSV (RFC 4180, UTF-8) on standard output.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/CsvWriter.h"
#include "cli/Input.h"
#include "dictionary/Store.h"

#include <ostream>

namespace cli {

int exportTable(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    const std::string table = invocation.argument(1, "astro");
    QString error;
    const auto connection = dictionary::OpenConnection(qpath(file), &error);
    if (!connection)
        return context.fail(utf8(error), kFileError);
    // Access names hold no brackets, so a name with one names no table.
    if (table.find(']') != std::string::npos)
        return context.fail(file + ": no table named " + table, kFileError);
    const QString query = QStringLiteral("select * from [%1]").arg(QString::fromStdString(table));
    const auto rows = dictionary::OpenRecordset(*connection, query, &error);
    if (!rows)
        return context.fail(utf8(error), kFileError);
    const QStringList names = rows->fieldNames();
    std::ostream& out = context.out();
    std::string buffer;
    buffer.reserve(1u << 17);
    CsvWriter csv(buffer);
    for (const QString& name : names)
        csv.field(utf8(name));
    csv.endRecord();
    for (; !rows->EOF_(); rows->MoveNext()) {
        for (int i = 0; i < names.size(); ++i)
            csv.field(rows->FieldUtf8(i));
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
