/*
 * Turns rows given as text into stored rows of one table and puts them on its data pages. Opening
 * a writer refuses the tables it cannot write, then works out the last data page, the size of the
 * smallest row and the next autonumber. Appending encodes each value into a field, assembles the
 * row, moves long values to pages of their own until the row fits, offers the keys to the indexes,
 * stores the row and updates the definition page. The fields and buffers are members that each
 * append overwrites. The final call must come after the last append, because an index refusal is
 * held back until then.
 */
#include "jet/TableWriter.h"

#include "jet/ColumnKinds.h"
#include "jet/DataPage.h"
#include "jet/RowCursor.h"
#include "jet/Text.h"
#include "jet/Values.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace jet {

namespace {
// Counts the data alone: a 64-byte value takes 76 bytes in the row with its 12-byte head, and one
// of 65 bytes leaves the row even when there is room for it.
const std::size_t kMaxInlineLongValue = 64;
// Counted in UTF-16 units, so a character above U+FFFF counts twice.
const std::size_t kMaxCompressedChars = 1024;
} // namespace

// Derives the row's shape, which buildRow uses to size its buffers and then indexes without
// further checks, so each figure has to cover the highest column present. Column numbers may have
// gaps: numbers 0, 1 and 4 with maxCols 3 give a column count of 5.
TableWriter::TableWriter(const FileContext& ctx, TableDef& def, std::string name, UsageMap used,
                         UsageMap free)
    : m_ctx(ctx), m_def(def), m_name(std::move(name)), m_used(std::move(used)), m_free(std::move(free))
{
    m_columnCount = m_def.maxCols;
    for (const ColumnDef& c : m_def.columns) {
        m_columnCount = std::max(m_columnCount, unsigned(c.column.number) + 1);
        // The fixed area ends where its furthest column ends: a column of 8 bytes at offset 4
        // makes it at least 12 bytes long, whatever order the columns come in.
        if (c.fixed)
            m_fixedEnd = std::max<std::size_t>(m_fixedEnd, c.fixedOffset + fixedAreaSize(c));
        else
            m_varCount = std::max(m_varCount, c.varIndex + 1);
    }
}

Error TableWriter::error(const std::string& what) const
{
    return m_ctx.error("table " + m_name + ": " + what);
}

// Needs no writer, only the definition, and stops at the first column that rules out appending.
// The messages promise that nothing was written, so it has to run before the first change to the
// file.
Result<void> TableWriter::check(const FileContext& ctx, const TableDef& def, const std::string& name)
{
    for (const ColumnDef& c : def.columns) {
        auto refuse = [&](const std::string& why) {
            return ctx.error("table " + name + ": column " + c.column.name + " " + why +
                             ", so rows cannot be appended; nothing was written");
        };
        if (c.calculated)
            return refuse("is calculated by Access from an expression, which this engine does not evaluate");
        if (c.column.type == ColumnType::Complex)
            return refuse("is a " + c.column.typeName +
                          " column, whose values live in hidden tables this engine does not write");
        if (!c.column.unreadable.empty())
            return refuse("cannot be read (" + c.column.typeName + ")");
    }
    return {};
}

