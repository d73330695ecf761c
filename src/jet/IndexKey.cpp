#include "jet/IndexKey.h"

#include "jet/Format.h"
#include "jet/SortTables.h"
#include "jet/TableDef.h"
#include "jet/Text.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

const std::uint8_t kAscendingStart = 0x7F;
const std::uint8_t kDescendingStart = 0x80;
const std::uint8_t kAscendingNull = 0x00;
const std::uint8_t kDescendingNull = 0xFF;
const std::size_t kMaxKeyChars = 255;

// One character's line of a sort table, parsed.
struct Code {
    char kind = 'X';
    std::uint8_t crazy = 0;
    std::uint8_t modifier = 0;
    std::uint8_t inlineLength = 0;
    std::uint8_t extraLength = 0;
    std::uint8_t unprintableLength = 0;
    std::uint32_t at = 0; // of the inline, extra and unprintable bytes in the pool, in that order
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Hex digits to bytes; an odd count has lost its leading zero.
std::uint8_t appendHex(std::string_view hex, std::string& pool)
{
    std::size_t before = pool.size();
    std::size_t i = 0;
    if (hex.size() % 2) {
        pool += char(hexValue(hex[0]));
        i = 1;
    }
    for (; i + 1 < hex.size(); i += 2)
        pool += char(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
    return std::uint8_t(pool.size() - before);
}

class SortTable {
public:
    // The tables' lines, in character order; skipSurrogates leaves U+D800 to U+DFFF without a line.
    SortTable(std::initializer_list<std::pair<const char*, char16_t>> parts, bool skipSurrogates)
    {
        m_codes.resize(0x10000);
        m_known.assign(0x10000, false);
        for (auto [text, first] : parts) {
            std::uint32_t c = first;
            std::string_view rest(text);
            while (!rest.empty() && c < 0x10000) {
                if (skipSurrogates && c >= 0xD800 && c <= 0xDFFF) {
                    c = 0xE000;
                    continue;
                }
                std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                m_codes[c] = parse(line);
                m_known[c] = true;
                ++c;
            }
        }
    }
    const Code* find(char32_t c) const { return c < 0x10000 && m_known[c] ? &m_codes[c] : nullptr; }
    std::string_view bytes(std::uint32_t at, std::size_t n) const
    {
        return std::string_view(m_pool).substr(at, n);
    }
    void alias(char32_t from, char32_t to)
    {
        m_codes[from] = m_codes[to];
        m_known[from] = true;
    }

private:
    Code parse(std::string_view line)
    {
        Code code;
        if (line.empty())
            return code;
        code.kind = line[0];
        std::string_view fields[3];
        std::size_t n = 0;
        std::string_view rest = line.substr(1);
        while (n < 3) {
            std::size_t comma = rest.find(',');
            fields[n++] = rest.substr(0, comma);
            if (comma == std::string_view::npos)
                break;
            rest = rest.substr(comma + 1);
        }
        code.at = std::uint32_t(m_pool.size());
        switch (code.kind) {
        case 'S':
        case 'G':
            code.inlineLength = appendHex(fields[0], m_pool);
            break;
        case 'I':
            code.inlineLength = appendHex(fields[0], m_pool);
            code.extraLength = appendHex(fields[1], m_pool);
            break;
        case 'U':
            code.unprintableLength = appendHex(fields[0], m_pool);
            break;
        case 'P': {
            std::string one;
            appendHex(fields[0], one);
            code.modifier = one.empty() ? 0 : std::uint8_t(one[0]);
            break;
        }
        case 'Z':
            code.inlineLength = appendHex(fields[0], m_pool);
            code.extraLength = appendHex(fields[1], m_pool);
            code.crazy = fields[2] == "1" ? 0x02 : 0x03;
            break;
        default:
            code.kind = 'X';
        }
        return code;
    }

    std::vector<Code> m_codes;
    std::vector<bool> m_known;
    std::string m_pool;
};

const SortTable& generalLegacy()
{
    static const SortTable table(
        {{sorttables::kGeneralLegacyLow, 0x0000}, {sorttables::kGeneralLegacyHigh, 0x0100}}, true);
    return table;
}

const SortTable& general97()
{
    static const SortTable table = [] {
        SortTable t({{sorttables::kGeneral97, 0x0000}}, false);
        std::string_view rest(sorttables::kGeneral97Mappings);
        while (!rest.empty()) {
            std::size_t end = rest.find(';');
            std::string_view pair = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            std::size_t comma = pair.find(',');
            char32_t from = char32_t(std::stoul(std::string(pair.substr(0, comma))));
            char32_t to = char32_t(std::stoul(std::string(pair.substr(comma + 1))));
            t.alias(from, to);
        }
        return t;
    }();
    return table;
}

void flip(std::string& s, std::size_t from)
{
    for (std::size_t i = from; i < s.size(); ++i)
        s[i] = char(~std::uint8_t(s[i]));
}

// The text a key is made of: at most 255 characters, trailing blanks dropped.
std::u16string_view keyText(std::u16string_view text)
{
    text = text.substr(0, kMaxKeyChars);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

char32_t fullCharacter(std::u16string_view text, std::size_t i)
{
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    return c;
}

// Jet 4, "General" 1033 as Access 2000 to 2003 keep it. The key is the characters' inline codes, an
// end mark, then the sections the text needs: accent codes (one per character, 02 for none, trailing
// ones dropped), the flags of case and width distinctions packed three to a byte, and the positions
// and codes of the characters left out of the inline part.
bool appendGeneralLegacy(std::u16string_view text, bool ascending, std::string& out, char32_t* bad)
{
    const SortTable& table = generalLegacy();
    std::size_t start = out.size();
    std::string extra, unprintable, crazy;
    bool haveExtra = false, haveUnprintable = false;
    std::size_t extraChars = 0, unprintablePrefix = 0, offset = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Code* code = isSurrogate(text[i]) ? nullptr : table.find(text[i]);
        if (!code) {
            *bad = fullCharacter(text, i);
            return false;
        }
        std::size_t current = offset;
        if (code->inlineLength) {
            out += table.bytes(code->at, code->inlineLength);
            ++offset;
        }
        if (code->kind == 'S')
            continue;
        if (code->extraLength || code->modifier) {
            haveExtra = true;
            if (extraChars < current) {
                extra.append(current - extraChars, '\x02');
                extraChars = current;
            }
            if (code->extraLength) {
                extra += table.bytes(code->at + code->inlineLength, code->extraLength);
                ++extraChars;
            } else if (!extra.empty()) {
                extra.back() = char(std::uint8_t(extra.back()) + code->modifier);
            } else {
                extra += char(code->modifier);
                unprintablePrefix = 1;
            }
        }
        if (code->unprintableLength) {
            haveUnprintable = true;
            std::size_t position = current;
            if (haveExtra)
                position = extra.size() + (current - extraChars) - unprintablePrefix;
            unsigned mark = unsigned(7 + 4 * position) | 0x8000;
            unprintable += char((mark >> 8) & 0xFF);
            unprintable += char(mark & 0xFF);
            unprintable += '\x06';
            unprintable +=
                table.bytes(code->at + code->inlineLength + code->extraLength, code->unprintableLength);
        }
        if (code->crazy)
            crazy += char(code->crazy);
    }
    out += '\x01';
    while (!extra.empty() && std::uint8_t(extra.back()) <= 0x02)
        extra.pop_back();
    bool haveCrazy = !crazy.empty();
    if (!extra.empty() || haveUnprintable || haveCrazy) {
        out += extra;
        if (haveCrazy || haveUnprintable) {
            out += "\x01\x01";
            if (haveCrazy) {
                while (!crazy.empty() && crazy.back() == '\x03')
                    crazy.pop_back();
                std::uint8_t packed = 0x80;
                int used = 0;
                for (char flag : crazy) {
                    packed |= std::uint8_t(std::uint8_t(flag) << ((2 - used) * 2));
                    if (++used == 3) {
                        out += char(packed);
                        packed = 0x80;
                        used = 0;
                    }
                }
                if (used > 0)
                    out += char(packed);
                out += "\xFF\x02\x80\xFF\x80";
                if (haveUnprintable)
                    out += '\xFF';
            }
            if (haveUnprintable) {
                out += '\x01';
                out += unprintable;
            }
        }
    }
    if (!ascending) {
        out += '\x00';
        flip(out, start);
    }
    out += '\x00';
    return true;
}

// Jet 3, "General 97": the inline codes, then the accent codes as nibbles between two zero nibbles
// (02 standing for each character that takes a place but has no accent), or a single 00.
bool appendGeneral97(std::u16string_view text, bool ascending, std::string& out, char32_t* bad)
{
    const SortTable& table = general97();
    std::size_t start = out.size();
    std::string nibbles;
    std::size_t nibbleCount = 0;
    auto nibble = [&](std::uint8_t v) {
        if (nibbleCount % 2 == 0)
            nibbles += char((v & 0x0F) << 4);
        else
            nibbles.back() = char(std::uint8_t(nibbles.back()) | (v & 0x0F));
        ++nibbleCount;
    };
    std::size_t significant = 0;
    bool haveExtra = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (isSurrogate(c)) {
            *bad = fullCharacter(text, i);
            return false;
        }
        const Code* code = table.find(c);
        if (!code)
            continue; // characters beyond the mapped ones leave no trace
        if (code->inlineLength)
            out += table.bytes(code->at, code->inlineLength);
        if (c == 0xDF) {
            significant += 2; // Access sorts it as the two s's it stands for, each taking a place
            continue;
        }
        if (code->kind == 'S')
            continue;
        if (code->kind == 'G') {
            ++significant;
            continue;
        }
        if (code->extraLength) {
            if (!haveExtra) {
                haveExtra = true;
                nibble(0);
            }
            for (; significant > 0; --significant)
                nibble(0x02);
            nibble(std::uint8_t(table.bytes(code->at + code->inlineLength, 1)[0]));
        }
    }
    if (haveExtra) {
        nibble(0);
        out += nibbles;
    } else {
        out += '\x00';
    }
    if (!ascending)
        flip(out, start);
    return true;
}

// Binary and GUIDs: eight-byte groups, each followed by 09 when more follow or by the count of bytes
// it holds (padded with zeros) when it is the last.
void appendGroups(std::string_view data, bool ascending, std::string& out)
{
    std::size_t pos = 0;
    while (data.size() - pos > 8) {
        std::size_t at = out.size();
        out.append(data.substr(pos, 8));
        if (!ascending)
            flip(out, at);
        out += '\x09';
        pos += 8;
    }
    std::size_t left = data.size() - pos;
    if (left > 0) {
        std::size_t at = out.size();
        out.append(data.substr(pos));
        out.append(8 - left, '\0');
        out += char(left);
        if (!ascending)
            flip(out, at);
    }
}

} // namespace

