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
#include <sys/mman.h>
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
    jet::Result<std::unique_ptr<CsvFile>> opened = CsvFile::open(path);
    if (!opened)
        return opened.error();
    const std::unique_ptr<CsvFile> file = std::move(opened).value();
    CsvTable table;
    table.header = file->header();
    CsvRecord record;
    for (;;) {
        const jet::Result<bool> read = file->next(record);
        if (!read)
            return read.error();
        if (!read.value())
            return table;
        table.records.push_back(record);
    }
}

namespace {

// Pages of a mapped CSV file are given back every this many bytes read.
constexpr std::size_t kReleaseBytes = std::size_t(16) << 20;

std::size_t systemPageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void giveBack(const char* data, std::size_t from, std::size_t to)
{
    const std::size_t pageSize = systemPageSize();
    from = from / pageSize * pageSize;
    to = to / pageSize * pageSize;
    if (to > from)
        ::madvise(const_cast<char*>(data) + from, to - from, MADV_DONTNEED);
}

} // namespace

jet::Result<std::unique_ptr<CsvFile>> CsvFile::open(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return jet::Error{path + ": " + std::strerror(errno)};
    if (!S_ISREG(st.st_mode))
        return jet::Error{path + ": not a regular file"};
    std::unique_ptr<CsvFile> file(new CsvFile);
    file->m_path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return jet::Error{path + ": cannot be read"};
    struct stat now {};
    const bool stated = ::fstat(fd, &now) == 0;
    if (stated && S_ISREG(now.st_mode) && now.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<std::size_t>(now.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            file->m_data = static_cast<const char*>(map);
            file->m_size = static_cast<std::size_t>(now.st_size);
            ::madvise(map, file->m_size, MADV_SEQUENTIAL);
        }
    }
    ::close(fd);
    if (!stated || !S_ISREG(now.st_mode) || (now.st_size > 0 && !file->m_data))
        return jet::Error{path + ": cannot be read"};
    // The check goes a piece at a time, each piece ending before a character's first byte, and
    // gives each piece back once it is checked.
    for (std::size_t at = 0; at < file->m_size;) {
        std::size_t end = std::min(file->m_size, at + kReleaseBytes);
        while (end < file->m_size && (static_cast<unsigned char>(file->m_data[end]) & 0xC0) == 0x80)
            ++end;
        if (!isValidUtf8(std::string_view(file->m_data + at, end - at)))
            return jet::Error{path + ": not UTF-8 text"};
        giveBack(file->m_data, at, end);
        at = end;
    }
    file->m_reader = std::make_unique<CsvReader>(std::string_view(file->m_data, file->m_size));
    CsvRecord record;
    if (!file->m_reader->next(record)) {
        const std::string& why = file->m_reader->error();
        return jet::Error{path + ": " + (why.empty() ? std::string("no header line") : why)};
    }
    for (const CsvField& name : record) {
        if (!name || name->empty())
            return jet::Error{path + ": the header line has an empty column name"};
        for (const std::string& seen : file->m_header) {
            if (lowerAscii(seen) == lowerAscii(*name))
                return jet::Error{path + ": the header line names column " + *name + " twice"};
        }
        file->m_header.push_back(*name);
    }
    return file;
}

CsvFile::~CsvFile()
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), m_size);
}

void CsvFile::release()
{
    const std::size_t at = m_reader->position();
    if (at - m_released >= kReleaseBytes) {
        giveBack(m_data, m_released, at);
        m_released = at / systemPageSize() * systemPageSize();
    }
}

jet::Result<bool> CsvFile::next(CsvRecord& record)
{
    if (!m_reader->next(record)) {
        if (!m_reader->error().empty())
            return jet::Error{m_path + ": " + m_reader->error()};
        return false;
    }
    release();
    if (record.size() != m_header.size())
        return jet::Error{m_path + ": line " + std::to_string(m_reader->line()) + ": " +
                          std::to_string(record.size()) + " fields where the header has " +
                          std::to_string(m_header.size())};
    return true;
}

std::optional<dictionary::DictionaryTable> openDictionary(Context& context, const std::string& file)
{
    dictionary::DictionaryTable table = dictionary::DictionaryTable::open(qpath(file));
    if (table.failed()) {
        context.note(utf8(table.error()));
        return std::nullopt;
    }
    return table;
}

} // namespace cli
