#include "jet/RowCursor.h"

#include "jet/ColumnKinds.h"
#include "jet/Complex.h"
#include "jet/DataPage.h"
#include "jet/Text.h"
#include "jet/UsageMap.h"
#include "jet/Values.h"

#include <unordered_set>

namespace jet {

RowCursor::RowCursor(const FileContext& ctx, const TableDef& def, std::string tableName)
    : m_ctx(ctx), m_def(def), m_name(std::move(tableName))
{
}

bool RowCursor::fail(const std::string& what)
{
    m_error = m_ctx.error("table " + m_name + ": " + what);
    m_onRow = false;
    return false;
}

bool RowCursor::loadPages()
{
    auto map = UsageMap::read(m_ctx, m_def.usedPages, "page usage map of table " + m_name);
    if (!map) {
        m_error = map.error();
        return false;
    }
    auto pages = map->pages(m_ctx);
    if (!pages) {
        m_error = pages.error();
        return false;
    }
    m_pages = std::move(*pages);
    return true;
}

bool RowCursor::next()
{
    m_onRow = false;
    if (m_error)
        return false;
    if (!m_started) {
        m_started = true;
        if (!loadPages())
            return false;
    }
    for (;;) {
        if (!m_page) {
            if (m_pageIndex >= m_pages.size())
                return false;
            m_pageNumber = m_pages[m_pageIndex++];
            const std::uint8_t* page = m_ctx.file.page(m_pageNumber, m_scratch);
            if (!page)
                return fail("page " + std::to_string(m_pageNumber) + " is past the end of the file");
            // The map may list pages the table no longer uses; only its own data pages count.
            DataPage view(m_ctx.format, page);
            if (!view.isDataPage() || view.owner() != m_def.page)
                continue;
            m_rowCount = view.rowCount();
            if (!view.rowTableFits())
                return fail("data page " + std::to_string(m_pageNumber) + " claims more rows than it holds");
            m_page = page;
            m_row = 0;
        }
        if (m_row >= m_rowCount) {
            m_page = nullptr;
            continue;
        }
        unsigned r = m_row++;
        RowSpan span;
        std::string why;
        if (!DataPage(m_ctx.format, m_page).row(r, span, why))
            return fail("data page " + std::to_string(m_pageNumber) + ": " + why);
        if (span.flags & kRowDeleted)
            continue;
        // An overflow row holds only a pointer to where the row now lives.
        int hops = 0;
        std::uint32_t where = m_pageNumber;
        while (span.flags & kRowOverflow) {
            if (span.length < 4 || ++hops > 4)
                return fail("data page " + std::to_string(where) + ": a damaged overflow row");
            RowPointer ptr = RowPointer::decode(get32(span.data));
            const std::uint8_t* target = m_ctx.file.page(ptr.page, m_overflowScratch);
            if (!target)
                return fail("an overflow row points to page " + std::to_string(ptr.page) +
                            ", past the end of the file");
            if (target[0] != kPageData)
                return fail("an overflow row points to page " + std::to_string(ptr.page) +
                            ", which is not a data page");
            if (!DataPage(m_ctx.format, target).row(ptr.row, span, why))
                return fail("overflow page " + std::to_string(ptr.page) + ": " + why);
            where = ptr.page;
        }
        if (span.length == 0)
            continue;
        if (!m_ctx.format.crackRow(span.data, span.length, m_def.numVarCols > 0, m_parts))
            return fail("data page " + std::to_string(where) + ", row " + std::to_string(r) +
                        ": its column data overruns the row");
        m_rowData = span.data;
        m_rowLength = span.length;
        m_onRow = true;
        return true;
    }
}

Result<Value> RowCursor::value(std::size_t column)
{
    if (column >= m_def.columns.size())
        return m_ctx.error("table " + m_name + ": no column " + std::to_string(column));
    return field(m_def.columns[column]);
}

bool RowCursor::variableField(const ColumnDef& c, const std::uint8_t*& data, std::size_t& len) const
{
    // crackRow has checked that the offsets ascend and stay inside the row.
    if (c.varIndex + 1 >= m_parts.varOffsets.size())
        return false;
    std::size_t start = m_parts.varOffsets[c.varIndex];
    std::size_t end = m_parts.varOffsets[c.varIndex + 1];
    data = m_rowData + start;
    len = end - start;
    return true;
}

Result<bool> RowCursor::appendText(std::size_t column, std::string& out)
{
    // Text, the common case, is decoded straight into out; every other kind goes through its Value.
    if (m_onRow && column < m_def.columns.size()) {
        const ColumnDef& c = m_def.columns[column];
        if (c.column.type == ColumnType::Text && c.column.kind == ColumnKind::Plain &&
            c.column.unreadable.empty()) {
            const std::uint8_t* data = nullptr;
            std::size_t len = 0;
            if (m_parts.isNull(unsigned(c.column.number)) || !variableField(c, data, len))
                return false;
            m_ctx.format.appendText(data, len, c.codePage ? c.codePage : m_ctx.codePage, out);
            return true;
        }
    }
    return Table::Cursor::appendText(column, out);
}

namespace {

// A field's bytes as the value of a type. Types of a fixed size need that many bytes, wherever the
// row keeps them.
Result<Value> decodeAs(const FileContext& ctx, ColumnType type, const std::uint8_t* data, std::size_t len,
                       std::uint8_t scale, std::uint16_t codePage, const std::string& where)
{
    const Format& f = ctx.format;
    const unsigned size = fixedSize(type);
    if (size > 0 && len < size)
        return ctx.error(where + ": a " + columnTypeName(type) + " value of " + std::to_string(len) +
                         " bytes, where it takes " + std::to_string(size));
    switch (type) {
    case ColumnType::Byte:
        return Value::fromInteger(data[0]);
    case ColumnType::Integer:
        return Value::fromInteger(std::int16_t(get16(data)));
    case ColumnType::LongInteger:
        return Value::fromInteger(std::int32_t(get32(data)));
    case ColumnType::Currency:
        return Value::fromCurrency(std::int64_t(get64(data)));
    case ColumnType::Single:
        return Value::fromDouble(values::singleToDouble(getFloat(data)));
    case ColumnType::Double:
        return Value::fromDouble(getDouble(data));
    case ColumnType::DateTime:
        return Value::fromDateTime(getDouble(data));
    case ColumnType::Guid:
        return Value::fromGuid(std::string(reinterpret_cast<const char*>(data), 16));
    case ColumnType::Numeric:
        return Value::fromDecimal(values::formatDecimal(data, scale));
    case ColumnType::ExtendedDateTime: {
        auto text = values::formatExtendedDateTime(data, len);
        if (!text)
            return ctx.error(where + ": a damaged extended date/time value");
        return Value::fromExtendedDateTime(std::move(*text));
    }
    case ColumnType::Text:
        return Value::fromText(f.decodeText(data, len, codePage));
    case ColumnType::Binary:
        return Value::fromBinary(std::string(reinterpret_cast<const char*>(data), len));
    default:
        break;
    }
    return ctx.error(where + ": column type " + columnTypeName(type) + " is not one this engine reads");
}

// The bytes of a calculated value follow a 20-byte head that gives their length; three more end it.
const std::size_t kCalculatedHead = 20;

} // namespace

Result<Value> RowCursor::field(const ColumnDef& c)
{
    if (!m_onRow)
        return m_ctx.error("table " + m_name + ": no current row");
    auto where = [&] { return "table " + m_name + ", column " + c.column.name; };
    if (!c.column.unreadable.empty())
        return m_ctx.error(where() + ": " + c.column.unreadable);
    const std::uint16_t codePage = c.codePage ? c.codePage : m_ctx.codePage;
    unsigned number = unsigned(c.column.number);
    if (c.column.type == ColumnType::Boolean && !c.calculated) {
        if (number >= m_parts.columnCount)
            return Value::null();
        return Value::fromBoolean(!m_parts.isNull(number));
    }
    if (m_parts.isNull(number))
        return Value::null();
    const std::uint8_t* data = nullptr;
    std::size_t len = 0;
    if (c.fixed) {
        len = c.calculated ? std::size_t(c.column.length) : fixedAreaSize(c);
        std::size_t start = m_ctx.format.rowCountSize + c.fixedOffset;
        if (len == 0 || start + len > m_parts.dataEnd || start + len > m_rowLength)
            return m_ctx.error(where() + ": the value overruns its row");
        data = m_rowData + start;
    } else if (!variableField(c, data, len)) {
        return Value::null();
    }
    if (c.calculated)
        return calculatedValue(c, data, len);
    if (c.complex) {
        if (len < 4)
            return m_ctx.error(where() + ": a damaged complex value");
        auto text = c.complex->text(get32(data));
        if (!text)
            return text.error();
        return *text ? Value::fromText(std::move(**text)) : Value::null();
    }
    switch (c.column.type) {
    case ColumnType::Text: {
        Value text = Value::fromText(m_ctx.format.decodeText(data, len, codePage));
        if (c.column.kind != ColumnKind::FixedText)
            return text;
        // A fixed-length text written short is padded with zero bytes, which are not characters.
        std::string t = text.bytes();
        while (!t.empty() && t.back() == '\0')
            t.pop_back();
        return Value::fromText(std::move(t));
    }
    case ColumnType::Memo:
    case ColumnType::OLE: {
        if (len == 0)
            return c.column.type == ColumnType::Memo ? Value::fromText("") : Value::fromBinary("");
        auto bytes = readLongValue(m_ctx, data, len, where());
        if (!bytes)
            return bytes.error();
        if (c.column.type == ColumnType::OLE)
            return Value::fromBinary(std::move(*bytes));
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes->data());
        return Value::fromText(m_ctx.format.decodeText(b, bytes->size(), m_ctx.codePage));
    }
    default:
        return decodeAs(m_ctx, c.column.type, data, len, c.scale, codePage, where());
    }
}