TextOrder textOrder(const Format& f, std::uint16_t sortOrder, std::uint8_t sortVersion)
{
    if (sortOrder != 1033)
        return TextOrder::None;
    if (f.version == Version::Jet3)
        return TextOrder::General97;
    return sortVersion == 0 ? TextOrder::GeneralLegacy : TextOrder::None;
}

bool appendKeyPart(ColumnType type, TextOrder order, bool ascending, const KeyField& value, std::string& out,
                   char32_t* bad)
{
    if (type == ColumnType::Boolean) {
        out += char(ascending ? kAscendingStart : kDescendingStart);
        out += char(value.truth == ascending ? 0x00 : 0xFF);
        return true;
    }
    if (value.null) {
        out += char(ascending ? kAscendingNull : kDescendingNull);
        return true;
    }
    out += char(ascending ? kAscendingStart : kDescendingStart);
    std::size_t at = out.size();
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        std::u16string_view text = keyText(value.text);
        if (order == TextOrder::General97)
            return appendGeneral97(text, ascending, out, bad);
        return appendGeneralLegacy(text, ascending, out, bad);
    }
    case ColumnType::Binary:
        appendGroups(value.stored, ascending, out);
        return true;
    case ColumnType::Guid: {
        // Stored with its first three fields little-endian; keys sort it in its written order.
        std::string g(value.stored);
        if (g.size() == 16) {
            std::reverse(g.begin(), g.begin() + 4);
            std::reverse(g.begin() + 4, g.begin() + 6);
            std::reverse(g.begin() + 6, g.begin() + 8);
        }
        appendGroups(g, ascending, out);
        return true;
    }
    default:
        break;
    }
    // Numbers: big-endian, the sign bit turned so that negatives sort first.
    out.append(value.stored.rbegin(), value.stored.rend());
    if (out.size() == at)
        return true;
    auto first = reinterpret_cast<std::uint8_t*>(out.data() + at);
    switch (type) {
    case ColumnType::Byte:
        if (!ascending)
            flip(out, at);
        break;
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime: {
        bool negative = (*first & 0x80) != 0;
        if (!negative)
            *first ^= 0x80;
        if (negative == ascending)
            flip(out, at);
        break;
    }
    default: // integers, long integers, currency
        *first ^= 0x80;
        if (!ascending)
            flip(out, at);
    }
    return true;
}

