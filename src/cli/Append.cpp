// append FILE TABLE CSV: the CSV's rows appended to a table, all or none.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <algorithm>
#include <ostream>

namespace cli {
namespace {

// Appends every record to table, the CSV's columns matched to the table's by name. Fails with the
// error of the first row refused; the caller then leaves the writes uncommitted.
jet::Result<void> appendRecords(jet::Table& table, const CsvTable& csv, const std::string& csvPath)
{
    const std::size_t width = table.columns().size();
    std::vector<std::size_t> target;
    for (const std::string& name : csv.header) {
        const std::optional<std::size_t> column = table.columnIndex(name);
        if (!column)
            return jet::Error{csvPath + ": table " + table.name() + " has no column " + name};
        target.push_back(*column);
    }
    std::vector<std::optional<std::string>> row(width);
    for (std::size_t r = 0; r < csv.records.size(); ++r) {
        std::fill(row.begin(), row.end(), std::nullopt);
        for (std::size_t i = 0; i < target.size(); ++i)
            row[target[i]] = csv.records[r][i];
        const jet::Result<void> result = table.append(row);
        if (!result)
            return jet::Error{"row " + std::to_string(r + 1) + " of " + csvPath + ": " +
                              result.error().message};
    }
    return {};
}

} // namespace

int append(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    const std::string& tableName = invocation.arguments[1];
    const std::string& csvPath = invocation.arguments[2];
    const jet::Result<CsvTable> csv = readCsv(csvPath);
    if (!csv)
        return context.fail(csv.error().message, kFileError);
    // A table with a column rows cannot be appended to (calculated, complex, unreadable) is refused
    // naming the column, whatever the file; Access 2007 and later files are never opened for writing.
    if (auto reading = jet::Database::open(file, config::current().DatabasePassword)) {
        if (auto table = reading.value()->table(tableName)) {
            if (const jet::Result<void> appendable = table.value()->appendable(); !appendable)
                return context.fail(appendable.error().message, kFileError);
        }
    }
    auto opened = jet::Database::open(file, config::current().DatabasePassword, jet::OpenMode::ReadWrite);
    if (!opened)
        return context.fail(opened.error().message, kFileError);
    auto table = opened.value()->table(tableName);
    if (!table)
        return context.fail(table.error().message, kFileError);
    // A refused row leaves the writes uncommitted: the connection discards them.
    if (const jet::Result<void> appended = appendRecords(*table.value(), csv.value(), csvPath); !appended)
        return context.fail(appended.error().message + "; nothing was added", kFileError);
    if (!csv->records.empty()) {
        const jet::Result<void> committed = opened.value()->commit();
        if (!committed)
            return context.fail(committed.error().message + "; nothing was added", kFileError);
    }
    context.out() << "added " << csv->records.size() << '\n';
    return kSuccess;
}

} // namespace cli
