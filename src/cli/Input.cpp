#include "cli/Input.h"

#include "cli/Command.h"
#include "dictionary/Store.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace cli {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qpath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<std::string> readFile(const std::string& path, std::string& error, bool allowPipes)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) && !(allowPipes && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))) {
        error = path + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        error = path + ": read error";
        return std::nullopt;
    }
    return std::move(content).str();
}

std::optional<CsvTable> readCsv(const std::string& path, std::string& error)
{
    const std::optional<std::string> text = readFile(path, error);
    if (!text)
        return std::nullopt;
    if (!isValidUtf8(*text)) {
        error = path + ": not UTF-8 text";
        return std::nullopt;
    }
    CsvTable table;
    CsvReader reader(*text);
    CsvRecord record;
    if (!reader.next(record)) {
        error = path + ": " + (reader.error().empty() ? std::string("no header line") : reader.error());
        return std::nullopt;
    }
    for (const CsvField& name : record) {
        if (!name || name->empty()) {
            error = path + ": the header line has an empty column name";
            return std::nullopt;
        }
        for (const std::string& seen : table.header) {
            if (lowerAscii(seen) == lowerAscii(*name)) {
                error = path + ": the header line names column " + *name + " twice";
                return std::nullopt;
            }
        }
        table.header.push_back(*name);
    }
    while (reader.next(record)) {
        if (record.size() != table.header.size()) {
            error = path + ": line " + std::to_string(reader.line()) + ": " + std::to_string(record.size()) +
                    " fields where the header has " + std::to_string(table.header.size());
            return std::nullopt;
        }
        table.records.push_back(std::move(record));
    }
    if (!reader.error().empty()) {
        error = path + ": " + reader.error();
        return std::nullopt;
    }
    return table;
}

std::unique_ptr<dictionary::Recordset> openDictionary(Context& context, const std::string& file)
{
    QString error;
    const auto connection = dictionary::OpenConnection(qpath(file), &error);
    std::unique_ptr<dictionary::Recordset> rows;
    if (connection)
        rows = dictionary::OpenRecordset(*connection, QStringLiteral("Select * from astro"), &error);
    if (!rows)
        context.note(utf8(error));
    return rows; // the recordset keeps the file open once the connection is released
}

} // namespace cli
