/*
 * Supplies the row layouts and text storage behind the Format interface, as two shared constant
 * objects chosen by version. Jet 4 takes the field offsets from the base class as they are, while
 * Jet 3 replaces them in its constructor. Within each class crackRow and packRow mirror each
 * other: column count, fixed area, variable data, offset table, variable-column count, null mask.
 * A row is cracked from its end backwards, because only the null mask's size follows from the
 * leading column count. crackRow checks bounds and answers false; packRow checks nothing and
 * relies on its caller for sizes that fit.
 */
#include "jet/Format.h"

#include "jet/Bytes.h"
#include "jet/Text.h"

namespace jet {

namespace {

class Jet4Format final : public Format {
public:
    Jet4Format() = default;

    bool crackRow(const std::uint8_t* row, std::size_t len, bool hasVarColumns, RowParts& out) const override
    {
        if (len < 2)
            return false;
        out.columnCount = get16(row);
        // One bit per column, rounded up to whole bytes: 9 columns take 2.
        out.nullMaskSize = (out.columnCount + 7) / 8;
        if (2 + out.nullMaskSize > len)
            return false;
        out.nullMask = row + len - out.nullMaskSize;
        // The row itself does not say whether it has a variable part, so the caller must pass the
        // same answer here as was given to packRow; a wrong one would take data bytes for a count
        // and offsets.
        if (!hasVarColumns) {
            out.varOffsets.clear();
            out.dataEnd = len - out.nullMaskSize;
            return true;
        }
        std::size_t tail = out.nullMaskSize + 2;
        if (2 + tail > len)
            return false;
        unsigned varCount = get16(row + len - tail);
        // Holds the count, varCount + 1 offsets and the tail to the row's length, so that the
        // subtraction below cannot wrap and the loop reads inside the row.
        if (2 + tail + 2 * (std::size_t(varCount) + 1) > len)
            return false;
        std::size_t tableStart = len - tail - 2 * (std::size_t(varCount) + 1);
        out.varOffsets.resize(varCount + 1);
        for (unsigned i = 0; i <= varCount; ++i) {
            // Entry 0 sits right before the count and later ones lie further towards the start.
            // With a 4-byte fixed area, values "ab" and "c" and a 1-byte mask, len is 18, tail 3
            // and tableStart 9; the entries at 13, 11 and 9 give 6, 8 and 9.
            std::uint16_t off = get16(row + len - tail - 2 - 2 * i);
            // Offsets may repeat (an empty value) but not fall or reach into the table, so the
            // length of a column, the next offset minus its own, is never negative.
            if (off > tableStart || (i > 0 && off < out.varOffsets[i - 1]))
                return false;
            out.varOffsets[i] = off;
        }
        out.dataEnd = out.varOffsets[varCount];
        return true;
    }

    void packRow(unsigned columnCount, std::string_view fixedArea,
                 const std::vector<std::string_view>& varData, bool hasVarColumns,
                 const std::vector<std::uint8_t>& nullMask, std::string& row) const override
    {
        // Cuts a reused buffer down, or grows an empty one, to just the column count, which is
        // then overwritten.
        row.resize(2);
        put16(reinterpret_cast<std::uint8_t*>(row.data()), columnCount);
        row += fixedArea;
        if (hasVarColumns) {
            for (std::string_view v : varData)
                row += v;
            // The offsets, last first: the end of the data, then where each column starts, from
            // the last column back to the first.
            std::size_t offset = row.size();
            // The first pass has i equal to the number of columns and writes the end of the data
            // unchanged; each later pass steps back by one column's size. Values "ab" and "c"
            // after 6 bytes give 9, 8, 6.
            for (std::size_t i = varData.size() + 1; i-- > 0;) {
                if (i < varData.size())
                    offset -= varData[i].size();
                row += char(offset & 0xFF);
                row += char((offset >> 8) & 0xFF);
            }
            row += char(varData.size() & 0xFF);
            row += char(varData.size() >> 8);
        }
        row.append(reinterpret_cast<const char*>(nullMask.data()), nullMask.size());
    }

