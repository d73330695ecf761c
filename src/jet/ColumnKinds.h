#pragma once

// What a column is beyond its stored type: fixed-length text, a calculated column and the type of its
// result, a complex column; the name its type goes by, and why the engine cannot read it, if it cannot.

#include "jet/TableDef.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jet {

// The name of a column type in messages: "text", "long integer", "type 0x46".
std::string columnTypeName(ColumnType type);
// Whether the engine decodes values of this type.
bool isReadableType(ColumnType type);

// Sets the column's kind, calculated flag, complex id, type name and unreadable reason from its
// entry in the table definition.
void describeColumn(const Format& f, const std::uint8_t* entry, ColumnDef& c);

// A calculated column takes the type of its result from the table's "ResultType" property (the
// stored type byte does not always match it); without one the column cannot be read.
void setResultType(ColumnDef& c, std::optional<int> resultType);

// Marks a column the engine cannot read, with the reason its values will report.
void markUnreadable(ColumnDef& c, const std::string& why);

} // namespace jet