void keyFieldFromValue(ColumnType type, const Value& value, KeyField& field, std::string& bytes,
                       std::u16string& units)
{
    field = KeyField{};
    if (type == ColumnType::Boolean) {
        field.null = false;
        field.truth = !value.isNull() && value.boolean();
        return;
    }
    if (value.isNull())
        return;
    field.null = false;
    auto fixed = [&](std::size_t n) {
        bytes.assign(n, '\0');
        return reinterpret_cast<std::uint8_t*>(bytes.data());
    };
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (!text::utf8ToUtf16(value.bytes(), units))
            units.clear();
        field.text = units;
        return;
    case ColumnType::Byte:
        fixed(1)[0] = std::uint8_t(value.integer());
        break;
    case ColumnType::Integer:
        put16(fixed(2), std::uint32_t(value.integer()));
        break;
    case ColumnType::LongInteger:
        put32(fixed(4), std::uint32_t(value.integer()));
        break;
    case ColumnType::Currency:
        put64(fixed(8), std::uint64_t(value.integer()));
        break;
    case ColumnType::Single:
        putFloat(fixed(4), float(value.real()));
        break;
    case ColumnType::Double:
    case ColumnType::DateTime:
        putDouble(fixed(8), value.real());
        break;
    default:
        bytes = value.bytes();
    }
    field.stored = bytes;
}