// The writer keeps references to ctx and def, so both must outlive it. It also changes def as rows
// are added: the row count and the autonumber there move with each append.
Result<std::unique_ptr<TableWriter>> TableWriter::open(const FileContext& ctx, TableDef& def,
                                                       const std::string& name)
{
    if (auto checked = check(ctx, def, name); !checked)
        return checked.error();
    // A row of a table that refers to another must name a row there; appends do not look.
    for (const LogicalIndex& l : def.indexes.logical)
        if (l.refersToAnother())
            return ctx.error(
                "table " + name + ": its foreign key " + l.name +
                " refers to another table, whose rows an append cannot check; nothing was written");
    std::vector<IndexTree> indexes;
    // One tree for each physical index; a single one that cannot be opened refuses the table,
    // since rows stored without their keys would leave that index incomplete.
    for (unsigned i = 0; i < def.indexes.physical.size(); ++i) {
        auto tree = IndexTree::open(ctx, def, i, name);
        if (!tree)
            return tree.error();
        indexes.push_back(std::move(*tree));
    }
    for (const ColumnDef& c : def.columns) {
        bool known = c.column.type == ColumnType::Boolean || c.column.type == ColumnType::Text ||
                     c.column.type == ColumnType::Binary || isLongValue(c.column.type) ||
                     (fixedSize(c.column.type) > 0 && c.column.type != ColumnType::ExtendedDateTime);
        // The definition's own fixed flag must agree with what the type implies. buildRow chooses
        // the area by that flag while encode chooses the byte form by type and kind, so a
        // disagreement would put variable-length bytes into the fixed area or the reverse.
        const bool fixed = isFixedType(c.column.type) || c.column.kind == ColumnKind::FixedText;
        if (!known || c.fixed != fixed)
            return ctx.error("table " + name + ": column " + c.column.name +
                             " has a type this engine cannot write");
    }
    auto used = UsageMap::read(ctx, def.usedPages, "page usage map of table " + name);
    if (!used)
        return used.error();
    auto free = UsageMap::read(ctx, def.freePages, "free space map of table " + name);
    if (!free)
        return free.error();
    // Plain new, because std::make_unique cannot reach the private constructor.
    std::unique_ptr<TableWriter> w(new TableWriter(ctx, def, name, std::move(*used), std::move(*free)));
    w->m_indexes = std::move(indexes);

    // Rows are read back page by page in the order of the usage map, so a new row goes on the last
    // of the table's pages or on a new one after it: free room on an earlier page is left alone,
    // and the table keeps the order in which its rows were added.
    auto freePages = w->m_free.pages(ctx);
    if (!freePages)
        return freePages.error();
    auto usedPages = w->m_used.pages(ctx);
    if (!usedPages)
        return usedPages.error();
    std::vector<std::uint8_t> scratch;
    // Searches backwards and stops at the first page that can be read, is a data page and belongs
    // to this table. If there is none, m_hotPage stays 0 and the first insert allocates a page.
    for (auto p = usedPages->rbegin(); p != usedPages->rend(); ++p) {
        const std::uint8_t* page = ctx.file.page(*p, scratch);
        if (!page)
            continue;
        DataPage view(ctx.format, page);
        if (view.isDataPage() && view.owner() == def.page) {
            w->m_hotPage = *p;
            break;
        }
    }

    // Fields start out null, so this row has a zeroed fixed area and no variable data. Its size is
    // the least a row of this table can take, which insert uses to tell when a page is full.
    std::vector<Field> empty(def.columns.size());
    std::string row;
    w->buildRow(empty, false, row);
    w->m_minRow = row.size();

    for (const ColumnDef& c : def.columns)
        if (c.column.autonumber && c.column.type == ColumnType::LongInteger)
            w->m_hasAutoNumber = true;
    if (w->m_hasAutoNumber) {
        // The stored counter is read as the next value; existing rows keep it from repeating a number
        // whichever way the file's writer counted.
        std::int64_t next = std::max<std::int64_t>(1, std::int32_t(def.autoNumber));
        // With a stored counter of 5 and a highest number of 9 in the rows, the next number is 10;
        // with a stored counter of 12 it stays 12. Negative numbers in the rows have no effect, as
        // the count starts from at least 1. This reads the whole table, but only when it has a
        // long integer autonumber.
        RowCursor cursor(ctx, def, name);
        while (cursor.next()) {
            for (const ColumnDef& c : def.columns) {
                if (!c.column.autonumber || c.column.type != ColumnType::LongInteger)
                    continue;
                auto v = cursor.field(c);
                if (v && !v->isNull())
                    next = std::max(next, v->integer() + 1);
            }
        }
        // The loop also ends when a read fails. Going on with a partial scan could hand out a
        // number that an unread row already has.
        if (cursor.error())
            return *cursor.error();
        w->m_nextAutoNumber = next;
    }
    return w;
}

