#include "jet/RowCursor.h"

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
        if (c.column.type == ColumnType::Text && !c.fixed) {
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

Result<Value> RowCursor::field(const ColumnDef& c)
{
    if (!m_onRow)
        return m_ctx.error("table " + m_name + ": no current row");
    const Format& f = m_ctx.format;
    auto where = [&] { return "table " + m_name + ", column " + c.column.name; };
    unsigned number = unsigned(c.column.number);
    if (c.column.type == ColumnType::Boolean) {
        if (number >= m_parts.columnCount)
            return Value::null();
        return Value::fromBoolean(!m_parts.isNull(number));
    }
    if (m_parts.isNull(number))
        return Value::null();
    const std::uint8_t* data = nullptr;
    std::size_t len = 0;
    if (c.fixed) {
        len = fixedSize(c.column.type);
        std::size_t start = f.rowCountSize + c.fixedOffset;
        if (len == 0 || start + len > m_parts.dataEnd || start + len > m_rowLength)
            return m_ctx.error(where() + ": the value overruns its row");
        data = m_rowData + start;
    } else if (!variableField(c, data, len)) {
        return Value::null();
    }
    switch (c.column.type) {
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
        return Value::fromDecimal(values::formatDecimal(data, c.scale));
    case ColumnType::Text:
        return Value::fromText(f.decodeText(data, len, c.codePage ? c.codePage : m_ctx.codePage));
    case ColumnType::Binary:
        return Value::fromBinary(std::string(reinterpret_cast<const char*>(data), len));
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
        return Value::fromText(f.decodeText(b, bytes->size(), m_ctx.codePage));
    }
    default:
        break;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c.rawType);
    return m_ctx.error(where() + ": column type " + hex + " is not one this engine reads");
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
