// create FILE [--format jet4|jet3] [--from CSV] [--index COLUMN]... [--unique]: a new dictionary
// with table astro, its rows from the CSV, and an index on each column named (unique ones with
// --unique), as Access makes for a Key column. The engine builds the file beside its name and links it into
// place, so a failure leaves nothing behind and an existing file is never replaced.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <memory>
#include <ostream>
#include <sys/stat.h>

namespace cli {
namespace {

const std::vector<jet::ColumnSpec> kDictionaryColumns = {
    {"Key", jet::ColumnType::Text, 255},
    {"Link", jet::ColumnType::Text, 255},
    {"Names", jet::ColumnType::Text, 255},
};

} // namespace

int create(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    const std::optional<std::string> csvPath = invocation.value("--from");
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0)
        return context.fail(file + ": already exists; not overwritten", kFileError);
    std::unique_ptr<CsvFile> csv;
    if (csvPath) {
        jet::Result<std::unique_ptr<CsvFile>> opened = CsvFile::open(*csvPath);
        if (!opened)
            return context.fail(opened.error().message, kFileError);
        csv = std::move(opened).value();
        bool hasKey = false;
        bool hasLink = false;
        for (const std::string& name : csv->header()) {
            const std::string lower = lowerAscii(name);
            hasKey |= lower == "key";
            hasLink |= lower == "link";
            if (lower != "key" && lower != "link" && lower != "names")
                return context.fail(*csvPath + ": unknown column " + name +
                                        " (the columns are Key, Link and Names)",
                                    kFileError);
        }
        if (!hasKey || !hasLink)
            return context.fail(*csvPath + ": the header line must name Key and Link", kFileError);
    }

    // The rows go from the CSV reader into the file as they are read, in the column order of the
    // dictionary; none is held beyond the one being stored.
    jet::TableSpec spec{"astro", kDictionaryColumns, {}};
    for (const std::string& column : invocation.values("--index")) {
        bool found = false;
        for (jet::ColumnSpec& c : spec.columns) {
            if (lowerAscii(c.name) != lowerAscii(column))
                continue;
            if (c.indexed)
                return context.fail("--index " + column + " is given twice", kUsageOrNoMatch);
            c.indexed = true;
            c.unique = invocation.has("--unique");
            found = true;
        }
        if (!found)
            return context.fail("--index " + column +
                                    ": no such column (the columns are Key, Link and Names)",
                                kUsageOrNoMatch);
    }
    if (invocation.has("--unique") && invocation.values("--index").empty())
        return context.fail("--unique needs an --index", kUsageOrNoMatch);
    std::size_t added = 0;
    if (csv) {
        std::vector<std::optional<std::size_t>> source(kDictionaryColumns.size());
        for (std::size_t i = 0; i < csv->header().size(); ++i) {
            for (std::size_t c = 0; c < kDictionaryColumns.size(); ++c)
                if (lowerAscii(csv->header()[i]) == lowerAscii(kDictionaryColumns[c].name))
                    source[c] = i;
        }
        spec.rowSource = [&, source, record = CsvRecord()](
                             std::vector<std::optional<std::string>>& row) mutable -> jet::Result<bool> {
            const jet::Result<bool> read = csv->next(record);
            if (!read || !read.value())
                return read;
            row.resize(kDictionaryColumns.size());
            for (std::size_t c = 0; c < kDictionaryColumns.size(); ++c) {
                if (source[c])
                    row[c].swap(record[*source[c]]);
                else if (kDictionaryColumns[c].name == "Names")
                    row[c] = "astro";
                else
                    row[c].reset();
            }
            ++added;
            return true;
        };
    }
    const jet::Version version =
        invocation.value("--format").value_or("jet4") == "jet3" ? jet::Version::Jet3 : jet::Version::Jet4;
    std::vector<jet::TableSpec> tables;
    tables.push_back(std::move(spec));
    const jet::Result<void> made =
        jet::createDatabase(file, version, config::current().DatabasePassword, tables);
    if (!made)
        return context.fail(made.error().message, kFileError);
    context.out() << "created " << file << " with " << added << (added == 1 ? " row" : " rows") << '\n';
    return kSuccess;
}

} // namespace cli
