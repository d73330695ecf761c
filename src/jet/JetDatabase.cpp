// The open database: header, password check, catalogue, tables and their cursors.

#include "jet/ColumnKinds.h"
#include "jet/Complex.h"
#include "jet/Database.h"
#include "jet/Header.h"
#include "jet/IndexTree.h"
#include "jet/PageFile.h"
#include "jet/Properties.h"
#include "jet/RowCursor.h"
#include "jet/TableDef.h"
#include "jet/TableWriter.h"
#include "jet/Text.h"

#include <algorithm>
#include <unordered_map>

namespace jet {

namespace {

// Opens a database file and hands out its tables. Database::open decodes the header from the raw
// start of the file, checks the password and gives the file its page layout before it reads the
// catalogue, because pages cannot be read until their size and key are set. A table is built from
// its catalogue entry when first asked for, then kept under its page number for the life of the
// database. Appends go through a writer that the table opens on its first append; commit lets
// these writers finish their indexes before the file itself is committed.
const std::uint32_t kCatalogPage = 2;
// Either bit is enough to hide a table: flags of 0x80000000 or of 2 both give a non-zero result
// under this mask, while flags of 8 give zero and leave the table visible.
const std::uint32_t kSystemFlags = 0x80000002u;

class JetDatabase;

class JetTable final : public Table {
public:
    JetTable(JetDatabase& db, std::string name, TableDef def);

    const std::string& name() const override { return m_name; }
    const std::vector<Column>& columns() const override { return m_columns; }
    // The result is a position in columns(), not the column's own number in the definition. Both
    // names are folded before they are compared, and the first match wins.
    std::optional<std::size_t> columnIndex(std::string_view name) const override
    {
        std::string folded = text::foldName(name);
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (text::foldName(m_columns[i].name) == folded)
                return i;
        return std::nullopt;
    }
    std::uint64_t rowCount() const override { return m_def.numRows; }
    std::vector<IndexInfo> indexes() const override;
    IndexCheck checkIndexes() override;
    std::unique_ptr<Cursor> rows() override;
    Result<void> append(const std::vector<std::optional<std::string>>& row) override;
    // Brings the indexes up to date with what was appended, before a commit.
    Result<void> finishWrites() { return m_writer ? m_writer->finish() : Result<void>{}; }
    Result<void> appendable() const override;

private:
    // The database owns its tables, so this reference stays good for as long as the table exists.
    JetDatabase& m_db;
    std::string m_name;
    TableDef m_def;
    // Copied from m_def once, in the constructor; later changes to m_def.columns would not show
    // here.
    std::vector<Column> m_columns;
    // Null until the first append; finishWrites() then has nothing to do and succeeds.
    std::unique_ptr<TableWriter> m_writer;
};

struct CatalogEntry {
    std::string name;
    std::uint32_t page = 0;
    std::uint32_t flags = 0;
};

class JetDatabase final : public Database {
public:
    // m_ctx is built from the members, since the parameters have been moved from by then. Members
    // are initialised in the order of their declaration, so m_file and m_header must stay declared
    // before m_ctx.
    JetDatabase(std::unique_ptr<PageFile> file, Header header, OpenMode mode)
        : m_file(std::move(file)), m_header(std::move(header)),
          m_mode(mode), m_ctx{*m_file, *m_header.format, m_header.codePage}
    {
    }

    Result<void> readCatalog();

    const std::string& path() const override { return m_file->path(); }
    Version version() const override { return m_header.version; }
    std::uint32_t pageSize() const override { return m_header.format->pageSize; }
    std::uint16_t codePage() const override { return m_header.codePage; }
    bool hasPassword() const override { return !m_header.password.empty(); }

    std::vector<std::string> tableNames() const override
    {
        std::vector<std::string> names;
        for (const CatalogEntry& e : m_catalog)
            if (!(e.flags & kSystemFlags))
                names.push_back(e.name);
        return names;
    }

