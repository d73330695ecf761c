/*
 * Fills in the parts of a ColumnDef that depend on its stored type and flags: type name, kind and
 * the reason it cannot be read. describeColumn runs first, on the raw entry, and leaves calculated
 * and complex columns marked unreadable because the entry alone does not settle them.
 * setResultType then replaces that verdict for a calculated column. An empty unreadable string
 * means the column can be read.
 */
#include "jet/ColumnKinds.h"

#include "jet/Bytes.h"

#include <cstdio>

namespace jet {

namespace {
const std::uint8_t kCalculatedFlags = 0xC0; // in the column entry's extra flags
} // namespace

std::string columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
        return "yes/no";
    case ColumnType::Byte:
        return "byte";
    case ColumnType::Integer:
        return "integer";
    case ColumnType::LongInteger:
        return "long integer";
    case ColumnType::Currency:
        return "currency";
    case ColumnType::Single:
        return "single";
    case ColumnType::Double:
        return "double";
    case ColumnType::DateTime:
        return "date/time";
    case ColumnType::Binary:
        return "binary";
    case ColumnType::Text:
        return "text";
    case ColumnType::OLE:
        return "OLE object";
    case ColumnType::Memo:
        return "memo";
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Numeric:
        return "decimal";
    case ColumnType::Complex:
        return "complex";
    case ColumnType::ExtendedDateTime:
        return "extended date/time";
    }
    char hex[16];
    // An unsigned value prints as at most eight hex digits, so "type 0x" plus digits and
    // terminator needs no more than 16 bytes.
    std::snprintf(hex, sizeof hex, "type 0x%02X", unsigned(type));
    return hex;
}

bool isReadableType(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Binary:
    case ColumnType::Text:
    case ColumnType::OLE:
    case ColumnType::Memo:
    case ColumnType::Guid:
    case ColumnType::Numeric:
    case ColumnType::ExtendedDateTime:
        return true;
    case ColumnType::Complex:
        break;
    }
    return false;
}

void markUnreadable(ColumnDef& c, const std::string& why)
{
    c.column.unreadable = why;
}

void describeColumn(const Format& f, const std::uint8_t* e, ColumnDef& c)
{
    Column& col = c.column;
    col.typeName = columnTypeName(col.type);
    // An offset of 0 stands for a format without extra flags, so the byte is not looked at there.
    // Either of the two mask bits is enough.
    c.calculated = f.colMiscFlags != 0 && (e[f.colMiscFlags] & kCalculatedFlags) != 0;
    if (c.calculated) {
        // Known once the table's properties give the result type.
        col.kind = ColumnKind::Calculated;
        markUnreadable(c, "a calculated column whose result type is not known");
        return;
    }
    if (col.type == ColumnType::Complex) {
        // Resolved by the database, which reads the hidden tables.
        c.complexId = get32(e + f.colPrecision);
        markUnreadable(c, "a complex column whose values cannot be found");
        return;
    }
    if (col.type == ColumnType::Text && c.fixed) {
        col.kind = ColumnKind::FixedText;
        col.typeName = "fixed-length text";
    }
    // Complex has returned above, so the types that fail here are those named by number; substr(5)
    // drops "type " and turns "type 0x46" into "0x46".
    if (!isReadableType(col.type))
        markUnreadable(c, "column type " + col.typeName.substr(5) + " is not one this engine reads");
}

void setResultType(ColumnDef& c, std::optional<int> resultType)
{
    if (!resultType) {
        c.column.typeName = "calculated, of an unknown result type";
        markUnreadable(c, "a calculated column without a result type");
        return;
    }
    // The number may match no enumerator. columnTypeName then gives a hex name and isReadableType
    // says no, so the column stays unreadable.
    const auto type = static_cast<ColumnType>(*resultType);
    c.column.type = type;
    c.column.typeName = "calculated " + columnTypeName(type);
    // A result is any readable type but the binary ones and extended date/time.
    if (isReadableType(type) && type != ColumnType::Binary && type != ColumnType::OLE &&
        type != ColumnType::ExtendedDateTime) {
        // Removes the provisional reason left by describeColumn.
        c.column.unreadable.clear();
        return;
    }
    markUnreadable(c, "a calculated column of result " + columnTypeName(type) +
                          ", which this engine does not read");
}

} // namespace jet
