/*
 * Finds, lists and edits a set of page numbers kept as bits in the file. UsageMap::read checks the
 * row and keeps its pointer, type and length; pages and set fetch the bytes again on each call, so
 * the object holds no copy of the bits. An inline row has a start page and one bitmap, while a
 * reference row has slots naming separate bitmap pages. When set must mark a page the inline
 * bitmap cannot reach, toReference rewrites the row in place and calls set for each page already
 * marked.
 */
#include "jet/UsageMap.h"

#include "jet/Bytes.h"
#include "jet/DataPage.h"

#include <cstring>

namespace jet {

Result<UsageMap> UsageMap::read(const FileContext& ctx, RowPointer where, const std::string& what)
{
    UsageMap map;
    map.m_where = where;
    map.m_what = what;
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* page = ctx.file.page(where.page, scratch);
    if (!page)
        return ctx.error("the " + what + " lies on page " + std::to_string(where.page) +
                         ", past the end of the file");
    if (page[0] != kPageData)
        return ctx.error("the " + what + " points to page " + std::to_string(where.page) +
                         ", which is not a data page");
    RowSpan span;
    std::string why;
    if (!DataPage(ctx.format, page).row(where.row, span, why))
        return ctx.error("the " + what + " on page " + std::to_string(where.page) + ": " + why);
    if (span.length < 1)
        return ctx.error("the " + what + " is empty");
    map.m_type = span.data[0];
    // Later calls refuse the row if its length no longer equals this one, so offsets worked out
    // from m_length stay inside it.
    map.m_length = span.length;
    // An inline row needs its type byte and a four-byte start page; set relies on this when it
    // subtracts 5 from m_length.
    if (map.m_type == 0 && span.length < 5)
        return ctx.error("the " + what + " is truncated");
    if (map.m_type > 1)
        return ctx.error("the " + what + " has an unknown map type " + std::to_string(map.m_type));
    return map;
}

Result<std::uint8_t*> UsageMap::rowBytes(const FileContext& ctx)
{
    std::uint8_t* page = ctx.file.writable(m_where.page);
    if (!page)
        return ctx.error("the " + m_what + " is gone");
    RowSpan span;
    std::string why;
    if (!DataPage(ctx.format, page).row(m_where.row, span, why) || span.length != m_length)
        return ctx.error("the " + m_what + " is damaged");
    return page + span.offset;
}

Result<std::vector<std::uint32_t>> UsageMap::pages(const FileContext& ctx) const
{
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* page = ctx.file.page(m_where.page, scratch);
    RowSpan span;
    std::string why;
    if (!page || !DataPage(ctx.format, page).row(m_where.row, span, why) || span.length != m_length)
        return ctx.error("the " + m_what + " is damaged");
    std::string row(reinterpret_cast<const char*>(span.data), span.length); // the scratch is reused below
    const auto* r = reinterpret_cast<const std::uint8_t*>(row.data());
    std::vector<std::uint32_t> out;
    std::uint64_t count = ctx.file.pageCount();
    // One marked page at or past the page count fails the whole listing; no partial list is
    // returned.
    auto add = [&](std::uint64_t p) -> bool {
        if (p >= count)
            return false;
        out.push_back(std::uint32_t(p));
        return true;
    };
    if (m_type == 0) {
        std::uint64_t start = get32(r + 1);
        // The bitmap starts at byte 5, lowest bit first: with start 100, bit 3 of byte 6 is page
        // 100 + 8 + 3 = 111.
        for (std::size_t i = 5; i < row.size(); ++i) {
            if (!r[i])
                continue;
            for (int b = 0; b < 8; ++b)
                if (r[i] & (1 << b))
                    if (!add(start + (i - 5) * 8 + b))
                        return ctx.error("the " + m_what + " lists page " +
                                         std::to_string(start + (i - 5) * 8 + b) +
                                         ", past the end of the file");
        }
        return out;
    }
    std::uint64_t bitsPerPage = std::uint64_t(ctx.format.pageSize - 4) * 8;
    std::vector<std::uint8_t> mapScratch;
    for (std::size_t slot = 0; slot < (row.size() - 1) / 4; ++slot) {
        std::uint32_t mp = get32(r + 1 + 4 * slot);
        // An empty slot marks nothing but still takes up its stretch of page numbers, since p is
        // worked out from the slot index.
        if (mp == 0)
            continue;
        const std::uint8_t* bitmap = ctx.file.page(mp, mapScratch);
        if (!bitmap)
            return ctx.error("the " + m_what + " refers to map page " + std::to_string(mp) +
                             ", past the end of the file");
        if (bitmap[0] != kPageUsageMap)
            return ctx.error("the " + m_what + " refers to page " + std::to_string(mp) +
                             ", which is not a usage map page");
        for (std::size_t i = 4; i < ctx.format.pageSize; ++i) {
            if (!bitmap[i])
                continue;
            for (int b = 0; b < 8; ++b)
                if (bitmap[i] & (1 << b)) {
                    std::uint64_t p = slot * bitsPerPage + (i - 4) * 8 + b;
                    if (!add(p))
                        return ctx.error("the " + m_what + " lists page " + std::to_string(p) +
                                         ", past the end of the file");
                }
        }
    }
    return out;
}

Result<void> UsageMap::toReference(const FileContext& ctx)
{
    // The marked pages are read before the row is cleared, because the new slots overwrite the old
    // start page and bitmap. If this fails, the row is still untouched.
    auto current = pages(ctx);
    if (!current)
        return current.error();
    auto row = rowBytes(ctx);
    if (!row)
        return row.error();
    std::uint8_t* r = *row;
    r[0] = 1;
    std::memset(r + 1, 0, m_length - 1);
    // The type changes before the loop so that set takes its reference path; with m_type still 0
    // it would write inline bits into the cleared row.
    m_type = 1;
    for (std::uint32_t p : *current) {
        auto done = set(ctx, p, true);
        if (!done)
            return done;
    }
    return {};
}

Result<void> UsageMap::set(const FileContext& ctx, std::uint32_t target, bool on)
{
    if (m_type == 0) {
        auto row = rowBytes(ctx);
        if (!row)
            return row.error();
        std::uint8_t* r = *row;
        std::uint32_t start = get32(r + 1);
        std::uint64_t bits = std::uint64_t(m_length - 5) * 8;
        // Testing target >= start first keeps the unsigned difference from wrapping. Page 111 with
        // start 100 gives i = 11: byte 6, bit 3, where pages reads it.
        if (target >= start && target - start < bits) {
            std::uint64_t i = target - start;
            if (on)
                r[5 + i / 8] |= std::uint8_t(1u << (i % 8));
            else
                r[5 + i / 8] &= std::uint8_t(~(1u << (i % 8)));
            return {};
        }
        // A page outside the inline range is unmarked already, so clearing it needs no conversion.
        if (!on)
            return {};
        if (m_length < 5)
            return ctx.error("the " + m_what + " is too small to grow");
        auto converted = toReference(ctx);
        if (!converted)
            return converted;
    }
    std::uint64_t bitsPerPage = std::uint64_t(ctx.format.pageSize - 4) * 8;
    // With 4096-byte pages a map page holds 4092 * 8 = 32736 bits, so page 40000 is bit 7264 of
    // slot 1, in byte 4 + 908.
    std::size_t slot = std::size_t(target / bitsPerPage);
    std::uint64_t bit = target % bitsPerPage;
    if (slot >= (m_length - 1) / 4)
        return ctx.error("the " + m_what + " cannot cover page " + std::to_string(target));
    auto row = rowBytes(ctx);
    if (!row)
        return row.error();
    std::uint32_t mp = get32(*row + 1 + 4 * slot);
    if (mp == 0) {
        if (!on)
            return {};
        mp = ctx.file.allocate();
        std::uint8_t* bitmap = ctx.file.writable(mp);
        bitmap[0] = kPageUsageMap;
        bitmap[1] = 0x01;
        // The row is looked up afresh after allocate and writable, so the slot is not written
        // through the pointer taken before those calls.
        auto again = rowBytes(ctx);
        if (!again)
            return again.error();
        put32(*again + 1 + 4 * slot, mp);
    }
    std::uint8_t* bitmap = ctx.file.writable(mp);
    if (!bitmap || bitmap[0] != kPageUsageMap)
        return ctx.error("the " + m_what + " refers to a damaged usage map page");
    if (on)
        bitmap[4 + bit / 8] |= std::uint8_t(1u << (bit % 8));
    else
        bitmap[4 + bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
    return {};
}

} // namespace jet
