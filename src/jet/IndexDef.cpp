#include "jet/IndexDef.h"

#include <algorithm>

namespace jet {

bool readIndexes(const Format& f, const std::uint8_t* s, std::size_t size, std::size_t& pos,
                 std::uint32_t numReal, std::uint32_t numLogical, const std::vector<unsigned>& columnNumbers,
                 std::uint16_t codePage, TableIndexes& out, std::string& why)
{
    out = {};
    std::size_t counts = f.tdefHeaderSize;
    if (counts + std::size_t(numReal) * f.realIndexEntrySize > size) {
        why = "is truncated in its index counts";
        return false;
    }
    for (std::uint32_t i = 0; i < numReal; ++i) {
        if (pos + f.realIndexDefSize > size) {
            why = "is truncated in the definition of index " + std::to_string(i);
            return false;
        }
        const std::uint8_t* d = s + pos;
        PhysicalIndex index;
        index.number = i;
        index.uniqueCountOffset = counts + std::size_t(i) * f.realIndexEntrySize + 4;
        index.uniqueCount = get32(s + index.uniqueCountOffset);
        for (unsigned k = 0; k < kMaxIndexColumns; ++k) {
            const std::uint8_t* e = d + f.realIndexColumnsOffset + 3 * k;
            std::uint16_t number = get16(e);
            if (number == 0xFFFF)
                continue;
            if (std::find(columnNumbers.begin(), columnNumbers.end(), number) == columnNumbers.end()) {
                why = "has index " + std::to_string(i) + " over column number " + std::to_string(number) +
                      ", which the table does not have";
                return false;
            }
            index.columns.push_back({number, (e[2] & kIndexColumnAscending) != 0});
        }
        std::size_t after = f.realIndexColumnsOffset + 3 * kMaxIndexColumns;
        index.usedPages = RowPointer::decode(get32(d + after));
        index.rootPage = get32(d + after + 4);
        index.flags = d[f.realIndexFlagsAt];
        out.physical.push_back(std::move(index));
        pos += f.realIndexDefSize;
    }
    for (std::uint32_t i = 0; i < numLogical; ++i) {
        if (pos + f.logicalIndexSize > size) {
            why = "is truncated in the definition of logical index " + std::to_string(i);
            return false;
        }
        const std::uint8_t* d = s + pos + f.logicalIndexFieldsOffset;
        LogicalIndex index;
        index.number = get32(d);
        std::uint32_t physical = get32(d + 4);
        if (physical >= numReal) {
            why = "has logical index " + std::to_string(i) + " over index " + std::to_string(physical) +
                  ", which does not exist";
            return false;
        }
        index.physical = physical;
        index.relatedSide = d[8];
        index.relatedIndex = get32(d + 9);
        index.relatedTable = get32(d + 13);
        std::uint8_t kind = d[19];
        index.kind = kind == 1   ? IndexKind::PrimaryKey
                     : kind == 2 ? IndexKind::ForeignKey
                                 : IndexKind::Normal;
        out.logical.push_back(std::move(index));
        pos += f.logicalIndexSize;
    }
    for (LogicalIndex& index : out.logical) {
        if (pos + f.nameLengthSize > size) {
            why = "is truncated in its index names";
            return false;
        }
        std::size_t len = f.nameLengthSize == 1 ? s[pos] : get16(s + pos);
        pos += f.nameLengthSize;
        if (pos + len > size) {
            why = "is truncated in its index names";
            return false;
        }
        index.name = f.decodeText(s + pos, len, codePage);
        pos += len;
    }
    return true;
}

} // namespace jet
