#pragma once

// The index definitions a table definition holds. A physical index is one tree of keys (its columns,
// flags, root page and usage map); a logical index names one, and several logical indexes (a primary
// key and a foreign key over the same columns, say) may share a physical index.

#include "jet/Bytes.h"
#include "jet/Format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

const std::uint8_t kIndexUnique = 0x01;
const std::uint8_t kIndexIgnoreNulls = 0x02;
const std::uint8_t kIndexRequired = 0x08;
// Set by every Jet 4 writer on every index; Jet 3 leaves it clear.
const std::uint8_t kIndexJet4Flag = 0x80;
const std::uint8_t kIndexColumnAscending = 0x01;
const unsigned kMaxIndexColumns = 10;

struct IndexColumn {
    unsigned columnNumber = 0;
    bool ascending = true;
};

struct PhysicalIndex {
    unsigned number = 0;
    std::vector<IndexColumn> columns;
    RowPointer usedPages;
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;
    std::uint32_t uniqueCount = 0;     // distinct keys, as the definition keeps them
    std::size_t uniqueCountOffset = 0; // of that count in the definition stream
    bool unique() const { return flags & kIndexUnique; }
    bool ignoreNulls() const { return flags & kIndexIgnoreNulls; }
    bool required() const { return flags & kIndexRequired; }
};

enum class IndexKind : std::uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

struct LogicalIndex {
    std::string name;
    unsigned number = 0;
    unsigned physical = 0; // index into TableDef::physicalIndexes
    IndexKind kind = IndexKind::Normal;
    std::uint32_t relatedIndex = 0xFFFFFFFF; // foreign keys: the other side's logical index
    std::uint32_t relatedTable = 0;          // and its table definition page
    std::uint8_t relatedSide = 0;            // 1: this table is the one referred to; 2: it refers
    bool refersToAnother() const { return kind == IndexKind::ForeignKey && relatedSide == 2; }
};

struct TableIndexes {
    std::vector<PhysicalIndex> physical;
    std::vector<LogicalIndex> logical;
};

// Reads the index definitions of a table definition stream s of size bytes: the row-count block just
// after the header and the definitions that start at pos (just after the column names). numReal and
// numLogical come from the header; columnNumbers are the table's columns. On success pos is past the
// index names; otherwise why says what is wrong.
bool readIndexes(const Format& f, const std::uint8_t* s, std::size_t size, std::size_t& pos,
                 std::uint32_t numReal, std::uint32_t numLogical, const std::vector<unsigned>& columnNumbers,
                 std::uint16_t codePage, TableIndexes& out, std::string& why);

} // namespace jet