// Starts by resetting the field to null, then fills it by column type. Autonumber columns come
// first and ignore the text passed in. Nothing is stored here, so an error in a later column
// leaves no trace of the row in the file.
Result<void> TableWriter::encode(const ColumnDef& c, const std::optional<std::string>& text, Field& field)
{
    const Format& f = m_ctx.format;
    field.null = true;
    field.truth = false;
    field.bytes.clear();
    field.longValue = false;
    field.inlineLong = true;
    if (c.column.autonumber && c.column.type == ColumnType::LongInteger) {
        // The counter has 64 bits so that it can step past 2147483647 and be caught here instead
        // of wrapping. It moves on only at the end of append, so a row refused before it is stored
        // uses up no number.
        if (m_nextAutoNumber > std::numeric_limits<std::int32_t>::max())
            return error("column " + c.column.name + ": the autonumber has run out");
        field.null = false;
        field.bytes.resize(4);
        put32(reinterpret_cast<std::uint8_t*>(field.bytes.data()), std::uint32_t(m_nextAutoNumber));
        return {};
    }
    if (c.column.autonumber && c.column.type == ColumnType::Guid) {
        // Seeded once for each thread and kept from row to row.
        static thread_local std::mt19937_64 random{std::random_device{}()};
        field.null = false;
        field.bytes.resize(16);
        for (int i = 0; i < 16; i += 8)
            put64(reinterpret_cast<std::uint8_t*>(field.bytes.data()) + i, random());
        // Marks the 16 random bytes as a version 4 GUID. The third group is stored low byte first,
        // so its version digit is the high half of byte 7: 0xC3 becomes 0x43. Byte 8 gets the
        // variant in its top two bits: 0xC3 becomes 0x83.
        field.bytes[7] = char((field.bytes[7] & 0x0F) | 0x40);
        field.bytes[8] = char((field.bytes[8] & 0x3F) | 0x80);
        return {};
    }
    if (!text)
        return {}; // yes/no lives in the null mask and cannot be null: a null one is stored as No

    const std::string& t = *text;
    auto bad = [&](const std::string& why) { return error("column " + c.column.name + ": " + why); };
    // Marks the field as set and hands back zeroed room of the given size. The pointer is good
    // only until field.bytes changes again. It is called after the value has parsed, so a refused
    // value leaves the field null.
    auto putFixed = [&](unsigned size) -> std::uint8_t* {
        field.null = false;
        field.bytes.assign(size, '\0');
        return reinterpret_cast<std::uint8_t*>(field.bytes.data());
    };
    switch (c.column.type) {
    case ColumnType::Boolean: {
        auto v = values::parseBoolean(t);
        if (!v)
            return bad("\"" + t + "\" is not a yes/no value");
        // A No counts as null and a Yes does not; bytes stays empty either way, since buildRow
        // takes the value from truth.
        field.null = !*v;
        field.truth = *v;
        return {};
    }
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger: {
        auto v = values::parseInteger(t);
        std::int64_t lo = c.column.type == ColumnType::Byte      ? 0
                          : c.column.type == ColumnType::Integer ? -32768
                                                                 : INT32_MIN;
        std::int64_t hi = c.column.type == ColumnType::Byte      ? 255
                          : c.column.type == ColumnType::Integer ? 32767
                                                                 : INT32_MAX;
        // The range is tested on the wide value before it is narrowed, so the casts below lose
        // nothing: 40000 is refused for an Integer column, and -2 becomes 0xFFFE.
        if (!v || *v < lo || *v > hi)
            return bad("\"" + t + "\" is not a whole number the column can hold");
        unsigned size = fixedSize(c.column.type);
        std::uint8_t* p = putFixed(size);
        if (size == 1)
            p[0] = std::uint8_t(*v);
        else if (size == 2)
            put16(p, std::uint32_t(*v));
        else
            put32(p, std::uint32_t(*v));
        return {};
    }
    case ColumnType::Currency: {
        auto v = values::parseCurrency(t);
        if (!v)
            return bad("\"" + t + "\" is not a currency amount");
        put64(putFixed(8), std::uint64_t(*v));
        return {};
    }
    case ColumnType::Single: {
        auto v = values::parseSingle(t);
        if (!v)
            return bad("\"" + t + "\" is not a number the column can hold");
        putFloat(putFixed(4), *v);
        return {};
    }
    case ColumnType::Double: {
        auto v = values::parseDouble(t);
        if (!v)
            return bad("\"" + t + "\" is not a number the column can hold");
        putDouble(putFixed(8), *v);
        return {};
    }
    case ColumnType::DateTime: {
        auto v = values::parseDateTime(t);
        if (!v)
            return bad("\"" + t + "\" is not a date and time (YYYY-MM-DD HH:MM:SS)");
        putDouble(putFixed(8), *v);
        return {};
    }
    case ColumnType::Guid: {
        auto v = values::parseGuid(t);
        if (!v)
            return bad("\"" + t + "\" is not a GUID");
        std::memcpy(putFixed(16), v->data(), 16);
        return {};
    }
    case ColumnType::Numeric: {
        auto v = values::parseDecimal(t, c.precision, c.scale);
        if (!v)
            return bad("\"" + t + "\" is not a decimal the column can hold");
        std::memcpy(putFixed(17), v->data(), 17);
        return {};
    }
    case ColumnType::Binary:
    case ColumnType::OLE: {
        auto v = values::parseHex(t);
        if (!v)
            return bad("binary values are written as 0x and hex digits");
        // Only Binary is held to the column's length. An OLE value is a long value that can leave
        // the row, and its limit is set in storeLongValue.
        if (c.column.type == ColumnType::Binary && v->size() > std::size_t(c.column.length))
            return bad("the value is " + std::to_string(v->size()) + " bytes long; the column holds " +
                       std::to_string(c.column.length));
        field.null = false;
        field.bytes = std::move(*v);
        field.longValue = c.column.type == ColumnType::OLE;
        return {};
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // m_units is one buffer shared by all text columns and overwritten by the next one.
        // encodeFixedText reads it directly, so it must be called before another value is
        // converted.
        if (!text::utf8ToUtf16(t, m_units))
            return bad("the text is not valid UTF-8");
        // Index keys are built from the characters, not from the stored bytes, so the text is kept
        // with the field. Without indexes the copy is spared.
        if (!m_indexes.empty())
            field.units = m_units;
        const std::u16string& units = m_units;
        // The column's own code page goes first; 0 means that it has none and the file's applies.
        std::uint16_t cp = c.codePage ? c.codePage : m_ctx.codePage;
        if (c.column.kind == ColumnKind::FixedText)
            return encodeFixedText(c, field);
        // Limits a text by characters, with a message in the same terms. A memo skips this, as its
        // data can move out of the row.
        if (c.column.type == ColumnType::Text) {
            std::size_t capacity = f.textCapacity(std::size_t(c.column.length));
            std::size_t length = f.textLength(units, cp);
            if (length > capacity)
                return bad("the text is " + std::to_string(length) + " characters long; the column holds " +
                           std::to_string(capacity));
        }
        // The column must allow compression and the text must be short enough: 1024 units may be
        // compressed, 1025 are stored plain.
        bool compress = c.compressed && units.size() <= kMaxCompressedChars;
        if (!f.encodeText(units, compress, cp, field.bytes))
            return bad("the text has characters this file's code page cannot store");
        // The earlier test counted characters; this one holds the encoded bytes to the column's
        // length in bytes.
        if (c.column.type == ColumnType::Text && field.bytes.size() > std::size_t(c.column.length))
            return bad("the text does not fit the column");
        field.null = false;
        field.longValue = c.column.type == ColumnType::Memo;
        return {};
    }
    default:
        // A type that passes the test in open but has no case here is refused at its first value
        // that is not null. A new type therefore needs both places changed together.
        return bad("this column type cannot be written");
    }
}