    void appendText(const std::uint8_t* data, std::size_t len, std::uint16_t, std::string& out) const override
    {
        text::appendUcs2(data, len, out);
    }
    // The code page plays no part in UCS-2 storage, and this form of the call refuses no text.
    bool encodeText(std::u16string_view t, bool compress, std::uint16_t, std::string& out) const override
    {
        text::encodeUcs2(t, compress, out);
        return true;
    }
    std::size_t textCapacity(std::size_t bytes) const override { return bytes / 2; }
    // Counts UTF-16 units, as textCapacity does, so a character outside the basic plane counts as
    // two.
    std::size_t textLength(std::u16string_view t, std::uint16_t) const override { return t.size(); }
};

class Jet3Format final : public Format {
public:
    // Runs after the base class has set its Jet 4 defaults; a field left out here would silently
    // keep the Jet 4 value.
    Jet3Format()
    {
        version = Version::Jet3;
        pageSize = 2048;
        versionCode = 0;
        textUnitSize = 1;
        hasDecimal = false;
        headerScrambleLength = 126;
        passwordLength = 20;
        passwordDateMask = false;
        sortOrderOffset = 0x3A;
        // dataPageHeader() follows from this: 10 bytes here against 14 in Jet 4.
        rowCountOffset = 8;
        maxRowSize = 2012;
        maxLongValueRow = 2032;
        usageMapBytes = 128;
        tdefNumRows = 12;
        tdefAutoNumber = 16;
        tdefTableType = 20;
        tdefMaxCols = 21;
        tdefNumVarCols = 23;
        tdefNumCols = 25;
        tdefNumIdx = 27;
        tdefNumRealIdx = 31;
        tdefUsedPages = 35;
        tdefFreePages = 39;
        tdefHeaderSize = 43;
        realIndexEntrySize = 8;
        realIndexDefSize = 39;
        logicalIndexSize = 20;
        indexPrevPage = 8;
        indexNextPage = 12;
        indexTailPage = 16;
        indexPrefixLength = 20;
        indexPrefixSize = 1;
        indexEntryMask = 22;
        indexEntryMaskSize = 226;
        realIndexFlagsAt = 38;
        tdefVcMark = true;
        tdefStampOffset = 0;
        colStampOffset = 0;
        tdefAutoNumberFlag = 0;
        // Unlike the zeros above, which mean absent, these two are real offsets: the lists start
        // at the first byte.
        realIndexColumnsOffset = 0;
        logicalIndexFieldsOffset = 0;
        firstIndexEntry = 0xF8;
        columnEntrySize = 18;
        colNumber = 1;
        colVarIndex = 3;
        colRowNumber = 5;
        colSortOrder = 9;
        colSortVersion = 0;
        colPrecision = 9;
        colScale = 10;
        colCodePage = 11;
        colFlags = 13;
        colMiscFlags = 0;
        colFixedOffset = 14;
        colLength = 16;
        nameLengthSize = 1;
        rowCountSize = 1;
    }

    // Jet 3 keeps one-byte variable-column offsets; a jump table, stored just before the
    // variable-column count, names the first column of each further 256-byte segment.
    bool crackRow(const std::uint8_t* row, std::size_t len, bool hasVarColumns, RowParts& out) const override
    {
        if (len < 1)
            return false;
        out.columnCount = row[0];
        out.nullMaskSize = (out.columnCount + 7) / 8;
        if (1 + out.nullMaskSize > len)
            return false;
        out.nullMask = row + len - out.nullMaskSize;
        if (!hasVarColumns) {
            out.varOffsets.clear();
            out.dataEnd = len - out.nullMaskSize;
            return true;
        }
        if (2 + out.nullMaskSize > len)
            return false;
        std::size_t last = len - 1; // index of the last byte
        unsigned varCount = row[last - out.nullMaskSize];
        // Depends on the whole row's length, not on where the data ends: a row of 256 bytes has no
        // jump entry, one of 257 has one.
        std::size_t jumps = (len - 1) / 256;
        std::size_t tableTail = out.nullMaskSize + 1 + jumps; // bytes after the offset table
        if (1 + tableTail + varCount + 1 > len)
            return false;
        std::size_t colPtr = last - out.nullMaskSize - jumps - 1; // offset of var column 0
        // The offset table starts at colPtr - varCount, which is also where the data ends. When
        // that lies in a lower segment than the jump count suggests, the last entry names no
        // column and must not be matched. colPtr was computed with the stored count, so it stays
        // right.
        if ((colPtr - varCount) / 256 < jumps)
            --jumps; // the last jump entry is a filler
        out.varOffsets.resize(varCount + 1);
        std::size_t used = 0;
        std::size_t tableStart = colPtr - varCount;
        for (unsigned i = 0; i <= varCount; ++i) {
            // A loop, not a single test, because one long value can cross several segments. A
            // value from 10 to 610 has jump entries 1 and 1, so at i = 1 used becomes 2 and the
            // stored byte 98 reads as 98 + 512 = 610.
            while (used < jumps && i == row[last - out.nullMaskSize - used - 1])
                ++used;
            std::size_t off = row[colPtr - i] + used * 256;
            if (off > tableStart || (i > 0 && off < out.varOffsets[i - 1]))
                return false;
            out.varOffsets[i] = std::uint16_t(off);
        }
        out.dataEnd = out.varOffsets[varCount];
        return true;
    }

