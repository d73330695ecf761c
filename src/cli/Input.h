#pragma once

// What the commands share: reading files and CSV tables, and opening the dictionary's table.

#include "cli/CsvReader.h"
#include "dictionary/DictionaryTable.h"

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

// The whole of a file, or std::nullopt with the reason in error. Pipes are read too when
// allowed, so that a password can come through a process substitution.
std::optional<std::string> readFile(const std::string& path, std::string& error, bool allowPipes = false);

// A CSV file read whole: its header, mapped onto the columns of a table, and its records.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvRecord> records;
};

std::optional<CsvTable> readCsv(const std::string& path, std::string& error);

// A CSV file read one record at a time from a mapping of it, whose pages are given back as the
// reading passes them: memory stays flat however long the file. The whole file is checked to be
// UTF-8 and its header read when it is opened.
class CsvFile {
public:
    // nullptr, with why in error, when the file cannot be read or its header is not usable.
    static std::unique_ptr<CsvFile> open(const std::string& path, std::string& error);
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    const std::vector<std::string>& header() const { return m_header; }
    // The next record, as wide as the header; false at the end, or with why in error.
    bool next(CsvRecord& record, std::string& error);

private:
    CsvFile() = default;
    // Gives back the mapped pages before the reader's position.
    void release();

    std::string m_path;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_released = 0;
    std::unique_ptr<CsvReader> m_reader;
    std::vector<std::string> m_header;
};

// Table astro of file, read with the configured password; std::nullopt, and why on standard
// error, when it cannot be opened.
std::optional<dictionary::DictionaryTable> openDictionary(Context& context, const std::string& file);

} // namespace cli
