/*
 * Reads and fills data pages whose row table grows up from the header while row bytes grow down
 * from the page's end. The gap between them is the free space. row() checks a stored offset before
 * exposing any bytes, whereas append() checks nothing, so fits() must have agreed first.
 */
#include "jet/DataPage.h"

#include "jet/Bytes.h"

#include <cstring>

namespace jet {

void DataPage::init(const Format& f, std::uint8_t* page, std::uint32_t owner)
{
    std::memset(page, 0, f.pageSize);
    page[0] = kPageData;
    page[1] = 0x01;
    put16(page + 2, unsigned(f.pageSize - f.dataPageHeader()));
    put32(page + 4, owner);
}

std::uint32_t DataPage::owner() const
{
    return get32(m_page + 4);
}

unsigned DataPage::rowCount() const
{
    return get16(m_page + m_format.rowCountOffset);
}

std::size_t DataPage::rowTableEnd(unsigned count) const
{
    return m_format.dataPageHeader() + 2 * std::size_t(count);
}

bool DataPage::rowTableFits() const
{
    return rowTableEnd(rowCount()) <= m_format.pageSize;
}

// The lowest start among the first count rows, or the page's end for none. Flag bits are masked
// off.
std::size_t DataPage::lastRowStart(unsigned count) const
{
    if (count == 0)
        return m_format.pageSize;
    return get16(m_page + rowTableEnd(count - 1)) & kRowOffsetMask;
}

bool DataPage::row(unsigned i, RowSpan& out, std::string& why) const
{
    if (!rowTableFits()) {
        why = "its row table is larger than the page";
        return false;
    }
    unsigned count = rowCount();
    if (i >= count) {
        why = "row " + std::to_string(i) + " does not exist";
        return false;
    }
    std::uint16_t raw = get16(m_page + rowTableEnd(i));
    std::size_t start = raw & kRowOffsetMask;
    // A row ends where the one before it starts. On a 4096-byte page with starts 4000 and 3950,
    // row 0 has 96 bytes and row 1 has 50.
    std::size_t end = lastRowStart(i);
    if (start < rowTableEnd(count) || start > end || end > m_format.pageSize) {
        why = "row " + std::to_string(i) + " lies outside its page";
        return false;
    }
    out.data = m_page + start;
    out.offset = start;
    out.length = end - start;
    out.flags = raw & ~kRowOffsetMask;
    return true;
}

std::size_t DataPage::freeBytes() const
{
    if (!rowTableFits())
        return 0;
    unsigned count = rowCount();
    std::size_t last = lastRowStart(count);
    std::size_t tableEnd = rowTableEnd(count);
    // A damaged page counts as full, so fits() turns it down.
    if (last > m_format.pageSize || last <= tableEnd)
        return 0;
    return last - tableEnd;
}

bool DataPage::fits(std::size_t rowSize) const
{
    // The extra 2 bytes are the row's own table slot.
    return freeBytes() >= rowSize + 2 && rowCount() < kMaxRows;
}

unsigned DataPage::append(std::string_view row)
{
    unsigned count = rowCount();
    std::size_t start = lastRowStart(count) - row.size();
    std::memcpy(m_writable + start, row.data(), row.size());
    put16(m_writable + rowTableEnd(count), unsigned(start));
    put16(m_writable + m_format.rowCountOffset, count + 1);
    put16(m_writable + 2, unsigned(start - rowTableEnd(count + 1)));
    return count;
}

} // namespace jet
