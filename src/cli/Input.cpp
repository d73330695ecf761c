#include "cli/Input.h"

#include "cli/Command.h"
#include "dictionary/Store.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

jet::Result<std::string> readFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return jet::Error{path + ": " + std::strerror(errno)};
    if (!S_ISREG(st.st_mode))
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

jet::Result<std::string> readPasswordLine(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return jet::Error{path + ": " + std::strerror(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return jet::Error{path + ": " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode))
        return jet::Error{path + ": is a folder"};
    // Someone typing at a terminal takes the time they need; anything else has a second.
    if (::isatty(fd))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string line;
    char buffer[512];
    bool ended = false;
    while (!ended && line.size() <= kMaxPasswordLine) {
        const std::size_t want = std::min(sizeof buffer, kMaxPasswordLine + 1 - line.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n > 0) {
            char* end = std::find_if(buffer, buffer + n, [](char c) { return c == '\n' || c == '\r'; });
            line.append(buffer, std::size_t(end - buffer));
            ended = end != buffer + n;
            continue;
        }
        if (n == 0)
            break; // the end of the file or pipe
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return jet::Error{path + ": " + std::strerror(errno)};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) == 0)
            return jet::Error{path + ": nothing to read within a second"};
    }
    if (line.size() > kMaxPasswordLine)
        return jet::Error{path + ": the first line is longer than " + std::to_string(kMaxPasswordLine) +
                          " bytes"};
    return line;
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
