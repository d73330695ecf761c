#pragma once

// The stored definition of a table (the catalogue included): its counts, its usage maps and its
// columns, as every reader and writer of the table takes them.

#include "jet/Bytes.h"
#include "jet/Database.h"
#include "jet/FileContext.h"
#include "jet/IndexDef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet {

class ComplexValues;

struct ColumnDef {
    Column column;
    std::uint8_t rawType = 0;
    bool fixed = false;
    unsigned varIndex = 0;
    unsigned fixedOffset = 0;
    std::uint8_t flags = 0;
    bool compressed = false;
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    std::uint16_t codePage = 0;
    std::uint16_t sortOrder = 0; // text columns
    std::uint8_t sortVersion = 0;
    bool calculated = false;     // the stored result of an expression; column.type is the result's type
    std::uint32_t complexId = 0; // complex columns: their row in MSysComplexColumns
    std::shared_ptr<ComplexValues> complex; // complex columns the database could resolve
};

struct TableDef {
    std::uint32_t page = 0;
    std::vector<std::uint32_t> pages; // the definition's page chain
    std::uint32_t numRows = 0;
    std::uint32_t autoNumber = 0;
    std::uint8_t tableType = 0;
    unsigned maxCols = 0;
    unsigned numVarCols = 0;
    unsigned numCols = 0;
    std::uint32_t numIdx = 0;
    std::uint32_t numRealIdx = 0;
    RowPointer usedPages;
    RowPointer freePages;
    std::vector<ColumnDef> columns; // in column-number order
    TableIndexes indexes;

    static Result<TableDef> read(const FileContext& ctx, std::uint32_t page, const std::string& name);
};

// Size in the fixed area of a fixed-length column type; 0 for variable-length types and yes/no.
unsigned fixedSize(ColumnType type);
bool isFixedType(ColumnType type);
// Bytes a fixed-area column takes: its type's size, or for fixed-length text its declared length.
unsigned fixedAreaSize(const ColumnDef& column);
bool isLongValue(ColumnType type);

} // namespace jet
