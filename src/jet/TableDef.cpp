#include "jet/TableDef.h"

#include "jet/ColumnKinds.h"
#include "jet/DataPage.h"
#include "jet/Text.h"
#include "jet/Values.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace jet {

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
    case ColumnType::Complex:
        return 4;
    case ColumnType::ExtendedDateTime:
        return unsigned(values::kExtendedDateTimeSize);
    default:
        return 0;
    }
}

bool isFixedType(ColumnType type)
{
    return type == ColumnType::Boolean || fixedSize(type) > 0;
}
unsigned fixedAreaSize(const ColumnDef& c)
{
    if (c.column.kind == ColumnKind::FixedText)
        return unsigned(c.column.length);
    return fixedSize(c.column.type);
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
        describeColumn(f, e, c);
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

} // namespace jet
