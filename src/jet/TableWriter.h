#pragma once

// Appends rows to one table: encodes the text forms, places long values, finds or allocates a page,
// and keeps the usage maps, the row count and the autonumber in the table definition right.

#include "jet/IndexTree.h"
#include "jet/TableDef.h"
#include "jet/UsageMap.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

class TableWriter {
public:
    static Result<std::unique_ptr<TableWriter>> open(const FileContext& ctx, TableDef& def,
                                                     const std::string& name);

    Result<void> append(const std::vector<std::optional<std::string>>& row);
    // Brings the table's indexes up to date with the rows appended; called before the writes are
    // committed. After an index refused a row it refuses, every time: the append is all or nothing.
    Result<void> finish();

    // Refuses a table with a column rows cannot be appended to (calculated, complex, unreadable),
    // naming the column.
    static Result<void> check(const FileContext& ctx, const TableDef& def, const std::string& name);

    // Stores a row of no table (a usage map, say) on data page `page` when it fits there, else on a
    // new page of no owner, which `page` then names.
    static Result<RowPointer> insertLoose(const FileContext& ctx, std::string_view row, std::uint32_t& page);

private:
    struct Field {
        bool null = true;
        bool truth = false;
        std::string bytes; // stored bytes (fixed or variable), or the long value's data
        bool longValue = false;
        bool inlineLong = true;
        std::u16string units; // text and memo, for the index keys
    };

    TableWriter(const FileContext& ctx, TableDef& def, std::string name, UsageMap used, UsageMap free);
    // Encodes one value into field, whose strings keep their room from row to row.
    Result<void> encode(const ColumnDef& c, const std::optional<std::string>& text, Field& field);
    Result<void> encodeFixedText(const ColumnDef& c, Field& field);
    // Assembles the stored row into out. With placeholders, a long value that goes out of line
    // stands as the 12 bytes its reference will take, so the row's size is known before it is stored.
    void buildRow(const std::vector<Field>& fields, bool placeholders, std::string& out);
    Result<RowPointer> insert(std::string_view row, std::uint32_t& hotPage, bool longValuePage);
    Result<std::uint32_t> newPage(bool longValuePage);
    Result<std::string> storeLongValue(const std::string& data);
    // Appends a row to data page n, which must have room for it.
    static Result<RowPointer> storeOn(const FileContext& ctx, std::uint32_t n, std::string_view row);
    Error error(const std::string& what) const;

    const FileContext& m_ctx;
    TableDef& m_def;
    std::string m_name;
    UsageMap m_used;
    UsageMap m_free;
    std::uint32_t m_hotPage = 0; // the table's last data page, where the next row goes if it fits
    std::uint32_t m_longValuePage = 0;
    std::size_t m_minRow = 0;
    bool m_hasAutoNumber = false;
    std::int64_t m_nextAutoNumber = 1;

    // The row's shape, from the definition, and buffers kept from one append to the next.
    unsigned m_columnCount = 0;
    std::size_t m_fixedEnd = 0;
    unsigned m_varCount = 0;
    std::vector<Field> m_fields;
    std::u16string m_units;
    std::string m_row;
    std::string m_fixedArea;
    std::vector<std::string_view> m_varData;
    std::vector<std::string> m_inlineLongValues;
    std::vector<std::uint8_t> m_nullMask;

    std::vector<IndexTree> m_indexes;
    std::vector<KeyField> m_keyFields;
    std::uint64_t m_appended = 0;
    std::optional<Error> m_refusal;
};

} // namespace jet
