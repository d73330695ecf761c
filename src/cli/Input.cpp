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

std::optional<std::string> readFile(const std::string& path, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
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

std::optional<std::string> readPasswordLine(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = path + ": " + (S_ISDIR(st.st_mode) ? std::string("is a folder") : std::strerror(errno));
        return std::nullopt;
    }
    // Someone typing at a terminal takes the time they need; anything else has a second.
    const bool terminal = ::isatty(fd) != 0;
    if (terminal)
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
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) == 0) {
            error = path + ": nothing to read within a second";
            return std::nullopt;
        }
    }
    if (line.size() > kMaxPasswordLine) {
        error = path + ": the first line is longer than " + std::to_string(kMaxPasswordLine) + " bytes";
        return std::nullopt;
    }
    return line;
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
