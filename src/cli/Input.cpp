#include "cli/Input.h"

#include "cli/Command.h"
#include "dictionary/Store.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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
    const std::unique_ptr<CsvFile> file = CsvFile::open(path, error);
    if (!file)
        return std::nullopt;
    CsvTable table;
    table.header = file->header();
    CsvRecord record;
    while (file->next(record, error))
        table.records.push_back(record);
    if (!error.empty())
        return std::nullopt;
    return table;
}

namespace {

// Pages of a mapped CSV file are given back every this many bytes read.
constexpr std::size_t kReleaseBytes = std::size_t(16) << 20;

void giveBack(const char* data, std::size_t from, std::size_t to)
{
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    from = from / pageSize * pageSize;
    to = to / pageSize * pageSize;
    if (to > from)
        ::madvise(const_cast<char*>(data) + from, to - from, MADV_DONTNEED);
}

} // namespace

std::unique_ptr<CsvFile> CsvFile::open(const std::string& path, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return nullptr;
    }
    std::unique_ptr<CsvFile> file(new CsvFile);
    file->m_path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot be read";
        return nullptr;
    }
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<std::size_t>(now.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            file->m_data = static_cast<const char*>(map);
            file->m_size = static_cast<std::size_t>(now.st_size);
            ::madvise(map, file->m_size, MADV_SEQUENTIAL);
        }
    }
    ::close(fd);
    if (now.st_size > 0 && !file->m_data) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // The check goes a piece at a time, each piece ending before a character's first byte, and
    // gives each piece back once it is checked.
    for (std::size_t at = 0; at < file->m_size;) {
        std::size_t end = std::min(file->m_size, at + kReleaseBytes);
        while (end < file->m_size && (static_cast<unsigned char>(file->m_data[end]) & 0xC0) == 0x80)
            ++end;
        if (!isValidUtf8(std::string_view(file->m_data + at, end - at))) {
            error = path + ": not UTF-8 text";
            return nullptr;
        }
        giveBack(file->m_data, at, end);
        at = end;
    }
    file->m_reader = std::make_unique<CsvReader>(std::string_view(file->m_data, file->m_size));
    CsvRecord record;
    if (!file->m_reader->next(record)) {
        const std::string& why = file->m_reader->error();
        error = path + ": " + (why.empty() ? std::string("no header line") : why);
        return nullptr;
    }
    for (const CsvField& name : record) {
        if (!name || name->empty()) {
            error = path + ": the header line has an empty column name";
            return nullptr;
        }
        for (const std::string& seen : file->m_header) {
            if (lowerAscii(seen) == lowerAscii(*name)) {
                error = path + ": the header line names column " + *name + " twice";
                return nullptr;
            }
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
        m_released = at / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) *
                     static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    }
}

bool CsvFile::next(CsvRecord& record, std::string& error)
{
    if (!m_reader->next(record)) {
        if (!m_reader->error().empty())
            error = m_path + ": " + m_reader->error();
        return false;
    }
    release();
    if (record.size() != m_header.size()) {
        error = m_path + ": line " + std::to_string(m_reader->line()) + ": " + std::to_string(record.size()) +
                " fields where the header has " + std::to_string(m_header.size());
        return false;
    }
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