Result<KeyEncoder> KeyEncoder::make(const Format& f, const TableDef& def, const PhysicalIndex& index)
{
    KeyEncoder encoder;
    for (const IndexColumn& ic : index.columns) {
        auto it = std::find_if(def.columns.begin(), def.columns.end(), [&](const ColumnDef& c) {
            return unsigned(c.column.number) == ic.columnNumber;
        });
        if (it == def.columns.end())
            return Error{"an index names column number " + std::to_string(ic.columnNumber) +
                         ", which does not exist"};
        Part part;
        part.field = std::size_t(it - def.columns.begin());
        part.type = it->column.type;
        part.ascending = ic.ascending;
        switch (part.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            part.order = textOrder(f, it->sortOrder, it->sortVersion);
            if (part.order == TextOrder::None)
                return Error{"column " + it->column.name + " is indexed in sort order " +
                             std::to_string(it->sortOrder) + " (version " + std::to_string(it->sortVersion) +
                             "), whose keys this engine cannot make"};
            break;
        case ColumnType::Numeric:
        case ColumnType::OLE:
            return Error{"column " + it->column.name +
                         " is indexed with a type whose keys this engine cannot make"};
        default:
            if (!isFixedType(part.type) && part.type != ColumnType::Binary)
                return Error{"column " + it->column.name +
                             " is indexed with a type whose keys this engine cannot make"};
        }
        encoder.m_parts.push_back(part);
    }
    return encoder;
}

bool KeyEncoder::encode(const std::vector<KeyField>& fields, std::string& out, char32_t* bad,
                        std::size_t* badField) const
{
    for (const Part& p : m_parts) {
        if (!appendKeyPart(p.type, p.order, p.ascending, fields[p.field], out, bad)) {
            *badField = p.field;
            return false;
        }
    }
    return true;
}

bool KeyEncoder::allNull(const std::vector<KeyField>& fields) const
{
    for (const Part& p : m_parts)
        if (p.type == ColumnType::Boolean || !fields[p.field].null)
            return false;
    return true;
}

} // namespace jet
