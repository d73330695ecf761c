#pragma once

// The stored definition of a new table: header, column entries, names and its single-column indexes,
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
    struct Index {
        unsigned column = 0; // one ascending column, which names the index
        bool unique = false;
        RowPointer usedPages;
        std::uint32_t root = 0;
    };
    std::vector<Index> indexes;
};
// The definition serialised and split over the given pages (each continuation page keeps the
// 8-byte page header).
std::vector<std::string> buildTableDef(const Format& f, const NewTable& table,
                                       const std::vector<std::uint32_t>& pages);
// Number of pages the definition needs.
std::size_t tableDefPageCount(const Format& f, const NewTable& table);

} // namespace jet
