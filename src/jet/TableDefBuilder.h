#pragma once

// The stored definition of a new table: header, column entries, names and its one optional index,
// laid out in the format of the file being created.

#include "jet/Bytes.h"
#include "jet/Database.h"
#include "jet/Format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

struct NewColumn {
    std::string name;
    ColumnType type = ColumnType::Text;
    unsigned length = 0; // bytes
    bool autonumber = false;
    bool fixedText = false; // a text column in the fixed area
    std::uint8_t precision = 18;
    std::uint8_t scale = 0;
};
struct NewTable {
    std::vector<NewColumn> columns;
    bool system = false;
    RowPointer usedPages;
    RowPointer freePages;
    int indexedColumn = -1; // one single-column index over this column, or none
    bool indexUnique = false;
    RowPointer indexUsedPages;
    std::uint32_t indexRoot = 0;
};
// The definition serialised and split over the given pages (each continuation page keeps the
// 8-byte page header).
std::vector<std::string> buildTableDef(const Format& f, const NewTable& table,
                                       const std::vector<std::uint32_t>& pages);
// Number of pages the definition needs.
std::size_t tableDefPageCount(const Format& f, const NewTable& table);

} // namespace jet
