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
    // A named pipe opened before its writer reads as ended; its writer gets the same second.
    bool waitedForWriter = !S_ISFIFO(st.st_mode);
    while (!ended && line.size() <= kMaxPasswordLine) {
        const std::size_t want = std::min(sizeof buffer, kMaxPasswordLine + 1 - line.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n > 0) {
            char* end = std::find_if(buffer, buffer + n, [](char c) { return c == '\n' || c == '\r'; });
            line.append(buffer, std::size_t(end - buffer));
            ended = end != buffer + n;
            continue;
        }
        if (n == 0 && (waitedForWriter || !line.empty()))
            break; // the end of the file or pipe
        if (n == 0)
            waitedForWriter = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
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

// How much of a CSV file is read at a time, and how much read text is kept before it is given back.
constexpr std::size_t kPieceBytes = std::size_t(16) << 20;

std::size_t systemPageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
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
    file->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file->m_fd < 0)
        return jet::Error{path + ": cannot be read"};
    struct stat now {};
    if (::fstat(file->m_fd, &now) != 0 || !S_ISREG(now.st_mode))
        return jet::Error{path + ": not a regular file"};
    file->m_size = static_cast<std::size_t>(now.st_size);
    if (file->m_size > 0) {
        // Address room for the whole text, so that the reader sees one piece of text; memory is
        // taken only by what is read into it.
        void* room = ::mmap(nullptr, file->m_size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            return jet::Error{path + ": cannot be read: " + std::strerror(errno)};
        file->m_data = static_cast<char*>(room);
        if (const jet::Result<void> read = file->readMore(); !read)
            return read.error();
    }
    file->m_reader = std::make_unique<CsvReader>(std::string_view(file->m_data, file->m_loaded));
    CsvRecord record;
    const jet::Result<bool> header = file->nextRecord(record);
    if (!header)
        return header.error();
    if (!header.value())
        return jet::Error{path + ": no header line"};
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
        ::munmap(m_data, m_size);
    if (m_fd >= 0)
        ::close(m_fd);
}

jet::Result<void> CsvFile::readMore()
{
    const std::size_t end = std::min(m_size, m_loaded + kPieceBytes);
    while (m_loaded < end) {
        const ssize_t n = ::pread(m_fd, m_data + m_loaded, end - m_loaded, static_cast<off_t>(m_loaded));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return jet::Error{m_path + ": cannot be read: " + std::strerror(errno)};
        if (n == 0)
            return jet::Error{m_path + ": the file became shorter while it was read"};
        m_loaded += static_cast<std::size_t>(n);
    }
    // Checked up to the last character that is whole; the rest waits for the next piece.
    std::size_t whole = m_loaded;
    if (m_loaded < m_size) {
        while (whole > m_checked && (static_cast<unsigned char>(m_data[whole - 1]) & 0xC0) == 0x80)
            --whole;
        if (whole > m_checked && static_cast<unsigned char>(m_data[whole - 1]) >= 0xC0)
            --whole;
    }
    if (!isValidUtf8(std::string_view(m_data + m_checked, whole - m_checked)))
        return jet::Error{m_path + ": not UTF-8 text"};
    m_checked = whole;
    return {};
}

void CsvFile::release(std::size_t position)
{
    if (position - m_released < kPieceBytes)
        return;
    const std::size_t pageSize = systemPageSize();
    const std::size_t from = m_released / pageSize * pageSize;
    const std::size_t to = position / pageSize * pageSize;
    if (to > from)
        ::madvise(m_data + from, to - from, MADV_DONTNEED);
    m_released = to;
}

jet::Result<bool> CsvFile::nextRecord(CsvRecord& record)
{
    for (;;) {
        const CsvReader::Mark start = m_reader->mark();
        const bool read = m_reader->next(record);
        // A record that fails, or ends where the text read so far ends, may go on in the part of
        // the file not read yet: read more and take it again from its start.
        if (m_loaded < m_size && (!read || m_reader->position() >= m_loaded)) {
            m_reader->rewind(start);
            if (const jet::Result<void> more = readMore(); !more)
                return more.error();
            m_reader->extend(std::string_view(m_data, m_loaded));
            continue;
        }
        if (!read) {
            if (!m_reader->error().empty())
                return jet::Error{m_path + ": " + m_reader->error()};
            return false;
        }
        release(start.position);
        return true;
    }
}

jet::Result<bool> CsvFile::next(CsvRecord& record)
{
    const jet::Result<bool> read = nextRecord(record);
    if (!read || !read.value())
        return read;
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