Result<Value> RowCursor::calculatedValue(const ColumnDef& c, const std::uint8_t* data, std::size_t len)
{
    const std::string where = "table " + m_name + ", column " + c.column.name;
    // A memo result is a long value whose bytes carry the head.
    std::string longValue;
    if (c.column.type == ColumnType::Memo) {
        if (len == 0)
            return Value::fromText("");
        auto bytes = readLongValue(m_ctx, data, len, where);
        if (!bytes)
            return bytes.error();
        longValue = std::move(*bytes);
        data = reinterpret_cast<const std::uint8_t*>(longValue.data());
        len = longValue.size();
    }
    if (len < kCalculatedHead || get32(data + 16) > len - kCalculatedHead)
        return m_ctx.error(where + ": a damaged calculated value");
    const std::uint8_t* result = data + kCalculatedHead;
    const std::size_t size = get32(data + 16);
    switch (c.column.type) {
    case ColumnType::Boolean:
        return Value::fromBoolean(size > 0 && result[0] != 0);
    case ColumnType::Text:
    case ColumnType::Memo:
        return Value::fromText(m_ctx.format.decodeText(result, size, m_ctx.codePage));
    case ColumnType::Numeric: {
        if (size == 0)
            return Value::null();
        auto text = values::formatWindowsDecimal(result, size);
        if (!text)
            return m_ctx.error(where + ": a damaged calculated decimal");
        return Value::fromDecimal(std::move(*text));
    }
    default:
        // A result of a fixed-size type that was null may be stored as no bytes at all.
        if (size == 0)
            return Value::null();
        return decodeAs(m_ctx, c.column.type, result, size, c.scale, m_ctx.codePage, where);
    }
}

