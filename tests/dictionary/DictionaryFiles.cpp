/*
 * Builds the small databases the dictionary tests run on, reads them back through the store and
 * damages them on purpose. Records become rows of optional text, which makeDictionary hands to
 * makeTable to create the file; readDictionary goes the other way, through a connection and a
 * record set. The store takes its password from the configuration, so usePassword has to match the
 * file's password before a read.
 */
#include "DictionaryFiles.h"

#include "config/Configuration.h"

#include <fstream>

namespace dictionary {
void PrintTo(const DictionaryRecord& r, std::ostream* os)
{
    auto show = [os](const std::optional<QString>& v) {
        if (v)
            *os << '"' << v->toStdString() << '"';
        else
            *os << "null";
    };
    *os << '{';
    show(r.Key);
    *os << ", ";
    show(r.Link);
    *os << ", ";
    show(r.Names);
    *os << '}';
}
} // namespace dictionary

namespace testfiles {

std::string makeTable(const std::string& path, jet::Version version, const std::string& password,
                      const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<Row>& rows)
{
    jet::TableSpec spec{table, {}, rows};
    for (const std::string& name : columns)
        spec.columns.push_back({name, jet::ColumnType::Text, 255});
    if (auto made = jet::createDatabase(path, version, password, {spec}); !made)
        return made.error().message;
    return {};
}

Row asRow(const dictionary::DictionaryRecord& r)
{
    // A null stays a null and does not turn into empty text, a difference the merge tests rely on.
    auto text = [](const std::optional<QString>& v) -> std::optional<std::string> {
        if (!v)
            return std::nullopt;
        return v->toStdString();
    };
    return {text(r.Key), text(r.Link), text(r.Names)};
}

std::string makeDictionary(const std::string& path, jet::Version version,
                           const std::vector<dictionary::DictionaryRecord>& rows, const std::string& password)
{
    std::vector<Row> table;
    for (const auto& r : rows)
        table.push_back(asRow(r));
    return makeTable(path, version, password, "astro", {"Key", "Link", "Names"}, table);
}

void makeColumnUnreadable(const std::string& path, jet::Version version, int column)
{
    // The table's definition follows the catalogue's, on page 3; its column entries follow the header.
    const bool jet3 = version == jet::Version::Jet3;
    // For column 1 of a Jet 4 file this gives 4096 * 3 + 63 + 25 = 12376, for Jet 3 2048 * 3 + 43
    // + 18 = 6205.
    const std::size_t entry =
        (jet3 ? 2048 : 4096) * 3 + (jet3 ? 43 : 63) + std::size_t(column) * (jet3 ? 18 : 25);
    // Opening for both in and out keeps the contents; out alone would truncate the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(entry));
    file.put('\x46');
}

std::optional<std::vector<dictionary::DictionaryRecord>> readDictionary(const std::string& path)
{
    const auto connection = dictionary::OpenConnection(QString::fromStdString(path));
    if (!connection)
        return std::nullopt;
    const auto opened = dictionary::OpenRecordset(*connection.value(), QStringLiteral("Select * from astro"));
    if (!opened)
        return std::nullopt;
    const std::unique_ptr<dictionary::Recordset>& rs = opened.value();
    std::vector<dictionary::DictionaryRecord> rows;
    for (; !rs->EOF_(); rs->MoveNext())
        rows.push_back({rs->Field("Key"), rs->Field("Link"), rs->Field("Names")});
    // The error is asked for after the loop, or a scan that broke off would pass for a shorter
    // table.
    if (!rs->error().isEmpty())
        return std::nullopt;
    return rows;
}

void usePassword(const std::string& password)
{
    // Starts from the current configuration so that its other settings stay.
    config::Configuration c = config::current();
    c.DatabasePassword = password;
    config::set(c);
}

} // namespace testfiles
