#pragma once

// Complex columns (Access 2007 and later): multi-value fields, attachments and the version history
// of append-only memos. The row stores a key; the values are the rows of a hidden "flat" table that
// carry that key, and a "type" table says what those rows hold. MSysComplexColumns links the three.

#include "jet/TableDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet {

// The values of one complex column.
class ComplexValues {
public:
    virtual ~ComplexValues() = default;
    // The text of the values stored under key, joined with "; " in the flat table's order (a version
    // history newest first); std::nullopt when the key has none.
    virtual Result<std::optional<std::string>> text(std::uint32_t key) = 0;
};

// One row of MSysComplexColumns.
struct ComplexColumnEntry {
    std::uint32_t complexId = 0;
    std::uint32_t typeTablePage = 0;
    std::uint32_t flatTablePage = 0;
    std::uint32_t tablePage = 0; // the table the column belongs to
};

Result<std::vector<ComplexColumnEntry>> readComplexColumnEntries(const FileContext& ctx, const TableDef& def);

// Gives a complex column of the table at tablePage its kind, type name and values, or marks it
// unreadable with the reason.
void resolveComplexColumn(const FileContext& ctx, std::uint32_t tablePage, const std::string& tableName,
                          const std::vector<ComplexColumnEntry>& entries, ColumnDef& column);

} // namespace jet
