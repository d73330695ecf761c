#include "jet/TableDef.h"

#include "jet/Text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace jet {

bool pageRowCount(const Format& f, const std::uint8_t* page, unsigned& count)
{
    count = get16(page + f.rowCountOffset);
    return f.dataPageHeader() + 2 * std::size_t(count) <= f.pageSize;
}

bool locateRow(const Format& f, const std::uint8_t* page, unsigned row, RowSpan& out, std::string& why)
{
    unsigned count = 0;
    if (!pageRowCount(f, page, count)) {
        why = "its row table is larger than the page";
        return false;
    }
    if (row >= count) {
        why = "row " + std::to_string(row) + " does not exist";
        return false;
    }
    std::uint16_t raw = get16(page + f.dataPageHeader() + 2 * row);
    std::size_t start = raw & kRowOffsetMask;
    std::size_t end =
        row == 0 ? f.pageSize : (get16(page + f.dataPageHeader() + 2 * (row - 1)) & kRowOffsetMask);
    std::size_t tableEnd = f.dataPageHeader() + 2 * std::size_t(count);
    if (start < tableEnd || start > end || end > f.pageSize) {
        why = "row " + std::to_string(row) + " lies outside its page";
        return false;
    }
    out.data = page + start;
    out.offset = start;
    out.length = end - start;
    out.flags = raw & ~kRowOffsetMask;
    return true;
}

unsigned fixedSize(ColumnType type)
{
    switch (type) {
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::LongInteger:
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Numeric:
        return 17;
    default:
        return 0;
    }
}

bool isFixedType(ColumnType type)
{
    return type == ColumnType::Boolean || fixedSize(type) > 0;
}
bool isLongValue(ColumnType type)
{
    return type == ColumnType::Memo || type == ColumnType::OLE;
}