    void packRow(unsigned columnCount, std::string_view fixedArea,
                 const std::vector<std::string_view>& varData, bool hasVarColumns,
                 const std::vector<std::uint8_t>& nullMask, std::string& row) const override
    {
        // The column count is kept in one byte, so it must not exceed 255.
        row.assign(1, char(columnCount));
        row += fixedArea;
        if (hasVarColumns) {
            std::vector<std::size_t> offsets;
            for (std::string_view v : varData) {
                offsets.push_back(row.size());
                row += v;
            }
            std::size_t eod = row.size();
            offsets.push_back(eod);
            std::size_t varCount = varData.size();
            // The stored jump count follows from the whole row length, which depends on it.
            std::size_t jumps = 0;
            // Starts from no jumps and raises the count until it agrees with the length it
            // produces. With the data ending at 252, two variable columns and a 1-byte mask, the
            // total is 257, which needs one jump; with it the total is 258, which still needs one.
            for (;;) {
                std::size_t total = eod + (varCount + 1) + jumps + 1 + nullMask.size();
                std::size_t need = (total - 1) / 256;
                if (need == jumps)
                    break;
                jumps = need;
            }
            // Segments the data really reaches. In the example above this is 0, so the one jump
            // entry is a filler.
            std::size_t real = eod / 256;
            // Only the low bytes are stored, last offset first; crackRow regains the rest from the
            // jump entries.
            for (std::size_t i = offsets.size(); i-- > 0;)
                row += char(offsets[i] & 0xFF);
            // Jump entries in reverse: the filler (if any) first, then segment real-1 down to 0.
            if (jumps > real)
                row += char(0xFF);
            for (std::size_t j = real; j-- > 0;) {
                std::size_t first = 0;
                // Finds the first column starting at or past the segment's boundary. The end of
                // the data is in the list too and reaches every boundary below real, so the search
                // ends on a valid index.
                while (first < offsets.size() && offsets[first] < (j + 1) * 256)
                    ++first;
                row += char(first);
            }
            row += char(varCount);
        }
        row.append(reinterpret_cast<const char*>(nullMask.data()), nullMask.size());
    }

    void appendText(const std::uint8_t* data, std::size_t len, std::uint16_t codePage,
                    std::string& out) const override
    {
        text::appendCodePage(data, len, codePage, out);
    }
    // Compression does not apply to code page text; false comes from a character the code page
    // lacks.
    bool encodeText(std::u16string_view t, bool, std::uint16_t codePage, std::string& out) const override
    {
        return text::encodeCodePage(t, codePage, out);
    }
    std::size_t textCapacity(std::size_t bytes) const override { return bytes; }
    std::size_t textLength(std::u16string_view t, std::uint16_t) const override { return t.size(); }
};

} // namespace

const Format& jet3Format()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference or its address.
    static const Jet3Format format;
    return format;
}

const Format& jet4Format()
{
    static const Jet4Format format;
    return format;
}

const Format& formatFor(Version version)
{
    // Ace has no layout of its own and shares the Jet 4 object, whose version field therefore says
    // Jet4.
    return version == Version::Jet3 ? jet3Format() : jet4Format();
}

} // namespace jet
