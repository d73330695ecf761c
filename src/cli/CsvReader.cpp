/*
 * Reads CSV text one record at a time and checks byte strings for valid UTF-8. Each call of next
 * skips blank lines, fills the caller's record field by field and stops after the line end. The
 * position, the line number and the error text carry over between calls. An error makes later
 * calls return false until rewind clears it.
 */
#include "cli/CsvReader.h"

namespace cli {

// Skips a UTF-8 byte order mark, which would otherwise become part of the first field.
CsvReader::CsvReader(std::string_view text) : m_text(text)
{
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
}

// Position and line have to go back together, or later errors would name the wrong line.
void CsvReader::rewind(const Mark& at)
{
    m_pos = at.position;
    m_line = at.line;
    m_error.clear();
}

bool CsvReader::fail(const std::string& what)
{
    m_error = "line " + std::to_string(m_line) + ": " + what;
    return false;
}

// False means either the end of the text or an error, and only the error text tells them apart.
// After an error the record may hold the fields read so far.
bool CsvReader::next(CsvRecord& record)
{
    // The record's fields are filled in place, so their strings keep their room from record to
    // record; what is left over from a longer record is dropped at the end.
    std::size_t count = 0;
    // Hands out the next slot, which may still hold a value from an earlier record, so whoever
    // takes it must overwrite or reset it.
    const auto field = [&]() -> CsvField& {
        if (count == record.size())
            record.emplace_back();
        return record[count++];
    };
    const bool read = nextInto(field);
    record.resize(count);
    return read;
}

template <typename NextField> bool CsvReader::nextInto(const NextField& field)
{
    const std::size_t n = m_text.size();
    // Blank lines hold no record.
    for (;;) {
        if (m_pos < n && m_text[m_pos] == '\n') {
            ++m_pos;
        } else if (m_pos + 1 < n && m_text[m_pos] == '\r' && m_text[m_pos + 1] == '\n') {
            m_pos += 2;
        } else {
            break;
        }
        ++m_line;
    }
    if (!m_error.empty() || m_pos >= n)
        return false;
    // Kept apart from m_line, which moves on when a quoted field spans several lines.
    m_recordLine = m_line;
    for (;;) {
        // One field, starting at m_pos.
        if (m_pos < n && m_text[m_pos] == '"') {
            CsvField& out = field();
            if (!out)
                out.emplace();
            std::string& value = *out;
            value.clear();
            ++m_pos;
            // Each pass takes the text up to the next quote. A doubled quote adds one quote and
            // goes on, so "a""b" between its outer quotes gives a"b; a single one closes the
            // field.
            for (;;) {
                const std::size_t quote = m_text.find('"', m_pos);
                if (quote == std::string_view::npos)
                    return fail("a quoted field is not closed");
                const std::string_view piece = m_text.substr(m_pos, quote - m_pos);
                // Line breaks inside quotes belong to the value but still count, so that later
                // errors name the right line.
                for (char c : piece)
                    m_line += c == '\n';
                value.append(piece);
                m_pos = quote + 1;
                if (m_pos < n && m_text[m_pos] == '"') {
                    value.push_back('"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos < n && m_text[m_pos] != ',' && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
                return fail("text follows a closing quote");
        } else {
            std::size_t end = m_pos;
            while (end < n && m_text[end] != ',' && m_text[end] != '\n' && m_text[end] != '\r') {
                if (m_text[end] == '"')
                    return fail("a quote inside an unquoted field");
                ++end;
            }
            CsvField& out = field();
            // An empty unquoted field becomes null, while a quoted empty one stays an empty
            // string. After a trailing comma this also yields a last null field: "a," has two
            // fields.
            if (end == m_pos) {
                out.reset();
            } else {
                if (!out)
                    out.emplace();
                out->assign(m_text.substr(m_pos, end - m_pos));
            }
            m_pos = end;
        }
        if (m_pos >= n)
            return true;
        const char c = m_text[m_pos];
        if (c == ',') {
            ++m_pos;
            continue;
        }
        // The end of the record: LF or CRLF.
        if (c == '\r') {
            // A carriage return counts as a line end only together with a line feed, so one at the
            // very end of the text is refused too.
            if (m_pos + 1 >= n || m_text[m_pos + 1] != '\n')
                return fail("a carriage return outside quotes that ends no line");
            ++m_pos;
        }
        ++m_pos;
        ++m_line;
        return true;
    }
}

// Takes the length from the lead byte, then gathers six bits from each following byte: C3 A9 gives
// 3, then (3 << 6) | 0x29 = 0xE9. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is
        // refused. Lead bytes F5 to F7 pass the mask above and are caught by the upper limit.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace cli
