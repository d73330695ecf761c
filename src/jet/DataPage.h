#pragma once

// One data page as every reader and writer sees it: the row-offset table after the page header,
// the rows stored from the end of the page downwards, each row ending where the one before it
// starts. Where the last row starts, and so how much room is left, is computed here only.

#include "jet/Format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace jet {

const std::uint8_t kPageData = 0x01;
const std::uint16_t kRowDeleted = 0x8000;
const std::uint16_t kRowOverflow = 0x4000;
const std::uint16_t kRowOffsetMask = 0x1FFF;

struct RowSpan {
    const std::uint8_t* data = nullptr;
    std::size_t offset = 0; // within the page
    std::size_t length = 0;
    std::uint16_t flags = 0;
};

class DataPage {
public:
    // A page takes at most this many rows (row numbers are one byte in a row pointer).
    static const unsigned kMaxRows = 255;

    DataPage(const Format& format, const std::uint8_t* page) : m_format(format), m_page(page) {}
    // A view that can also append; page is the page's writable copy.
    DataPage(const Format& format, std::uint8_t* page) : m_format(format), m_page(page), m_writable(page) {}

    // Makes page an empty data page of the given owner (a table definition's page, or 0).
    static void init(const Format& format, std::uint8_t* page, std::uint32_t owner);

    bool isDataPage() const { return m_page[0] == kPageData; }
    std::uint32_t owner() const;
    // The rows the offset table claims, and whether that table fits the page.
    unsigned rowCount() const;
    bool rowTableFits() const;
    // Locates row i; false with a reason when its offsets lie outside the page.
    bool row(unsigned i, RowSpan& out, std::string& why) const;
    // Bytes between the end of the offset table and the start of the last row; 0 on a damaged page
    // (rows claimed past its end), which takes no more rows.
    std::size_t freeBytes() const;
    // Whether a row of this size and its offset entry fit.
    bool fits(std::size_t rowSize) const;
    // Stores a row after the last one and returns its number; the caller has checked fits().
    unsigned append(std::string_view row);

private:
    std::size_t rowTableEnd(unsigned count) const;
    std::size_t lastRowStart(unsigned count) const;

    const Format& m_format;
    const std::uint8_t* m_page;
    std::uint8_t* m_writable = nullptr;
};

} // namespace jet
