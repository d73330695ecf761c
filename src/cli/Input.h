#pragma once

// What the commands share: reading files and CSV tables, and opening the dictionary's table.

#include "cli/CsvReader.h"
#include "jet/Result.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dictionary {
class Recordset;
}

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

// Table astro of file, read with the configured password; nullptr, and why on standard error,
// when it cannot be opened.
std::unique_ptr<dictionary::Recordset> openDictionary(Context& context, const std::string& file);

} // namespace cli