// Works on the text that encode has just left in m_units. The result must come to exactly the
// column's length. In a column of 10 bytes with two bytes a character, "ab" takes 4 bytes and
// three spaces fill the rest.
Result<void> TableWriter::encodeFixedText(const ColumnDef& c, Field& field)
{
    // Access pads a fixed-length text with spaces to the whole length, stored uncompressed.
    const Format& f = m_ctx.format;
    const std::size_t size = std::size_t(c.column.length);
    std::uint16_t cp = c.codePage ? c.codePage : m_ctx.codePage;
    if (!f.encodeText(m_units, false, cp, field.bytes))
        return error("column " + c.column.name +
                     ": the text has characters this file's code page cannot store");
    std::string space;
    // The space goes through the same encoding as the text, so the padding has the right width
    // whether a character takes one byte or two.
    f.encodeText(u" ", false, cp, space);
    if (field.bytes.size() > size)
        return error("column " + c.column.name + ": the text is " +
                     std::to_string(f.textLength(m_units, cp)) + " characters long; the column holds " +
                     std::to_string(f.textCapacity(size)));
    while (field.bytes.size() + space.size() <= size)
        field.bytes += space;
    // Padding adds whole spaces only. With two bytes a character, a length of 9 stops at 8 and is
    // refused here, so no half character is stored.
    if (field.bytes.size() != size)
        return error("column " + c.column.name + ": a fixed-length text of " + std::to_string(size) +
                     " bytes cannot be filled with whole characters");
    field.null = false;
    return {};
}

