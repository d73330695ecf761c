#pragma once

// Index keys: the bytes an index entry sorts by, made from a row's values as Access makes them.
// Keys compare as unsigned bytes; each column's part starts with a flag that puts nulls first (or
// last, descending), and text follows the table's sort order.

#include "jet/Database.h"
#include "jet/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

struct TableDef;
struct PhysicalIndex;
class Format;

// One column's value as keys are made from it.
struct KeyField {
    bool null = true;
    bool truth = false;       // yes/no columns (never null)
    std::string_view stored;  // fixed-size columns and binary: the bytes as the row stores them
    std::u16string_view text; // text and memo
};

enum class TextOrder : std::uint8_t { None, General97, GeneralLegacy };

// The text sort order of a column as its definition names it; None for one keys cannot be made in.
TextOrder textOrder(const Format& f, std::uint16_t sortOrder, std::uint8_t sortVersion);

// Appends the key part of one value. False for a text that holds a character the sort order's
// tables do not have; *bad is then that character.
bool appendKeyPart(ColumnType type, TextOrder order, bool ascending, const KeyField& value, std::string& out,
                   char32_t* bad);

// A decoded value as a key field; bytes and units hold what the field points into.
void keyFieldFromValue(ColumnType type, const Value& value, KeyField& field, std::string& bytes,
                       std::u16string& units);

// The key of a physical index over a table's rows.
class KeyEncoder {
public:
    struct Part {
        std::size_t field = 0; // index into the table's columns
        ColumnType type = ColumnType::Text;
        TextOrder order = TextOrder::None;
        bool ascending = true;
    };

    // An error names the column whose keys cannot be made (its type, or its text sort order).
    static Result<KeyEncoder> make(const Format& f, const TableDef& def, const PhysicalIndex& index);

    // Appends the key of one row (fields by index into the table's columns). False for a character
    // outside the sort order's tables: *bad is it and *badField its column.
    bool encode(const std::vector<KeyField>& fields, std::string& out, char32_t* bad,
                std::size_t* badField) const;
    // Whether every column of the key is null in this row (yes/no columns never are).
    bool allNull(const std::vector<KeyField>& fields) const;
    const std::vector<Part>& parts() const { return m_parts; }

private:
    std::vector<Part> m_parts;
};

} // namespace jet