    // The pointer returned belongs to the database. Asking again for the same table gives the same
    // object, so its writer and the rows appended through it are shared by all callers.
    Result<Table*> table(std::string_view name) override
    {
        std::string folded = text::foldName(name);
        for (const CatalogEntry& e : m_catalog) {
            // A system table is passed over even when its name matches, so asking for one ends in
            // the "no table named" error.
            if ((e.flags & kSystemFlags) || text::foldName(e.name) != folded)
                continue;
            auto it = m_tables.find(e.page);
            if (it != m_tables.end())
                return static_cast<Table*>(it->second.get());
            auto def = TableDef::read(m_ctx, e.page, e.name);
            if (!def)
                return def.error();
            // This must come before the JetTable is made, as its constructor copies the columns. A
            // failure here or in the read above stores nothing, so the next call tries again.
            if (auto resolved = resolveColumns(*def, e.name); !resolved)
                return resolved.error();
            auto table = std::make_unique<JetTable>(*this, e.name, std::move(*def));
            Table* raw = table.get();
            m_tables.emplace(e.page, std::move(table));
            return raw;
        }
        return m_ctx.error("no table named " + std::string(name));
    }

    Result<void> commit() override
    {
        if (m_mode != OpenMode::ReadWrite)
            return {}; // a read-only connection never has anything to write
        // Index entries wait in the writers until they finish, so every table must be done before
        // the pages go out. The first failure returns before the file's commit, which leaves the
        // file on disk as it was.
        for (auto& [page, table] : m_tables)
            if (auto done = table->finishWrites(); !done)
                return done;
        return m_file->commit();
    }

    const FileContext& context() const { return m_ctx; }
    bool writable() const { return m_mode == OpenMode::ReadWrite; }

private:
    // Gives calculated columns the type of their result and complex columns their values; a column
    // that cannot be resolved is left unreadable, with the reason.
    Result<void> resolveColumns(TableDef& def, const std::string& name);
    // The property map of the catalogue row of the table at page (empty when it has none).
    Result<std::string> tableProperties(std::uint32_t page);
    Result<const std::vector<ComplexColumnEntry>*> complexColumnEntries();