// Fills the fixed area, the variable values and the null mask from the fields, then has the format
// pack them. It changes no field, so append can call it again after moving a long value out.
void TableWriter::buildRow(const std::vector<Field>& fields, bool placeholders, std::string& out)
{
    static const char kReference[12] = {};
    m_fixedArea.assign(m_fixedEnd, '\0');
    // These are views into the fields' bytes, m_inlineLongValues and kReference. None of those may
    // be changed or moved before packRow has read them.
    m_varData.assign(m_varCount, std::string_view());
    // Sized before any view is taken, because growing the vector later would move its strings from
    // under the views.
    m_inlineLongValues.resize(m_varCount);
    // One bit a column, rounded up to whole bytes: 9 columns take 2. A bit left at 0 means null,
    // which also covers numbers that no column uses.
    m_nullMask.assign((m_columnCount + 7) / 8, 0);
    for (std::size_t i = 0; i < m_def.columns.size() && i < fields.size(); ++i) {
        const ColumnDef& c = m_def.columns[i];
        const Field& v = fields[i];
        unsigned n = unsigned(c.column.number);
        bool set = c.column.type == ColumnType::Boolean ? v.truth : !v.null;
        // The bit goes by the column's number, not its place in the list: column 10 is bit 2 of
        // byte 1. It is set before the skip below, since for a yes/no column it is the whole
        // stored value.
        if (set)
            m_nullMask[n / 8] |= std::uint8_t(1u << (n % 8));
        if (v.null || c.column.type == ColumnType::Boolean)
            continue;
        if (c.fixed) {
            std::memcpy(m_fixedArea.data() + c.fixedOffset, v.bytes.data(), v.bytes.size());
        } else if (v.longValue && v.inlineLong) {
            // An inline long value: a 12-byte head with its length, then the data.
            std::string& stored = m_inlineLongValues[c.varIndex];
            stored.assign(12, '\0');
            // The top bit marks the data as following the head: 5 bytes give 0x80000005 and 17
            // bytes in the row. The other eight bytes of the head stay zero.
            put32(reinterpret_cast<std::uint8_t*>(stored.data()),
                  std::uint32_t(v.bytes.size()) | 0x80000000u);
            stored += v.bytes;
            m_varData[c.varIndex] = stored;
        } else if (v.longValue && placeholders) {
            m_varData[c.varIndex] = std::string_view(kReference, sizeof kReference);
        } else {
            m_varData[c.varIndex] = v.bytes; // for a long value out of line, already its 12-byte reference
        }
    }
    m_ctx.format.packRow(m_columnCount, m_fixedArea, m_varData, m_def.numVarCols > 0, m_nullMask, out);
}

namespace {

// A page that cannot be read counts as one without room, so the callers take a new page instead of
// failing.
bool pageFits(const FileContext& ctx, std::uint32_t n, std::size_t rowSize,
              std::vector<std::uint8_t>& scratch)
{
    const std::uint8_t* page = ctx.file.page(n, scratch);
    return page && DataPage(ctx.format, page).fits(rowSize);
}

} // namespace

Result<RowPointer> TableWriter::storeOn(const FileContext& ctx, std::uint32_t n, std::string_view row)
{
    std::uint8_t* page = ctx.file.writable(n);
    if (!page)
        return ctx.error("data page " + std::to_string(n) + " is gone");
    DataPage view(ctx.format, page);
    // The callers have tested a page already in use, so a failure here comes from a fresh page, on
    // which no smaller row is in the way.
    if (!view.fits(row.size()))
        return ctx.error("a row of " + std::to_string(row.size()) + " bytes does not fit an empty page");
    return RowPointer{n, std::uint8_t(view.append(row))};
}

Result<RowPointer> TableWriter::insertLoose(const FileContext& ctx, std::string_view row, std::uint32_t& page)
{
    std::vector<std::uint8_t> scratch;
    // Page 0 stands for no page yet. A caller that passes the same variable again goes on filling
    // the page it was left with.
    if (page == 0 || !pageFits(ctx, page, row.size(), scratch)) {
        page = ctx.file.allocate();
        DataPage::init(ctx.format, ctx.file.writable(page), 0);
    }
    return storeOn(ctx, page, row);
}

