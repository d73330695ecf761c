#pragma once

// Reads CSV text as RFC 4180 writes it: fields separated by commas, records by CRLF or LF, quoted
// fields with doubled quotes inside. An empty unquoted field is null; "" is the empty text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using CsvField = std::optional<std::string>;
using CsvRecord = std::vector<CsvField>;

class CsvReader {
public:
    // text must stay alive while the reader is used. A leading UTF-8 byte order mark is skipped.
    explicit CsvReader(std::string_view text);

    // Reads the next record; false at the end of the text or on malformed input (then error() is
    // set). Blank lines are skipped.
    bool next(CsvRecord& record);

    // What is wrong and on which line, or the empty text.
    const std::string& error() const { return m_error; }
    // The line on which the last record read began (1-based).
    std::size_t line() const { return m_recordLine; }
    // How far into the text the reader has come.
    std::size_t position() const { return m_pos; }

    // Where the reader stands, to come back to with rewind().
    struct Mark {
        std::size_t position;
        std::size_t line;
    };
    Mark mark() const { return {m_pos, m_line}; }
    // Goes back to a mark, clearing any error met since.
    void rewind(const Mark& at);
    // The same text with more of it: text begins where the reader's text begins and is longer.
    void extend(std::string_view text) { m_text = text; }

private:
    bool fail(const std::string& what);
    // next(), with field() giving the record's next field to fill.
    template <typename NextField> bool nextInto(const NextField& field);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    std::size_t m_recordLine = 0;
    std::string m_error;
};

// Whether text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace cli
