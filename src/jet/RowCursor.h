#pragma once

// Walks the rows of one table in storage order and decodes their fields.

#include "jet/TableDef.h"

#include <optional>
#include <string>
#include <vector>

namespace jet {

class RowCursor final : public Table::Cursor {
public:
    RowCursor(const FileContext& ctx, const TableDef& def, std::string tableName);

    bool next() override;
    Result<Value> value(std::size_t column) override;
    Result<bool> appendText(std::size_t column, std::string& out) override;
    const std::optional<Error>& error() const override { return m_error; }

    // Where the current row's entry stands (the page and row an index entry names).
    RowPointer position() const { return RowPointer{m_pageNumber, std::uint8_t(m_row - 1)}; }
    // Field by column definition (for callers that hold the definition, like the catalogue).
    Result<Value> field(const ColumnDef& column);

private:
    bool fail(const std::string& what);
    bool loadPages();
    Result<Value> calculatedValue(const ColumnDef& c, const std::uint8_t* data, std::size_t len);
    // The bytes of a variable-length field of the current row; false when the row stores none.
    bool variableField(const ColumnDef& c, const std::uint8_t*& data, std::size_t& len) const;

    const FileContext& m_ctx;
    const TableDef& m_def;
    std::string m_name;
    std::optional<Error> m_error;
    bool m_started = false;
    std::vector<std::uint32_t> m_pages;
    std::size_t m_pageIndex = 0;
    const std::uint8_t* m_page = nullptr;
    std::uint32_t m_pageNumber = 0;
    unsigned m_rowCount = 0;
    unsigned m_row = 0;
    std::vector<std::uint8_t> m_scratch;
    std::vector<std::uint8_t> m_overflowScratch;
    const std::uint8_t* m_rowData = nullptr;
    std::size_t m_rowLength = 0;
    bool m_onRow = false;
    RowParts m_parts;
};

// Reads a long value (memo or OLE) from its 12-byte field header and what follows it.
Result<std::string> readLongValue(const FileContext& ctx, const std::uint8_t* field, std::size_t length,
                                  const std::string& where);

} // namespace jet