Result<std::string> readLongValue(const FileContext& ctx, const std::uint8_t* field, std::size_t length,
                                  const std::string& where)
{
    if (length < 12)
        return ctx.error(where + ": a damaged long value");
    std::uint32_t head = get32(field);
    std::uint32_t size = head & 0x3FFFFFFF;
    std::uint32_t kind = head >> 30;
    if (kind == 2) {
        if (std::size_t(size) > length - 12)
            return ctx.error(where + ": an inline long value overruns its row");
        return std::string(reinterpret_cast<const char*>(field + 12), size);
    }
    RowPointer ptr = RowPointer::decode(get32(field + 4));
    std::vector<std::uint8_t> scratch;
    if (kind == 1) {
        const std::uint8_t* page = ctx.file.page(ptr.page, scratch);
        if (!page)
            return ctx.error(where + ": a long value points to page " + std::to_string(ptr.page) +
                             ", past the end of the file");
        RowSpan span;
        std::string why;
        if (page[0] != kPageData || !DataPage(ctx.format, page).row(ptr.row, span, why))
            return ctx.error(where + ": a long value points to a damaged page " + std::to_string(ptr.page));
        if (size > span.length)
            return ctx.error(where + ": a long value is shorter than its stated length");
        return std::string(reinterpret_cast<const char*>(span.data), size);
    }
    if (kind != 0)
        return ctx.error(where + ": a long value of an unknown kind");
    std::string out;
    std::unordered_set<std::uint32_t> seen;
    while (out.size() < size) {
        if (ptr.page == 0 || !seen.insert(ptr.encode()).second)
            return ctx.error(where + ": a long value chain " +
                             std::string(ptr.page == 0 ? "ends early" : "loops"));
        const std::uint8_t* page = ctx.file.page(ptr.page, scratch);
        if (!page)
            return ctx.error(where + ": a long value chain points to page " + std::to_string(ptr.page) +
                             ", past the end of the file");
        RowSpan span;
        std::string why;
        if (page[0] != kPageData || !DataPage(ctx.format, page).row(ptr.row, span, why) || span.length < 4)
            return ctx.error(where + ": a long value chain points to a damaged page " +
                             std::to_string(ptr.page));
        std::size_t take = std::min<std::size_t>(span.length - 4, size - out.size());
        out.append(reinterpret_cast<const char*>(span.data + 4), take);
        ptr = RowPointer::decode(get32(span.data));
    }
    return out;
}

} // namespace jet
