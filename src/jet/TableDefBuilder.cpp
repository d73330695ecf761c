#include "jet/TableDefBuilder.h"

#include "jet/Bytes.h"
#include "jet/IndexDef.h"
#include "jet/TableDef.h"
#include "jet/Text.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

const std::uint32_t kDefinitionStamp = 1625;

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
    if (f.tdefVcMark) {
        h[2] = 'V';
        h[3] = 'C';
    }
    if (f.tdefStampOffset != 0)
        put32(h + f.tdefStampOffset, kDefinitionStamp);
    bool autonumber = false;
    unsigned varCount = 0;
    auto isFixed = [](const NewColumn& c) { return isFixedType(c.type) || c.fixedText; };
    for (const NewColumn& c : columns) {
        autonumber = autonumber || c.autonumber;
        if (!isFixed(c))
            ++varCount;
    }
    put32(h + f.tdefAutoNumber, autonumber ? 1 : 0);
    if (f.tdefAutoNumberFlag != 0 && autonumber)
        h[f.tdefAutoNumberFlag] = 0x01;
    h[f.tdefTableType] = t.system ? 0x53 : 0x4E;
    put16(h + f.tdefMaxCols, unsigned(columns.size()));
    put16(h + f.tdefNumVarCols, varCount);
    put16(h + f.tdefNumCols, unsigned(columns.size()));
    unsigned indexes = unsigned(t.indexes.size());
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
        if (f.colStampOffset != 0)
            put32(p + f.colStampOffset, kDefinitionStamp);
        put16(p + f.colNumber, unsigned(i));
        put16(p + f.colRowNumber, unsigned(i));
        bool fixed = isFixed(c);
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
            if (f.colMiscFlags != 0 && !c.fixedText)
                p[f.colMiscFlags] = 0x01; // Unicode compression
        }
        if (c.type == ColumnType::Numeric) {
            p[f.colPrecision] = c.precision;
            p[f.colScale] = c.scale;
        }
        if (fixed) {
            put16(p + f.colFixedOffset, fixedOffset);
            const unsigned size = c.fixedText ? c.length : fixedSize(c.type);
            fixedOffset += size;
            put16(p + f.colLength, c.type == ColumnType::Boolean ? 1 : size);
        } else {
            put16(p + f.colVarIndex, varIndex++);
            put16(p + f.colLength, c.length);
        }
        s += e;
    }
    for (const NewColumn& c : columns)
        s += encodeName(f, c.name);
    for (const NewTable::Index& index : t.indexes) {
        std::string d(f.realIndexDefSize, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(d.data());
        std::size_t at = f.realIndexColumnsOffset;
        for (unsigned k = 0; k < kMaxIndexColumns; ++k) {
            put16(p + at + 3 * k, k == 0 ? index.column : 0xFFFF);
            p[at + 3 * k + 2] = k == 0 ? kIndexColumnAscending : 0x00;
        }
        at += 3 * kMaxIndexColumns;
        put32(p + at, index.usedPages.encode());
        put32(p + at + 4, index.root);
        p[f.realIndexFlagsAt] = std::uint8_t((f.version == Version::Jet3 ? 0x00 : kIndexJet4Flag) |
                                             (index.unique ? kIndexUnique : 0x00));
        s += d;
    }
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        std::string l(f.logicalIndexSize, '\0');
        auto* q = reinterpret_cast<std::uint8_t*>(l.data());
        std::size_t b = f.logicalIndexFieldsOffset;
        put32(q + b, std::uint32_t(i));     // index number
        put32(q + b + 4, std::uint32_t(i)); // physical index it uses
        put32(q + b + 9, 0xFFFFFFFF);       // not a foreign key
        s += l;
    }
    for (const NewTable::Index& index : t.indexes)
        s += encodeName(f, columns[index.column].name);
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
        if (f.tdefVcMark) {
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