    std::unique_ptr<PageFile> m_file;
    Header m_header;
    OpenMode m_mode;
    FileContext m_ctx;
    std::vector<CatalogEntry> m_catalog;
    // Kept after readCatalog() so that tableProperties() can scan the catalogue again.
    std::optional<TableDef> m_catalogDef;
    // Unset means not read yet; an empty list means that it was read, or that there is no such
    // table, and it is not looked for again.
    std::optional<std::vector<ComplexColumnEntry>> m_complexEntries;
    // The tables are held by pointer, so those handed out by table() survive a rehash. Being
    // declared last, the map is destroyed first, while the file and context that the tables use
    // still exist.
    std::unordered_map<std::uint32_t, std::unique_ptr<JetTable>> m_tables;
};

JetTable::JetTable(JetDatabase& db, std::string name, TableDef def)
    : m_db(db), m_name(std::move(name)), m_def(std::move(def))
{
    for (const ColumnDef& c : m_def.columns)
        m_columns.push_back(c.column);
}

std::vector<IndexInfo> JetTable::indexes() const
{
    std::vector<IndexInfo> out;
    // Several logical indexes may name the same physical one. Each gets its own entry: name and
    // kind come from the logical index, columns and the other flags from the physical one.
    for (const LogicalIndex& l : m_def.indexes.logical) {
        const PhysicalIndex& p = m_def.indexes.physical[l.physical];
        IndexInfo info;
        info.name = l.name;
        // The outer loop follows the index's columns, so they come out in key order rather than
        // table order. A column number that the table does not define adds nothing.
        for (const IndexColumn& c : p.columns)
            for (const ColumnDef& d : m_def.columns)
                if (unsigned(d.column.number) == c.columnNumber)
                    info.columns.push_back({d.column.name, c.ascending});
        info.primaryKey = l.kind == IndexKind::PrimaryKey;
        info.foreignKey = l.kind == IndexKind::ForeignKey;
        info.unique = p.unique();
        info.ignoreNulls = p.ignoreNulls();
        info.required = p.required();
        out.push_back(std::move(info));
    }
    return out;
}

Table::IndexCheck JetTable::checkIndexes()
{
    IndexCheck out;
    // Each physical index is checked once, however many logical indexes share it. A problem in one
    // does not stop the check of the rest.
    for (unsigned i = 0; i < m_def.indexes.physical.size(); ++i) {
        std::string note;
        std::string problem = checkIndex(m_db.context(), m_def, i, m_name, &note);
        std::string name = "table " + m_name + ", index " + IndexTree::indexName(m_def, i) + ": ";
        if (!problem.empty())
            out.problems.push_back(name + problem);
        if (!note.empty())
            out.notes.push_back(name + note);
    }
    return out;
}

std::unique_ptr<Table::Cursor> JetTable::rows()
{
    return std::make_unique<RowCursor>(m_db.context(), m_def, m_name);
}

Result<void> JetTable::appendable() const
{
    return TableWriter::check(m_db.context(), m_def, m_name);
}

Result<void> JetTable::append(const std::vector<std::optional<std::string>>& row)
{
    if (!m_db.writable())
        return m_db.context().error("opened read-only; rows cannot be appended");
    if (!m_writer) {
        auto writer = TableWriter::open(m_db.context(), m_def, m_name);
        if (!writer)
            return writer.error();
        // Set only once the open has succeeded, so after a failure the next append tries to open a
        // writer again.
        m_writer = std::move(*writer);
    }
    return m_writer->append(row);
}

// The pointer leads into def.columns, so it is good only while def lives and its columns are not
// added to or removed. Null means that no column has the name.
const ColumnDef* findColumn(const TableDef& def, std::string_view name)
{
    for (const ColumnDef& c : def.columns)
        if (text::foldName(c.column.name) == text::foldName(name))
            return &c;
    return nullptr;
}

Result<void> JetDatabase::resolveColumns(TableDef& def, const std::string& name)
{
    const bool calculated =
        std::any_of(def.columns.begin(), def.columns.end(), [](const ColumnDef& c) { return c.calculated; });
    // Finding the properties means a scan of the catalogue, so it is done only for a table with a
    // calculated column.
    if (calculated) {
        auto properties = tableProperties(def.page);
        if (!properties)
            return properties.error();
        const auto blocks = parsePropertyMap(m_ctx.format, *properties, m_ctx.codePage);
        for (ColumnDef& c : def.columns)
            if (c.calculated)
                setResultType(c,
                              blocks ? integerProperty(*blocks, c.column.name, "ResultType") : std::nullopt);
    }
    for (ColumnDef& c : def.columns) {
        if (c.column.type != ColumnType::Complex || c.calculated)
            continue;
        auto entries = complexColumnEntries();
        if (!entries)
            return entries.error();
        resolveComplexColumn(m_ctx, def.page, name, **entries, c);
    }
    return {};
}

Result<std::string> JetDatabase::tableProperties(std::uint32_t page)
{
    const ColumnDef* id = findColumn(*m_catalogDef, "Id");
    const ColumnDef* properties = findColumn(*m_catalogDef, "LvProp");
    // A catalogue without these columns counts as having no properties, not as a fault.
    if (!id || !properties)
        return std::string();
    RowCursor cursor(m_ctx, *m_catalogDef, "MSysObjects");
    while (cursor.next()) {
        auto i = cursor.field(*id);
        if (!i)
            return i.error();
        // The low 24 bits of the Id are the table's page, so an Id of 0x0100002A matches page 42.
        // The mask must stay the same as in readCatalog(), where the page was taken from the same
        // field.
        if (i->isNull() || (std::uint32_t(i->integer()) & 0x00FFFFFF) != page)
            continue;
        auto p = cursor.field(*properties);
        if (!p)
            return p.error();
        return p->bytes();
    }
    // next() returns false both at the end of the rows and on a failure; only error() tells them
    // apart.
    if (cursor.error())
        return *cursor.error();
    return std::string();
}

Result<const std::vector<ComplexColumnEntry>*> JetDatabase::complexColumnEntries()
{
    if (!m_complexEntries) {
        std::vector<ComplexColumnEntry> entries;
        // The search covers the whole catalogue, system tables included, which table() would
        // refuse to return.
        for (const CatalogEntry& e : m_catalog) {
            if (text::foldName(e.name) != "msyscomplexcolumns")
                continue;
            auto def = TableDef::read(m_ctx, e.page, e.name);
            if (!def)
                return def.error();
            auto read = readComplexColumnEntries(m_ctx, *def);
            if (!read)
                return read.error();
            entries = std::move(*read);
            break;
        }
        // Reached only when nothing failed, so a failed read is not remembered and the next call
        // reads again.
        m_complexEntries = std::move(entries);
    }
    return &*m_complexEntries;
}

Result<void> JetDatabase::readCatalog()
{
    auto def = TableDef::read(m_ctx, kCatalogPage, "MSysObjects");
    if (!def)
        return def.error();
    m_catalogDef = *def;
    const ColumnDef* id = findColumn(*def, "Id");
    const ColumnDef* name = findColumn(*def, "Name");
    const ColumnDef* type = findColumn(*def, "Type");
    const ColumnDef* flags = findColumn(*def, "Flags");
    if (!id || !name || !type || !flags)
        return m_ctx.error("the catalogue (MSysObjects) lacks its Id, Name, Type or Flags column");
    RowCursor cursor(m_ctx, *def, "MSysObjects");
    while (cursor.next()) {
        auto t = cursor.field(*type);
        if (!t)
            return t.error();
        // Only the low seven bits of the type are compared, so 1 and 0x81 both pass, while 5 is
        // skipped.
        if (t->isNull() || (t->integer() & 0x7F) != 1)
            continue;
        auto i = cursor.field(*id);
        auto n = cursor.field(*name);
        auto fl = cursor.field(*flags);
        if (!i)
            return i.error();
        if (!n)
            return n.error();
        if (!fl)
            return fl.error();
        // A row without an Id or a name cannot be found as a table and is dropped. Missing flags
        // count as 0, which leaves the table visible.
        if (i->isNull() || n->isNull())
            continue;
        CatalogEntry e;
        e.name = n->bytes();
        e.page = std::uint32_t(i->integer()) & 0x00FFFFFF;
        e.flags = fl->isNull() ? 0 : std::uint32_t(fl->integer());
        m_catalog.push_back(std::move(e));
    }
    if (cursor.error())
        return *cursor.error();
    return {};
}

} // namespace

// Adds to out without clearing it. A null returns false and an error returns the error, both with
// out unchanged, so a null can be told from an empty text.
Result<bool> Table::Cursor::appendText(std::size_t column, std::string& out)
{
    Result<Value> v = value(column);
    if (!v)
        return v.error();
    if (v->isNull())
        return false;
    out += v->text();
    return true;
}

Result<std::unique_ptr<Database>> Database::open(const std::string& path, const std::string& password,
                                                 OpenMode mode, std::chrono::milliseconds writerWait)
{
    auto file =
        mode == OpenMode::ReadWrite ? PageFile::openForWriting(path, writerWait) : PageFile::open(path);
    if (!file)
        return file.error();
    // The first page, of either size.
    auto head = (*file)->head(4096);
    if (!head)
        return head.error();
    // A file shorter than 4096 bytes gives a shorter head, so the decoder is told the real size.
    auto header = Header::decode(head->data(), head->size(), path);
    if (!header)
        return header.error();
    // When the header holds no password, whatever the caller passed is ignored.
    if (!header->password.empty() && header->password != password)
        return Error{path + ": the database password is wrong"};
    // The version is known only now, after the file was opened for writing. Returning destroys the
    // PageFile, which closes the file, giving up its lock, and removes any working copy it had
    // started.
    if (mode == OpenMode::ReadWrite && header->version == Version::Ace)
        return Error{path + ": Access 2007 and later files are opened read-only by this engine"};
    (*file)->setLayout(header->format->pageSize, header->databaseKey);
    // The file and header are moved away here, so whatever needs them, such as the layout above,
    // must come first.
    auto db = std::make_unique<JetDatabase>(std::move(*file), std::move(*header), mode);
    auto catalog = db->readCatalog();
    if (!catalog)
        return catalog.error();
    return std::unique_ptr<Database>(std::move(db));
}

} // namespace jet
