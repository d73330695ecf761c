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

jet::Result<std::string> readFile(const std::string& path, bool allowPipes)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return jet::Error{path + ": " + std::strerror(errno)};
    if (!S_ISREG(st.st_mode) && !(allowPipes && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))))
        return jet::Error{path + ": not a regular file"};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return jet::Error{path + ": cannot be read"};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return jet::Error{path + ": read error"};
    return std::move(content).str();
}

jet::Result<CsvTable> readCsv(const std::string& path)
{
    const jet::Result<std::string> text = readFile(path);
    if (!text)
        return text.error();
    if (!isValidUtf8(text.value()))
        return jet::Error{path + ": not UTF-8 text"};
    CsvTable table;
    CsvReader reader(text.value());
    CsvRecord record;
    if (!reader.next(record))
        return jet::Error{path + ": " +
                          (reader.error().empty() ? std::string("no header line") : reader.error())};
    for (const CsvField& name : record) {
        if (!name || name->empty())
            return jet::Error{path + ": the header line has an empty column name"};
        for (const std::string& seen : table.header) {
            if (lowerAscii(seen) == lowerAscii(*name))
                return jet::Error{path + ": the header line names column " + *name + " twice"};
        }
        table.header.push_back(*name);
    }
    while (reader.next(record)) {
        if (record.size() != table.header.size())
            return jet::Error{path + ": line " + std::to_string(reader.line()) + ": " +
                              std::to_string(record.size()) + " fields where the header has " +
                              std::to_string(table.header.size())};
        table.records.push_back(std::move(record));
    }
    if (!reader.error().empty())
        return jet::Error{path + ": " + reader.error()};
    return table;
}

std::unique_ptr<dictionary::Recordset> openDictionary(Context& context, const std::string& file)
{
    jet::Result<std::unique_ptr<dictionary::Connection>> connection = dictionary::OpenConnection(qpath(file));
    if (!connection) {
        context.note(connection.error().message);
        return nullptr;
    }
    jet::Result<std::unique_ptr<dictionary::Recordset>> rows =
        dictionary::OpenRecordset(**connection, QStringLiteral("Select * from astro"));
    if (!rows) {
        context.note(rows.error().message);
        return nullptr;
    }
    return std::move(rows).value(); // the recordset keeps the file open once the connection is released
}

} // namespace cli