Result<TableDef> TableDef::read(const FileContext& ctx, std::uint32_t first, const std::string& name)
{
    const Format& f = ctx.format;
    auto bad = [&](const std::string& what) {
        return ctx.error("the definition of table " + name + " (page " + std::to_string(first) + ") " + what);
    };
    TableDef def;
    def.page = first;
    std::string stream;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t p = first;;) {
        if (!seen.insert(p).second)
            return bad("has a loop in its page chain");
        const std::uint8_t* page = ctx.file.page(p, scratch);
        if (!page)
            return bad("refers to page " + std::to_string(p) + ", past the end of the file");
        if (page[0] != kPageTableDef)
            return bad("refers to page " + std::to_string(p) + ", which is not a table definition page");
        def.pages.push_back(p);
        if (stream.empty())
            stream.assign(reinterpret_cast<const char*>(page), f.pageSize);
        else
            stream.append(reinterpret_cast<const char*>(page) + 8, f.pageSize - 8);
        p = get32(page + 4);
        if (p == 0)
            break;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::size_t size = stream.size();
    if (size < f.tdefHeaderSize)
        return bad("is truncated");
    def.numRows = get32(s + f.tdefNumRows);
    def.autoNumber = get32(s + f.tdefAutoNumber);
    def.tableType = s[f.tdefTableType];
    def.maxCols = get16(s + f.tdefMaxCols);
    def.numVarCols = get16(s + f.tdefNumVarCols);
    def.numCols = get16(s + f.tdefNumCols);
    def.numIdx = get32(s + f.tdefNumIdx);
    def.numRealIdx = get32(s + f.tdefNumRealIdx);
    def.usedPages = RowPointer::decode(get32(s + f.tdefUsedPages));
    def.freePages = RowPointer::decode(get32(s + f.tdefFreePages));
    if (def.numRealIdx > 1000 || def.numIdx > 1000)
        return bad("claims an impossible number of indexes");
    std::size_t pos = f.tdefHeaderSize + std::size_t(def.numRealIdx) * f.realIndexEntrySize;
    if (pos + std::size_t(def.numCols) * f.columnEntrySize > size)
        return bad("has more columns than it holds");
    for (unsigned i = 0; i < def.numCols; ++i) {
        const std::uint8_t* e = s + pos + std::size_t(i) * f.columnEntrySize;
        ColumnDef c;
        c.rawType = e[0];
        c.column.type = static_cast<ColumnType>(e[0]);
        c.column.number = get16(e + f.colNumber);
        c.varIndex = get16(e + f.colVarIndex);
        c.flags = e[f.colFlags];
        c.fixed = (c.flags & 0x01) != 0;
        c.fixedOffset = get16(e + f.colFixedOffset);
        c.column.length = get16(e + f.colLength);
        c.compressed = f.colMiscFlags != 0 && (e[f.colMiscFlags] & 0x01) != 0;
        c.column.autonumber = (c.flags & 0x04) != 0 || (c.flags & 0x40) != 0;
        if (c.column.type == ColumnType::Numeric) {
            c.precision = e[f.colPrecision];
            c.scale = e[f.colScale];
        }
        if (c.column.type == ColumnType::Text || c.column.type == ColumnType::Memo) {
            if (f.colCodePage != 0)
                c.codePage = get16(e + f.colCodePage);
            c.sortOrder = get16(e + f.colSortOrder);
            if (f.colSortVersion != 0)
                c.sortVersion = e[f.colSortVersion];
        }
        def.columns.push_back(c);
    }
    pos += std::size_t(def.numCols) * f.columnEntrySize;
    for (unsigned i = 0; i < def.numCols; ++i) {
        if (pos + f.nameLengthSize > size)
            return bad("is truncated in its column names");
        std::size_t len = f.nameLengthSize == 1 ? s[pos] : get16(s + pos);
        pos += f.nameLengthSize;
        if (pos + len > size)
            return bad("is truncated in its column names");
        def.columns[i].column.name = f.decodeText(s + pos, len, ctx.codePage);
        pos += len;
    }
    std::vector<unsigned> numbers;
    for (const ColumnDef& c : def.columns)
        numbers.push_back(unsigned(c.column.number));
    std::string why;
    if (!readIndexes(f, s, size, pos, def.numRealIdx, def.numIdx, numbers, ctx.codePage, def.indexes, why))
        return bad(why);
    std::stable_sort(def.columns.begin(), def.columns.end(), [](const ColumnDef& a, const ColumnDef& b) {
        return a.column.number < b.column.number;
    });
    return def;
}

// ---- usage maps ----

Result<UsageMap> UsageMap::read(const FileContext& ctx, RowPointer where, const std::string& what)
{
    UsageMap map;
    map.m_where = where;
    map.m_what = what;
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* page = ctx.file.page(where.page, scratch);
    if (!page)
        return ctx.error("the " + what + " lies on page " + std::to_string(where.page) +
                         ", past the end of the file");
    if (page[0] != kPageData)
        return ctx.error("the " + what + " points to page " + std::to_string(where.page) +
                         ", which is not a data page");
    RowSpan span;
    std::string why;
    if (!locateRow(ctx.format, page, where.row, span, why))
        return ctx.error("the " + what + " on page " + std::to_string(where.page) + ": " + why);
    if (span.length < 1)
        return ctx.error("the " + what + " is empty");
    map.m_type = span.data[0];
    map.m_length = span.length;
    if (map.m_type == 0 && span.length < 5)
        return ctx.error("the " + what + " is truncated");
    if (map.m_type > 1)
        return ctx.error("the " + what + " has an unknown map type " + std::to_string(map.m_type));
    return map;
}

Result<std::uint8_t*> UsageMap::rowBytes(const FileContext& ctx)
{
    std::uint8_t* page = ctx.file.writable(m_where.page);
    if (!page)
        return ctx.error("the " + m_what + " is gone");
    RowSpan span;
    std::string why;
    if (!locateRow(ctx.format, page, m_where.row, span, why) || span.length != m_length)
        return ctx.error("the " + m_what + " is damaged");
    return page + span.offset;
}