// A page for rows carries the table's definition page as its owner, which is how open recognises
// it later. A page for long values carries kLongValueOwner instead.
Result<std::uint32_t> TableWriter::newPage(bool longValuePage)
{
    std::uint32_t n = m_ctx.file.allocate();
    DataPage::init(m_ctx.format, m_ctx.file.writable(n), longValuePage ? kLongValueOwner : m_def.page);
    // Only pages for rows enter the table's usage maps. The used map is what makes the page part
    // of the table: open finds the last page through it.
    if (!longValuePage) {
        auto used = m_used.set(m_ctx, n, true);
        if (!used)
            return used.error();
        auto free = m_free.set(m_ctx, n, true);
        if (!free)
            return free.error();
    }
    return n;
}

// Tries the hot page and otherwise allocates; it looks at no other page. Rows and long values each
// pass their own hot page variable, so the two never share a page, and hotPage names the page used
// afterwards.
Result<RowPointer> TableWriter::insert(std::string_view row, std::uint32_t& hotPage, bool longValuePage)
{
    std::vector<std::uint8_t> scratch;
    auto fits = [&](std::uint32_t p) { return pageFits(m_ctx, p, row.size(), scratch); };
    std::uint32_t target = 0;
    if (hotPage != 0 && fits(hotPage))
        target = hotPage;
    if (target == 0) {
        auto n = newPage(longValuePage);
        if (!n)
            return n.error();
        target = *n;
    }
    hotPage = target;
    auto where = storeOn(m_ctx, target, row);
    if (!where)
        return error("a row of " + std::to_string(row.size()) + " bytes does not fit an empty page");
    DataPage view(m_ctx.format, m_ctx.file.writable(target));
    // Takes the page off the free map once not even the smallest row could follow: with m_minRow
    // at 20, that is below 22 free bytes, or when the page has its full number of rows. hotPage
    // still names it, and the next insert tests it again.
    if (!longValuePage && (view.freeBytes() < m_minRow + 2 || view.rowCount() >= DataPage::kMaxRows)) {
        auto cleared = m_free.set(m_ctx, target, false);
        if (!cleared)
            return cleared.error();
    }
    return where;
}

