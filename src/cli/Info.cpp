// info [FILE] [--json]: the file's format, page size, code page, whether a password is set, and its
// tables with their row counts, their indexes, and the columns of a kind of their own (fixed-length
// text, calculated, multi-value, attachments, version history) or that cannot be read.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <ostream>
#include <sstream>
#include <string>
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
    std::vector<jet::IndexInfo> indexes;
};

// "index Key (Key, Date descending): unique, ignore nulls"
std::string indexLine(const jet::IndexInfo& index)
{
    std::string line = "index " + index.name + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += index.columns[i].column;
        if (!index.columns[i].ascending)
            line += " descending";
    }
    line += ")";
    std::vector<const char*> traits;
    if (index.primaryKey)
        traits.push_back("primary key");
    if (index.foreignKey)
        traits.push_back("foreign key");
    if (index.unique)
        traits.push_back("unique");
    if (index.required)
        traits.push_back("required");
    if (index.ignoreNulls)
        traits.push_back("ignore nulls");
    for (std::size_t i = 0; i < traits.size(); ++i)
        line += std::string(i == 0 ? ": " : ", ") + traits[i];
    return line;
}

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
        TableInfo info{name, 0, {}, table.value()->indexes()};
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
            json.endArray().key("indexes").beginArray();
            for (const jet::IndexInfo& index : t.indexes) {
                json.beginObject().key("name").value(index.name).key("columns").beginArray();
                for (const jet::IndexInfo::Part& part : index.columns)
                    json.beginObject()
                        .key("name")
                        .value(part.column)
                        .key("ascending")
                        .value(part.ascending)
                        .endObject();
                json.endArray()
                    .key("primaryKey")
                    .value(index.primaryKey)
                    .key("foreignKey")
                    .value(index.foreignKey)
                    .key("unique")
                    .value(index.unique)
                    .key("required")
                    .value(index.required)
                    .key("ignoreNulls")
                    .value(index.ignoreNulls)
                    .endObject();
            }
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
        for (const jet::IndexInfo& index : t.indexes)
            text << "    " << indexLine(index) << '\n';
    }
    context.out() << text.str();
    return kSuccess;
}

} // namespace cli