Result<std::vector<std::uint32_t>> UsageMap::pages(const FileContext& ctx) const
{
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* page = ctx.file.page(m_where.page, scratch);
    RowSpan span;
    std::string why;
    if (!page || !locateRow(ctx.format, page, m_where.row, span, why) || span.length != m_length)
        return ctx.error("the " + m_what + " is damaged");
    std::string row(reinterpret_cast<const char*>(span.data), span.length); // the scratch is reused below
    const auto* r = reinterpret_cast<const std::uint8_t*>(row.data());
    std::vector<std::uint32_t> out;
    std::uint64_t count = ctx.file.pageCount();
    auto add = [&](std::uint64_t p) -> bool {
        if (p >= count)
            return false;
        out.push_back(std::uint32_t(p));
        return true;
    };
    if (m_type == 0) {
        std::uint64_t start = get32(r + 1);
        for (std::size_t i = 5; i < row.size(); ++i) {
            if (!r[i])
                continue;
            for (int b = 0; b < 8; ++b)
                if (r[i] & (1 << b))
                    if (!add(start + (i - 5) * 8 + b))
                        return ctx.error("the " + m_what + " lists page " +
                                         std::to_string(start + (i - 5) * 8 + b) +
                                         ", past the end of the file");
        }
        return out;
    }
    std::uint64_t bitsPerPage = std::uint64_t(ctx.format.pageSize - 4) * 8;
    std::vector<std::uint8_t> mapScratch;
    for (std::size_t slot = 0; slot < (row.size() - 1) / 4; ++slot) {
        std::uint32_t mp = get32(r + 1 + 4 * slot);
        if (mp == 0)
            continue;
        const std::uint8_t* bitmap = ctx.file.page(mp, mapScratch);
        if (!bitmap)
            return ctx.error("the " + m_what + " refers to map page " + std::to_string(mp) +
                             ", past the end of the file");
        if (bitmap[0] != kPageUsageMap)
            return ctx.error("the " + m_what + " refers to page " + std::to_string(mp) +
                             ", which is not a usage map page");
        for (std::size_t i = 4; i < ctx.format.pageSize; ++i) {
            if (!bitmap[i])
                continue;
            for (int b = 0; b < 8; ++b)
                if (bitmap[i] & (1 << b)) {
                    std::uint64_t p = slot * bitsPerPage + (i - 4) * 8 + b;
                    if (!add(p))
                        return ctx.error("the " + m_what + " lists page " + std::to_string(p) +
                                         ", past the end of the file");
                }
        }
    }
    return out;
}

Result<void> UsageMap::toReference(const FileContext& ctx)
{
    auto current = pages(ctx);
    if (!current)
        return current.error();
    auto row = rowBytes(ctx);
    if (!row)
        return row.error();
    std::uint8_t* r = *row;
    r[0] = 1;
    std::memset(r + 1, 0, m_length - 1);
    m_type = 1;
    for (std::uint32_t p : *current) {
        auto done = set(ctx, p, true);
        if (!done)
            return done;
    }
    return {};
}

