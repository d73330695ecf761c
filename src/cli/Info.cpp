// info [FILE] [--json]: the file's format, page size, code page, whether a password is set, and its
// tables with their row counts and the columns of a kind of their own (fixed-length text,
// calculated, multi-value, attachments, version history) or that cannot be read.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <ostream>
#include <sstream>
#include <vector>

namespace cli {
namespace {

const char* versionName(jet::Version version)
{
    switch (version) {
    case jet::Version::Jet3:
        return "Jet 3 (Access 97)";
    case jet::Version::Jet4:
        return "Jet 4 (Access 2000-2003)";
    case jet::Version::Ace:
        return "ACE (Access 2007 or later)";
    }
    return "unknown";
}

// A column worth naming: more than a stored value, or one that cannot be read.
struct NotableColumn {
    std::string name;
    std::string type;
    bool readable;
};

struct TableInfo {
    std::string name;
    std::uint64_t rows = 0;
    std::vector<NotableColumn> columns;
};

} // namespace

int info(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    auto opened = jet::Database::open(file, config::current().DatabasePassword);
    if (!opened)
        return context.fail(opened.error().message, kFileError);
    jet::Database& db = *opened.value();
    std::vector<TableInfo> tables;
    for (const std::string& name : db.tableNames()) {
        auto table = db.table(name);
        if (!table)
            return context.fail(table.error().message, kFileError);
        TableInfo info{name, 0, {}};
        const auto cursor = table.value()->rows();
        while (cursor->next())
            ++info.rows;
        if (cursor->error())
            return context.fail(cursor->error()->message, kFileError);
        for (const jet::Column& column : table.value()->columns()) {
            if (column.kind == jet::ColumnKind::Plain && column.unreadable.empty())
                continue;
            info.columns.push_back({column.name, column.typeName, column.unreadable.empty()});
        }
        tables.push_back(std::move(info));
    }

    if (invocation.has("--json")) {
        Json json;
        json.beginObject()
            .key("file")
            .value(file)
            .key("format")
            .value(versionName(db.version()))
            .key("pageSize")
            .value(db.pageSize())
            .key("codePage")
            .value(db.codePage())
            .key("passwordSet")
            .value(db.hasPassword())
            .key("tables")
            .beginArray();
        for (const TableInfo& t : tables) {
            json.beginObject()
                .key("name")
                .value(t.name)
                .key("rows")
                .value(t.rows)
                .key("columns")
                .beginArray();
            for (const NotableColumn& c : t.columns)
                json.beginObject()
                    .key("name")
                    .value(c.name)
                    .key("type")
                    .value(c.type)
                    .key("readable")
                    .value(c.readable)
                    .endObject();
            json.endArray().endObject();
        }
        json.endArray().endObject();
        context.out() << json.text();
        return kSuccess;
    }
    std::ostringstream text;
    text << "file: " << file << '\n'
         << "format: " << versionName(db.version()) << '\n'
         << "page size: " << db.pageSize() << '\n'
         << "code page: " << db.codePage() << '\n'
         << "password: " << (db.hasPassword() ? "set" : "not set") << '\n'
         << "tables:\n";
    for (const TableInfo& t : tables) {
        text << "  " << t.name << ": " << t.rows << (t.rows == 1 ? " row" : " rows") << '\n';
        // Columns that are more than a stored value, or that cannot be read, are named with their kind.
        for (const NotableColumn& c : t.columns)
            text << "    " << c.name << ": " << c.type << (c.readable ? "" : ", which this tool cannot read")
                 << '\n';
    }
    context.out() << text.str();
    return kSuccess;
}

} // namespace cli
