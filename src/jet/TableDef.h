#pragma once

// Table definitions, row location on data pages, and page usage maps: the structures that every
// table (the catalogue included) is read and written through.

#include "jet/Bytes.h"
#include "jet/Database.h"
#include "jet/Format.h"
#include "jet/IndexDef.h"
#include "jet/PageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// What the engine needs at hand to read any page of one open file.
struct FileContext {
    PageFile& file;
    const Format& format;
    std::uint16_t codePage = 1252;
    const std::string& path() const { return file.path(); }
    Error error(const std::string& what) const { return Error{file.path() + ": " + what}; }
};

const std::uint8_t kPageData = 0x01;
const std::uint8_t kPageTableDef = 0x02;
const std::uint8_t kPageUsageMap = 0x05;
const std::uint32_t kLongValueOwner = 0x4C41564C; // "LVAL"
const std::uint16_t kRowDeleted = 0x8000;
const std::uint16_t kRowOverflow = 0x4000;
const std::uint16_t kRowOffsetMask = 0x1FFF;

struct RowSpan {
    const std::uint8_t* data = nullptr;
    std::size_t offset = 0; // within the page
    std::size_t length = 0;
    std::uint16_t flags = 0;
};

// Number of rows a data page's offset table claims, and whether that table fits the page.
bool pageRowCount(const Format& f, const std::uint8_t* page, unsigned& count);
// Locates row `row` of a data page; false with a reason when its offsets lie outside the page.
bool locateRow(const Format& f, const std::uint8_t* page, unsigned row, RowSpan& out, std::string& why);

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
bool isLongValue(ColumnType type);

// A page usage map: either inline (a start page and a bitmap in the row itself) or a reference map
// (the row lists usage-bitmap pages that cover the whole file).
class UsageMap {
public:
    static Result<UsageMap> read(const FileContext& ctx, RowPointer where, const std::string& what);
    // The pages the map marks, in ascending order; an error for pages past the end of the file.
    Result<std::vector<std::uint32_t>> pages(const FileContext& ctx) const;
    // Marks or clears a page; an inline map that cannot reach the page becomes a reference map.
    Result<void> set(const FileContext& ctx, std::uint32_t page, bool on);
    bool isInline() const { return m_type == 0; }

private:
    Result<std::uint8_t*> rowBytes(const FileContext& ctx);
    Result<void> toReference(const FileContext& ctx);

    RowPointer m_where;
    std::string m_what;
    std::uint8_t m_type = 0;
    std::size_t m_length = 0;
};

// Serialised table definition for a new table, split over pages of the given size (each
// continuation page keeps the 8-byte page header).
struct NewColumn {
    std::string name;
    ColumnType type = ColumnType::Text;
    unsigned length = 0; // bytes
    bool autonumber = false;
    std::uint8_t precision = 18;
    std::uint8_t scale = 0;
};
struct NewTable {
    std::vector<NewColumn> columns;
    bool system = false;
    RowPointer usedPages;
    RowPointer freePages;
    int indexedColumn = -1; // one single-column index over this column, or none
    RowPointer indexUsedPages;
    std::uint32_t indexRoot = 0;
};
std::vector<std::string> buildTableDef(const Format& f, const NewTable& table,
                                       const std::vector<std::uint32_t>& pages);
// Number of pages the definition needs.
std::size_t tableDefPageCount(const Format& f, const NewTable& table);

} // namespace jet
