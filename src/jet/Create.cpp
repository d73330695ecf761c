// Creation of new database files: header, catalogue, table definitions and their usage maps.

#include "jet/ColumnKinds.h"
#include "jet/Database.h"
#include "jet/Header.h"
#include "jet/IndexPage.h"
#include "jet/PageFile.h"
#include "jet/RowCursor.h"
#include "jet/TableDef.h"
#include "jet/TableDefBuilder.h"
#include "jet/TableWriter.h"
#include "jet/Text.h"
#include "jet/Values.h"

#include <cstring>
#include <ctime>
#include <set>

namespace jet {

namespace {

// The id of the first container row, and the ParentId written in all catalogue rows below.
const std::uint32_t kTablesContainer = 0x0F000000;

// Converts Unix seconds to days counted from 30 December 1899; 25569 is the day number of 1
// January 1970. Noon on that day is 43200 / 86400 + 25569 = 25569.5. No time zone is applied.
double nowInDays()
{
    return double(std::time(nullptr)) / 86400.0 + 25569.0;
}

// Whether the file can store a table or column name as given.
bool nameFits(const Format& f, const std::string& name)
{
    // Fails for malformed UTF-8 as well as for characters the format cannot encode. The code page
    // 1252 is the same one the new file's context uses.
    auto units = text::utf8ToUtf16(name);
    return units && f.encodeText(*units, false, 1252).has_value();
}

// Five leading bytes and then the bitmap, all zero, so no page is marked. Index maps start from
// this string and fill in the page number at byte 1 and the first bitmap byte at 5.
std::string emptyInlineMap(const Format& f)
{
    return std::string(5 + f.usageMapBytes, '\0');
}

// The order matters: createDatabase fills catalogue rows by position, 0 for Id up to 7 for
// DateUpdate. Text lengths are in bytes, so 128 characters of two-byte units give 256.
std::vector<NewColumn> catalogColumns(const Format& f)
{
    unsigned unit = f.textUnitSize;
    return {
        {"Id", ColumnType::LongInteger, 4},
        {"ParentId", ColumnType::LongInteger, 4},
        {"Name", ColumnType::Text, 128 * unit},
        {"Owner", ColumnType::Binary, 255},
        {"Flags", ColumnType::LongInteger, 4},
        {"Type", ColumnType::Integer, 2},
        {"DateCreate", ColumnType::DateTime, 8},
        {"DateUpdate", ColumnType::DateTime, 8},
        {"Connect", ColumnType::Memo, 0},
        {"Database", ColumnType::Memo, 0},
        {"ForeignName", ColumnType::Text, 128 * unit},
        {"RmtInfoShort", ColumnType::Binary, 255},
        {"RmtInfoLong", ColumnType::OLE, 0},
        {"Lv", ColumnType::OLE, 0},
        {"LvProp", ColumnType::OLE, 0},
        {"LvModule", ColumnType::OLE, 0},
        {"LvExtra", ColumnType::OLE, 0},
    };
}

// Checks a table's columns and translates them into the builder's form. It returns at the first
// fault, so the error names one column only. The output keeps the order of t.columns, which lets
// index positions in the spec be used unchanged for the built table.
Result<std::vector<NewColumn>> userColumns(const Format& f, const TableSpec& t, const std::string& path)
{
    std::vector<NewColumn> out;
    std::set<std::string> names;
    if (t.columns.empty())
        return Error{path + ": table " + t.name + " has no columns"};
    if (t.columns.size() > 255)
        return Error{path + ": table " + t.name + " has more than 255 columns"};
    for (const ColumnSpec& c : t.columns) {
        std::string where = path + ": table " + t.name + ", column " + c.name + ": ";
        if (c.name.empty() || c.name.size() > 64)
            return Error{path + ": table " + t.name + ": a column name must have 1 to 64 characters"};
        // Folded names are compared, so two spellings that fold alike count as the same name.
        if (!names.insert(text::foldName(c.name)).second)
            return Error{where + "the name is used twice"};
        if (!nameFits(f, c.name))
            return Error{where + "the name has characters this format cannot store"};
        NewColumn n;
        n.name = c.name;
        n.type = c.type;
        n.autonumber = c.autonumber;
        switch (c.type) {
        case ColumnType::Text:
            if (c.length < 1 || c.length > 255)
                return Error{where + "a text column holds 1 to 255 characters"};
            // The spec counts characters, the file bytes: 50 characters of two-byte units become a
            // length of 100.
            n.length = unsigned(c.length) * f.textUnitSize;
            n.fixedText = c.fixedLength;
            break;
        case ColumnType::Binary:
            if (c.length < 1 || c.length > 255)
                return Error{where + "a binary column holds 1 to 255 bytes"};
            n.length = unsigned(c.length);
            break;
        case ColumnType::Memo:
        case ColumnType::OLE:
            n.length = 0;
            break;
        case ColumnType::Numeric:
            if (!f.hasDecimal)
                return Error{where + "Jet 3 files have no decimal type"};
            // The scale may equal the precision, leaving no digits before the point, but not
            // exceed it.
            if (c.precision < 1 || c.precision > 28 || c.scale < 0 || c.scale > c.precision)
                return Error{where + "a decimal needs a precision of 1 to 28 and a scale within it"};
            n.precision = std::uint8_t(c.precision);
            n.scale = std::uint8_t(c.scale);
            n.length = 17;
            break;
        case ColumnType::Complex:
        case ColumnType::ExtendedDateTime:
            return Error{where + "the engine does not create " + columnTypeName(c.type) + " columns"};
        default:
            // The remaining types take their size from the type itself and ignore the length in
            // the spec. A value that is not a fixed type is refused here.
            if (!isFixedType(c.type))
                return Error{where + "unknown column type"};
            n.length = fixedSize(c.type);
        }
        // These two checks stand after the switch so that they apply to the types accepted in any
        // of its branches.
        if (c.fixedLength && c.type != ColumnType::Text)
            return Error{where + "only text columns can be fixed-length"};
        if (c.autonumber && c.type != ColumnType::LongInteger && c.type != ColumnType::Guid)
            return Error{where + "only long integer and GUID columns can be autonumbers"};
        out.push_back(n);
    }
    return out;
}

std::string dateText(double days)
{
    return values::formatDateTime(days);
}

} // namespace

Result<void> createDatabase(const std::string& path, Version version, const std::string& password,
                            const std::vector<TableSpec>& tables)
{
    return createDatabase(path, version, password, tables, CreateOptions{});
}

// Builds the whole file through one PageFile and commits it in the last statement; errors return
// before that. Options and names are checked before the PageFile is created, columns while the
// tables are laid out. Definitions come first, then catalogue rows, then user rows, because each
// stage needs the page numbers or definitions of the one before.
Result<void> createDatabase(const std::string& path, Version version, const std::string& password,
                            const std::vector<TableSpec>& tables, const CreateOptions& options)
{
    if (version == Version::Ace)
        return Error{path + ": creating Access 2007 and later files is not supported"};
    const Format& f = formatFor(version);
    double created = nowInDays();
    // Encoded before the PageFile exists, so a header that cannot be made ends the call early. The
    // same moment is used later for the catalogue dates.
    auto header = Header::encode(f, password, options.databaseKey, created);
    if (!header)
        return Error{path + ": " + header.error().message};

    std::set<std::string> names;
    for (const TableSpec& t : tables) {
        if (t.name.empty() || t.name.size() > 64)
            return Error{path + ": a table name must have 1 to 64 characters"};
        if (text::foldName(t.name).rfind("msys", 0) == 0)
            return Error{path + ": table " + t.name + ": names starting with MSys are reserved"};
        if (!names.insert(text::foldName(t.name)).second)
            return Error{path + ": table " + t.name + " is named twice"};
        if (!nameFits(f, t.name))
            return Error{path + ": table " + t.name + ": the name has characters this format cannot store"};
    }

    auto file = PageFile::create(path);
    // The page size and key are set before the first page is allocated.
    file->setLayout(f.pageSize, options.databaseKey);
    FileContext ctx{*file, f, 1252};
    std::uint32_t headerPage = file->allocate();
    std::memcpy(file->writable(headerPage), header->data(), f.pageSize);
    // Page 1 holds the global usage map (no free pages) and the tables' maps, as rows of no table.
    std::uint32_t mapPage = 0;
    // Stores one empty map as a loose row and returns its row pointer, which a table definition
    // then records. All maps, including those of the indexes, pass the same mapPage.
    auto addMap = [&](RowPointer& at) -> Result<void> {
        auto stored = TableWriter::insertLoose(ctx, emptyInlineMap(f), mapPage);
        if (!stored)
            return stored.error();
        at = *stored;
        return {};
    };
    RowPointer globalMap;
    if (auto done = addMap(globalMap); !done)
        return done;
    // Jet readers look for MSysObjects at page 2, so its page must directly follow the header and
    // the page of maps. Allocating anything earlier would move it.
    std::uint32_t catalogPage = file->allocate();

    // Image i goes to pages[i], so the list must have at least as many pages as the definition
    // needs, in order.
    auto writeTable = [&](const NewTable& table, const std::vector<std::uint32_t>& pages) {
        auto images = buildTableDef(f, table, pages);
        for (std::size_t i = 0; i < pages.size(); ++i)
            std::memcpy(file->writable(pages[i]), images[i].data(), f.pageSize);
    };

    NewTable catalog;
    catalog.columns = catalogColumns(f);
    catalog.system = true;
    if (auto done = addMap(catalog.usedPages); !done)
        return done;
    if (auto done = addMap(catalog.freePages); !done)
        return done;
    // Must be written before the catalogue definition is read back further down.
    writeTable(catalog, {catalogPage});

    std::vector<std::uint32_t> tablePages;
    for (const TableSpec& t : tables) {
        auto columns = userColumns(f, t, path);
        if (!columns)
            return columns.error();
        NewTable table;
        table.columns = std::move(*columns);
        if (auto done = addMap(table.usedPages); !done)
            return done;
        if (auto done = addMap(table.freePages); !done)
            return done;
        // Indexes are added before the pages are counted, since the count is taken from the table
        // with its indexes. The empty pointer and 0 are replaced in the loop over table.indexes.
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].indexed)
                table.indexes.push_back({unsigned(i), t.columns[i].unique, {}, 0});
        // The first page of the list identifies the table: it becomes the catalogue id and is
        // passed to the index root pages.
        std::vector<std::uint32_t> pages(tableDefPageCount(f, table));
        for (std::uint32_t& p : pages)
            p = file->allocate();
        for (NewTable::Index& index : table.indexes) {
            index.root = file->allocate();
            // The index owns its root page, as its usage map records.
            std::string map = emptyInlineMap(f);
            // The map starts at the root page itself, so that page is bit 0 of the bitmap. For
            // root 9, bytes 1 to 4 are 09 00 00 00 and byte 5 is 01.
            put32(reinterpret_cast<std::uint8_t*>(map.data()) + 1, index.root);
            map[5] = 0x01;
            auto stored = TableWriter::insertLoose(ctx, map, mapPage);
            if (!stored)
                return stored.error();
            index.usedPages = *stored;
            IndexPage leaf;
            leaf.write(f, pages[0], file->writable(index.root));
        }
        // Comes after the index loop because the definition records the root pages and map
        // pointers set there.
        writeTable(table, pages);
        // Keeps tablePages[i] in step with tables[i], as the two later loops rely on.
        tablePages.push_back(pages[0]);
    }

    // The catalogue's rows: the containers, the catalogue itself and the user tables.
    auto catalogDef = TableDef::read(ctx, catalogPage, "MSysObjects");
    if (!catalogDef)
        return catalogDef.error();
    auto writer = TableWriter::open(ctx, *catalogDef, "MSysObjects");
    if (!writer)
        return writer.error();
    std::string now = dateText(created);
    auto entry = [&](std::int64_t id, const std::string& name, int type, std::int64_t flags) {
        // One slot for each catalogue column; those not assigned below stay nullopt. Values are
        // handed over as text, including the dates.
        std::vector<std::optional<std::string>> row(catalogDef->columns.size());
        row[0] = std::to_string(id);
        row[1] = std::to_string(std::int32_t(kTablesContainer));
        row[2] = name;
        row[4] = std::to_string(flags);
        row[5] = std::to_string(type);
        row[6] = now;
        row[7] = now;
        return (*writer)->append(row);
    };
    // Flags is a signed 32-bit column, so the top bit has to be written as -2147483648; 2147483648
    // would be out of its range.
    const std::int64_t systemFlag = std::int32_t(0x80000000u);
    const char* containers[] = {"Tables", "Databases", "Relationships"};
    // The containers get ids 251658240, 251658241 and 251658242 and type 3, while tables get type
    // 1.
    for (int k = 0; k < 3; ++k)
        if (auto done = entry(std::int32_t(kTablesContainer) + k, containers[k], 3, 0); !done)
            return done;
    // The id of a table's row is the page number of its definition, which is how the table is
    // found from its name.
    if (auto done = entry(catalogPage, "MSysObjects", 1, systemFlag); !done)
        return done;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (auto done = entry(tablePages[i], tables[i].name, 1, 0); !done)
            return done;

    for (std::size_t i = 0; i < tables.size(); ++i) {
        // With neither rows nor a source there is nothing to append, and the table stays as its
        // definition was written.
        if (tables[i].rows.empty() && !tables[i].rowSource)
            continue;
        auto def = TableDef::read(ctx, tablePages[i], tables[i].name);
        if (!def)
            return def.error();
        auto rows = TableWriter::open(ctx, *def, tables[i].name);
        if (!rows)
            return rows.error();
        // Every few thousand rows the pages written so far leave memory for the working copy.
        constexpr std::size_t kRowsBetweenSpills = 4096;
        std::size_t appended = 0;
        // Both kinds of input go through here, so the count runs on from the fixed rows into the
        // source's. Spills follow rows 4096, 8192 and so on.
        const auto add = [&](const std::vector<std::optional<std::string>>& row) -> Result<void> {
            if (auto done = (*rows)->append(row); !done)
                return done;
            if (++appended % kRowsBetweenSpills == 0)
                return file->spill();
            return {};
        };
        for (const auto& row : tables[i].rows)
            if (auto done = add(row); !done)
                return done;
        if (tables[i].rowSource) {
            // The same vector is passed to the source on each call, so a source must overwrite or
            // clear what the previous row left in it. When it returns false, the vector's contents
            // are not appended.
            std::vector<std::optional<std::string>> row;
            for (;;) {
                Result<bool> more = tables[i].rowSource(row);
                if (!more)
                    return more.error();
                if (!more.value())
                    break;
                if (auto done = add(row); !done)
                    return done;
            }
        }
        if (auto done = (*rows)->finish(); !done)
            return done;
    }
    return file->commitNew();
}

} // namespace jet
