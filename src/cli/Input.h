#pragma once

// What the commands share: reading files and CSV tables, and opening the dictionary's table.

#include "cli/CsvReader.h"
#include "dictionary/DictionaryTable.h"
#include "jet/Result.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Context;

std::string utf8(const QString& text);
// A path from the command line, as Qt names the file.
QString qpath(const std::string& path);
std::string lowerAscii(std::string text);

// The whole of a regular file.
jet::Result<std::string> readFile(const std::string& path);

// The first line of a password file, without its line end. At most kMaxPasswordLine bytes are
// read: a device that never ends a line (/dev/zero) or a FIFO that nobody writes fails at once, and
// a pipe (a process substitution) has a second to deliver its line. A folder is refused.
inline constexpr std::size_t kMaxPasswordLine = 4096;
jet::Result<std::string> readPasswordLine(const std::string& path);

// A CSV file read whole: its header, mapped onto the columns of a table, and its records.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvRecord> records;
};

jet::Result<CsvTable> readCsv(const std::string& path);

// A CSV file read one record at a time, in pieces of a few MiB read into memory of its own that
// is given back as the reading passes it: memory stays flat however long the file, and a file
// that shrinks meanwhile gives an error, not a crash. Its text is checked to be UTF-8 piece by
// piece, and its header is read when it is opened.
class CsvFile {
public:
    static jet::Result<std::unique_ptr<CsvFile>> open(const std::string& path);
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    const std::vector<std::string>& header() const { return m_header; }
    // Reads the next record, as wide as the header, into record; false at the end.
    jet::Result<bool> next(CsvRecord& record);

private:
    CsvFile() = default;
    // The next record of the text read so far, reading more while the record may run on past it.
    jet::Result<bool> nextRecord(CsvRecord& record);
    // Reads the next piece of the file and checks it; false (with why) when it cannot.
    jet::Result<void> readMore();
    // Gives back the memory of the text before position.
    void release(std::size_t position);

    std::string m_path;
    int m_fd = -1;
    char* m_data = nullptr; // room for the whole file; only what is read and not given back is memory
    std::size_t m_size = 0;
    std::size_t m_loaded = 0;
    std::size_t m_checked = 0;
    std::size_t m_released = 0;
    std::unique_ptr<CsvReader> m_reader;
    std::vector<std::string> m_header;
};

// Table astro of file, read with the configured password; std::nullopt, and why on standard
// error, when it cannot be opened.
std::optional<dictionary::DictionaryTable> openDictionary(Context& context, const std::string& file);

} // namespace cli