// Returns the 12-byte head that stands in the row for the value. Its first word is the length with
// flags in the top two bits, its second the pointer to the data; the last four bytes stay zero.
Result<std::string> TableWriter::storeLongValue(const std::string& data)
{
    const Format& f = m_ctx.format;
    std::string head(12, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(head.data());
    // The largest length that leaves both flag bits clear; a longer one would be read as a flag.
    if (data.size() > 0x3FFFFFFF)
        return error("a long value is too large");
    if (data.size() <= f.maxLongValueRow) {
        auto ptr = insert(data, m_longValuePage, true);
        if (!ptr)
            return ptr.error();
        // 0x40000000 says that the data is one row of its own: 1000 bytes give 0x400003E8.
        put32(h, std::uint32_t(data.size()) | 0x40000000u);
        put32(h + 4, ptr->encode());
        return head;
    }
    // A chain: each piece starts with a pointer to the next; written last to first.
    std::size_t chunk = f.maxLongValueRow - 4;
    // Rounds up: with a chunk of 4000, 10000 bytes make 3 pieces. The loop writes the one at
    // offset 8000 first, where the string append stops at the end of the data and takes 2000
    // bytes.
    std::size_t pieces = (data.size() + chunk - 1) / chunk;
    // A pointer of 0 ends the chain. Going backwards means that each piece is stored when the
    // place of its successor is already known, so no page has to be visited twice.
    std::uint32_t next = 0;
    for (std::size_t i = pieces; i-- > 0;) {
        std::string row(4, '\0');
        put32(reinterpret_cast<std::uint8_t*>(row.data()), next);
        row.append(data, i * chunk, chunk);
        auto ptr = insert(row, m_longValuePage, true);
        if (!ptr)
            return ptr.error();
        next = ptr->encode();
    }
    // Neither flag is set, which marks a chain. The length is that of the whole value, and next by
    // now points to its first piece.
    put32(h, std::uint32_t(data.size()));
    put32(h + 4, next);
    return head;
}

Result<void> TableWriter::append(const std::vector<std::optional<std::string>>& row)
{
    const Format& f = m_ctx.format;
    // Values are matched to columns by their place in the definition's list, not by column number.
    if (row.size() != m_def.columns.size())
        return error("a row needs " + std::to_string(m_def.columns.size()) + " values, not " +
                     std::to_string(row.size()));
    m_fields.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        auto encoded = encode(m_def.columns[i], row[i], m_fields[i]);
        if (!encoded)
            return encoded.error();
    }
    // Long values go inline when small; the largest move out to long-value pages until the row fits.
    for (Field& v : m_fields)
        if (v.longValue && !v.null)
            v.inlineLong = v.bytes.size() <= kMaxInlineLongValue;
    // Each pass that is still too long moves the largest inline value out, which leaves 12 bytes
    // of it in the row. With values of 60, 40 and 10 bytes the 60 goes first; of two equal ones
    // the earlier column goes. The loop ends at the latest when none is left inline.
    for (;;) {
        buildRow(m_fields, true, m_row);
        if (m_row.size() <= f.maxRowSize)
            break;
        Field* largest = nullptr;
        for (Field& v : m_fields)
            if (v.longValue && !v.null && v.inlineLong &&
                (!largest || v.bytes.size() > largest->bytes.size()))
                largest = &v;
        // Nothing of this row has been stored yet, so refusing it here leaves no stray long values
        // behind.
        if (!largest)
            return error("the row is " + std::to_string(m_row.size()) + " bytes long; a row holds at most " +
                         std::to_string(f.maxRowSize));
        largest->inlineLong = false;
    }
    // Without a long value out of line, the row just measured is the row to store.
    const bool outOfLine = std::any_of(m_fields.begin(), m_fields.end(), [](const Field& v) {
        return v.longValue && !v.null && !v.inlineLong;
    });
    if (outOfLine) {
        for (Field& v : m_fields) {
            if (v.longValue && !v.null && !v.inlineLong) {
                auto head = storeLongValue(v.bytes);
                if (!head)
                    return head.error();
                // From here on bytes is the head and no longer the data. The keys of a memo are
                // not affected, since they come from units.
                v.bytes = std::move(*head);
            }
        }
        // Puts the real heads where the placeholders stood. Both are 12 bytes, so the size
        // measured above still holds.
        buildRow(m_fields, false, m_row);
    }
    // Every index takes the row's keys. A refusal (a null where an index requires a value, a character
    // outside its sort order) is kept for the commit, which it refuses whole: the row is stored like the
    // others so the connection reads what it appended, and the file never sees any of it.
    const bool indexed = !m_indexes.empty() && !m_refusal;
    if (indexed) {
        m_keyFields.resize(m_fields.size());
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const Field& v = m_fields[i];
            KeyField& k = m_keyFields[i];
            k = KeyField{};
            k.null = v.null;
            k.truth = v.truth;
            const ColumnType type = m_def.columns[i].column.type;
            if (type == ColumnType::Text || type == ColumnType::Memo)
                k.text = v.units;
            else
                k.stored = v.bytes;
        }
        // The row's place among those appended through this writer, starting at 1. m_appended
        // itself moves only after the row is stored.
        const std::uint64_t number = m_appended + 1;
        for (IndexTree& index : m_indexes) {
            // Keys are offered before the row is stored and placed afterwards, because the row's
            // position is not known until insert returns.
            if (auto admitted = index.admit(m_keyFields, number); !admitted) {
                m_refusal = admitted.error();
                break;
            }
        }
    }
    auto where = insert(m_row, m_hotPage, false);
    if (!where)
        return where.error();
    ++m_appended;
    // Tested again because an earlier index may have admitted the row before a later one refused
    // it; then none of them places it.
    if (indexed && !m_refusal)
        for (IndexTree& index : m_indexes)
            index.place(*where);

    std::uint8_t* tdef = m_ctx.file.writable(m_def.page);
    if (!tdef)
        return error("its definition page is gone");
    // The count is kept both in memory and on the definition page, and changes only once the row
    // is stored.
    m_def.numRows += 1;
    put32(tdef + f.tdefNumRows, m_def.numRows);
    if (m_hasAutoNumber) {
        // A row that took number 7 leaves 8 as the stored counter. After 2147483647 the stored
        // word reads back as negative, but the scan in open finds that row and arrives at
        // 2147483648, which encode refuses.
        ++m_nextAutoNumber;
        m_def.autoNumber = std::uint32_t(m_nextAutoNumber);
        put32(tdef + f.tdefAutoNumber, m_def.autoNumber);
    }
    return {};
}

Result<void> TableWriter::finish()
{
    if (m_refusal)
        return *m_refusal;
    for (IndexTree& index : m_indexes) {
        if (auto done = index.finish(m_def); !done) {
            // Remembered because the indexes before this one are already finished: a second call
            // returns the same error instead of running them again.
            m_refusal = done.error();
            return done.error();
        }
    }
    return {};
}

} // namespace jet