Result<void> UsageMap::set(const FileContext& ctx, std::uint32_t target, bool on)
{
    if (m_type == 0) {
        auto row = rowBytes(ctx);
        if (!row)
            return row.error();
        std::uint8_t* r = *row;
        std::uint32_t start = get32(r + 1);
        std::uint64_t bits = std::uint64_t(m_length - 5) * 8;
        if (target >= start && target - start < bits) {
            std::uint64_t i = target - start;
            if (on)
                r[5 + i / 8] |= std::uint8_t(1u << (i % 8));
            else
                r[5 + i / 8] &= std::uint8_t(~(1u << (i % 8)));
            return {};
        }
        if (!on)
            return {};
        if (m_length < 5)
            return ctx.error("the " + m_what + " is too small to grow");
        auto converted = toReference(ctx);
        if (!converted)
            return converted;
    }
    std::uint64_t bitsPerPage = std::uint64_t(ctx.format.pageSize - 4) * 8;
    std::size_t slot = std::size_t(target / bitsPerPage);
    std::uint64_t bit = target % bitsPerPage;
    if (slot >= (m_length - 1) / 4)
        return ctx.error("the " + m_what + " cannot cover page " + std::to_string(target));
    auto row = rowBytes(ctx);
    if (!row)
        return row.error();
    std::uint32_t mp = get32(*row + 1 + 4 * slot);
    if (mp == 0) {
        if (!on)
            return {};
        mp = ctx.file.allocate();
        std::uint8_t* bitmap = ctx.file.writable(mp);
        bitmap[0] = kPageUsageMap;
        bitmap[1] = 0x01;
        auto again = rowBytes(ctx);
        if (!again)
            return again.error();
        put32(*again + 1 + 4 * slot, mp);
    }
    std::uint8_t* bitmap = ctx.file.writable(mp);
    if (!bitmap || bitmap[0] != kPageUsageMap)
        return ctx.error("the " + m_what + " refers to a damaged usage map page");
    if (on)
        bitmap[4 + bit / 8] |= std::uint8_t(1u << (bit % 8));
    else
        bitmap[4 + bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
    return {};
}

// ---- new table definitions ----

namespace {

std::string encodeName(const Format& f, const std::string& name)
{
    auto units = text::utf8ToUtf16(name).value_or(u"?");
    std::string bytes = f.encodeText(units, false, 1252).value_or("?");
    std::string out;
    if (f.nameLengthSize == 1) {
        out += char(std::min<std::size_t>(bytes.size(), 255));
        out += bytes.substr(0, 255);
    } else {
        out += char(bytes.size() & 0xFF);
        out += char(bytes.size() >> 8);
        out += bytes;
    }
    return out;
}

std::string tableDefStream(const Format& f, const NewTable& t)
{
    const std::vector<NewColumn>& columns = t.columns;
    std::string s(f.tdefHeaderSize, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(s.data());
    h[0] = kPageTableDef;
    h[1] = 0x01;
    if (f.version == Version::Jet3) {
        h[2] = 'V';
        h[3] = 'C';
    } else {
        put32(h + 12, 1625);
    }
    bool autonumber = false;
    unsigned varCount = 0;
    for (const NewColumn& c : columns) {
        autonumber = autonumber || c.autonumber;
        if (!isFixedType(c.type))
            ++varCount;
    }
    put32(h + f.tdefAutoNumber, autonumber ? 1 : 0);
    if (f.version != Version::Jet3 && autonumber)
        h[24] = 0x01;
    h[f.tdefTableType] = t.system ? 0x53 : 0x4E;
    put16(h + f.tdefMaxCols, unsigned(columns.size()));
    put16(h + f.tdefNumVarCols, varCount);
    put16(h + f.tdefNumCols, unsigned(columns.size()));
    unsigned indexes = t.indexedColumn >= 0 ? 1 : 0;
    put32(h + f.tdefNumIdx, indexes);
    put32(h + f.tdefNumRealIdx, indexes);
    put32(h + f.tdefUsedPages, t.usedPages.encode());
    put32(h + f.tdefFreePages, t.freePages.encode());
    s.append(indexes * f.realIndexEntrySize, '\0');

    unsigned fixedOffset = 0, varIndex = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const NewColumn& c = columns[i];
        std::string e(f.columnEntrySize, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(e.data());
        p[0] = static_cast<std::uint8_t>(c.type);
        if (f.version != Version::Jet3)
            put32(p + 1, 1625);
        put16(p + f.colNumber, unsigned(i));
        put16(p + f.colRowNumber, unsigned(i));
        bool fixed = isFixedType(c.type);
        std::uint8_t flags = 0x02;
        if (fixed)
            flags |= 0x01;
        if (c.autonumber && c.type == ColumnType::LongInteger)
            flags |= 0x04;
        if (c.autonumber && c.type == ColumnType::Guid)
            flags |= 0x40;
        p[f.colFlags] = flags;
        if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
            put16(p + f.colSortOrder, 0x0409);
            if (f.colCodePage != 0)
                put16(p + f.colCodePage, 1252);
            if (f.colMiscFlags != 0)
                p[f.colMiscFlags] = 0x01; // Unicode compression
        }
        if (c.type == ColumnType::Numeric) {
            p[f.colPrecision] = c.precision;
            p[f.colScale] = c.scale;
        }
        if (fixed) {
            put16(p + f.colFixedOffset, fixedOffset);
            fixedOffset += fixedSize(c.type);
            put16(p + f.colLength, c.type == ColumnType::Boolean ? 1 : fixedSize(c.type));
        } else {
            put16(p + f.colVarIndex, varIndex++);
            put16(p + f.colLength, c.length);
        }
        s += e;
    }
    for (const NewColumn& c : columns)
        s += encodeName(f, c.name);
    if (indexes) {
        std::string d(f.realIndexDefSize, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(d.data());
        std::size_t at = f.version == Version::Jet3 ? 0 : 4;
        for (int k = 0; k < 10; ++k) {
            put16(p + at + 3 * k, k == 0 ? unsigned(t.indexedColumn) : 0xFFFF);
            p[at + 3 * k + 2] = k == 0 ? 0x01 : 0x00;
        }
        at += 30;
        put32(p + at, t.indexUsedPages.encode());
        put32(p + at + 4, t.indexRoot);
        p[f.realIndexFlagsAt] = f.version == Version::Jet3 ? 0x00 : kIndexJet4Flag;
        s += d;
        std::string l(f.logicalIndexSize, '\0');
        auto* q = reinterpret_cast<std::uint8_t*>(l.data());
        std::size_t b = f.version == Version::Jet3 ? 0 : 4;
        put32(q + b, 0);              // index number
        put32(q + b + 4, 0);          // physical index it uses
        put32(q + b + 9, 0xFFFFFFFF); // not a foreign key
        s += l;
        s += encodeName(f, columns[std::size_t(t.indexedColumn)].name);
    }
    s += char(0xFF);
    s += char(0xFF);
    put32(reinterpret_cast<std::uint8_t*>(s.data()) + 8, std::uint32_t(s.size() - 8));
    return s;
}

} // namespace

std::size_t tableDefPageCount(const Format& f, const NewTable& table)
{
    std::size_t len = tableDefStream(f, table).size();
    if (len <= f.pageSize)
        return 1;
    return 1 + (len - f.pageSize + (f.pageSize - 8) - 1) / (f.pageSize - 8);
}

std::vector<std::string> buildTableDef(const Format& f, const NewTable& table,
                                       const std::vector<std::uint32_t>& pages)
{
    std::string s = tableDefStream(f, table);
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string page(f.pageSize, '\0');
        std::size_t room = i == 0 ? f.pageSize : f.pageSize - 8;
        std::size_t at = i == 0 ? 0 : 8;
        std::size_t n = std::min(room, s.size() - std::min(pos, s.size()));
        if (n > 0)
            std::memcpy(page.data() + at, s.data() + pos, n);
        pos += n;
        auto* p = reinterpret_cast<std::uint8_t*>(page.data());
        p[0] = kPageTableDef;
        p[1] = 0x01;
        if (f.version == Version::Jet3) {
            p[2] = 'V';
            p[3] = 'C';
        } else {
            std::size_t used = at + n;
            put16(p + 2, used + 8 <= f.pageSize ? unsigned(f.pageSize - used - 8) : 0);
        }
        put32(p + 4, i + 1 < pages.size() ? pages[i + 1] : 0);
        out.push_back(std::move(page));
    }
    return out;
}

} // namespace jet
