#pragma once

// Everything that differs between Jet 3 and Jet 4 lives behind this interface: page size, the
// offsets of the header, data page and table definition fields, how a row lays out its column
// count and variable-column offsets, and how text is stored. The rest of the engine is shared.

#include "jet/Database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// The parts of one stored row, located by Format::crackRow. Offsets are relative to the row start.
struct RowParts {
    unsigned columnCount = 0;
    const std::uint8_t* nullMask = nullptr;
    std::size_t nullMaskSize = 0;
    std::size_t dataEnd = 0;               // end of the fixed and variable data
    std::vector<std::uint16_t> varOffsets; // varCount + 1 entries; the last marks the end of the data
    bool isNull(unsigned columnNumber) const
    {
        if (columnNumber >= columnCount || columnNumber / 8 >= nullMaskSize)
            return true;
        return !(nullMask[columnNumber / 8] & (1u << (columnNumber % 8)));
    }
};

class Format {
public:
    virtual ~Format() = default;

    Version version = Version::Jet4;
    std::uint32_t pageSize = 4096;
    std::uint8_t versionCode = 1; // byte 0x14 of the header as a new file stores it
    unsigned textUnitSize = 2;    // bytes of storage per character of a text column
    bool hasDecimal = true;       // the decimal (numeric) column type exists

    // Database definition page.
    std::size_t headerScrambleLength = 128;
    std::size_t passwordLength = 40;
    bool passwordDateMask = true;
    std::size_t sortOrderOffset = 0x6E;

    // Data pages.
    std::size_t rowCountOffset = 12;
    std::size_t maxRowSize = 4060;
    std::size_t maxLongValueRow = 4076;
    std::size_t usageMapBytes = 64;

    // Table definition.
    std::size_t tdefNumRows = 16;
    std::size_t tdefAutoNumber = 20;
    std::size_t tdefTableType = 40;
    std::size_t tdefMaxCols = 41;
    std::size_t tdefNumVarCols = 43;
    std::size_t tdefNumCols = 45;
    std::size_t tdefNumIdx = 47;
    std::size_t tdefNumRealIdx = 51;
    std::size_t tdefUsedPages = 55;
    std::size_t tdefFreePages = 59;
    std::size_t tdefHeaderSize = 63;
    std::size_t realIndexEntrySize = 12;
    std::size_t realIndexDefSize = 52;
    std::size_t logicalIndexSize = 28;
    // Jet 3 marks bytes 2-3 of every definition page "VC"; Jet 4 keeps the page's free bytes there.
    bool tdefVcMark = false;
    // A constant Jet 4 writes into the definition header and each column entry; 0 offsets: absent.
    std::size_t tdefStampOffset = 12;
    std::size_t colStampOffset = 1;
    // The byte Jet 4 sets in the definition header when the table has an autonumber; 0: absent.
    std::size_t tdefAutoNumberFlag = 24;
    // Where the column list of a real index and the fields of a logical index start.
    std::size_t realIndexColumnsOffset = 4;
    std::size_t logicalIndexFieldsOffset = 4;
    // First entry of an index leaf page.
    std::size_t firstIndexEntry = 0x1E0;
    std::size_t realIndexFlagsAt = 46; // the flags byte of a real index's definition

    // Column entry of the table definition.
    std::size_t columnEntrySize = 25;
    std::size_t colNumber = 5;
    std::size_t colVarIndex = 7;
    std::size_t colRowNumber = 9;
    std::size_t colSortOrder = 11;   // text columns
    std::size_t colSortVersion = 14; // of the text sort order; 0 when absent
    std::size_t colPrecision = 11;   // numeric columns
    std::size_t colScale = 12;
    std::size_t colCodePage = 0; // Jet 3 text columns only; 0 when absent
    std::size_t colFlags = 15;
    std::size_t colMiscFlags = 16; // Unicode compression; 0 when absent
    std::size_t colFixedOffset = 21;
    std::size_t colLength = 23;
    std::size_t nameLengthSize = 2;

    // Index pages: previous, next and child-tail links, the shared prefix's length (of
    // indexPrefixSize bytes) and the bitmap that marks where each entry ends.
    std::size_t indexPrevPage = 12;
    std::size_t indexNextPage = 16;
    std::size_t indexTailPage = 20;
    std::size_t indexPrefixLength = 24;
    std::size_t indexPrefixSize = 2;
    std::size_t indexEntryMask = 27;
    std::size_t indexEntryMaskSize = 453;

    // Rows.
    std::size_t rowCountSize = 2; // bytes of the column count at the start of a row

    std::size_t dataPageHeader() const { return rowCountOffset + 2; }

    // Locates the parts of a row of len bytes; false when they do not fit in it.
    virtual bool crackRow(const std::uint8_t* row, std::size_t len, bool hasVarColumns,
                          RowParts& out) const = 0;
    // Assembles a row into out (replacing its content) from its column count, fixed area (starting
    // after the column count), the variable columns in variable-index order (data only) and the
    // null mask.
    virtual void packRow(unsigned columnCount, std::string_view fixedArea,
                         const std::vector<std::string_view>& varData, bool hasVarColumns,
                         const std::vector<std::uint8_t>& nullMask, std::string& out) const = 0;

    // Stored text to UTF-8, appended to out, and back; encodeText is nullopt for characters the file
    // cannot hold.
    virtual void appendText(const std::uint8_t* data, std::size_t len, std::uint16_t codePage,
                            std::string& out) const = 0;
    std::string decodeText(const std::uint8_t* data, std::size_t len, std::uint16_t codePage) const
    {
        std::string out;
        appendText(data, len, codePage, out);
        return out;
    }
    // encodeText into out, whose content it replaces; false for characters the file cannot hold.
    virtual bool encodeText(std::u16string_view text, bool compress, std::uint16_t codePage,
                            std::string& out) const = 0;
    std::optional<std::string> encodeText(std::u16string_view text, bool compress,
                                          std::uint16_t codePage) const
    {
        std::string out;
        if (!encodeText(text, compress, codePage, out))
            return std::nullopt;
        return out;
    }
    // Characters a stored text of len bytes holds at most (the limit of a text column).
    virtual std::size_t textCapacity(std::size_t bytes) const = 0;
    // Length in characters counted the way textCapacity counts them.
    virtual std::size_t textLength(std::u16string_view text, std::uint16_t codePage) const = 0;
};

const Format& jet3Format();
const Format& jet4Format();
// The format new files of a version are written in (Access 2007 and later keep the Jet 4 structures).
const Format& formatFor(Version version);

} // namespace jet
