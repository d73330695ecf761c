#pragma once

// Which pages a table (or the whole file) uses or has free space on.

#include "jet/Bytes.h"
#include "jet/FileContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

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

} // namespace jet
