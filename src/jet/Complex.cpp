/*
 * Connects a complex column to the hidden rows that hold its values. readComplexColumnEntries
 * decodes the linking table, and resolveComplexColumn picks the matching entry, reads the two
 * definitions it points to and judges the kind from the shape of the type table. On success it
 * attaches a FlatTableValues to the column, which reads no rows until text() is first called. On
 * failure the column carries a reason instead.
 */
#include "jet/Complex.h"

#include "jet/ColumnKinds.h"
#include "jet/RowCursor.h"
#include "jet/Text.h"

#include <algorithm>
#include <map>

namespace jet {

namespace {

// The result points into def.columns, so it is valid only while that vector is alive and
// unchanged. It is null when no folded name matches.
const ColumnDef* findColumn(const TableDef& def, std::string_view name)
{
    const std::string folded = text::foldName(name);
    for (const ColumnDef& c : def.columns)
        if (text::foldName(c.column.name) == folded)
            return &c;
    return nullptr;
}

// Reads the whole flat table once, on first use, and keeps each key's joined text.
class FlatTableValues final : public ComplexValues {
public:
    FlatTableValues(const FileContext& ctx, TableDef flat, std::string what, ColumnKind kind, std::size_t key,
                    std::size_t id, std::size_t value, std::size_t modified)
        : m_ctx(ctx), m_flat(std::move(flat)), m_what(std::move(what)), m_kind(kind), m_key(key), m_id(id),
          m_value(value), m_modified(modified)
    {
    }

    Result<std::optional<std::string>> text(std::uint32_t key) override
    {
        if (!m_loaded) {
            // Set before loading, so a failed load is not tried again; its error is kept and
            // returned by later calls too.
            m_loaded = true;
            if (auto loaded = load(); !loaded)
                m_error = loaded.error();
        }
        if (m_error)
            return *m_error;
        // A key without values is not an error: it gives nullopt, which differs from an empty
        // string.
        const auto it = m_texts.find(key);
        if (it == m_texts.end())
            return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }

private:
    // id and modified are filled only for a version history, where they decide the order;
    // otherwise they stay 0.
    struct Entry {
        std::int64_t id = 0;
        double modified = 0;
        std::string text;
    };

    Result<void> load()
    {
        std::map<std::uint32_t, std::vector<Entry>> groups;
        RowCursor cursor(m_ctx, m_flat, m_what);
        while (cursor.next()) {
            auto key = cursor.field(m_flat.columns[m_key]);
            if (!key)
                return key.error();
            auto value = cursor.field(m_flat.columns[m_value]);
            if (!value)
                return value.error();
            // A null key belongs to no row and a null value adds no text. A key whose values are
            // all null gets no group, so text() reports nullopt for it.
            if (key->isNull() || value->isNull())
                continue;
            Entry entry;
            entry.text = value->text();
            if (m_kind == ColumnKind::VersionHistory) {
                auto id = cursor.field(m_flat.columns[m_id]);
                if (!id)
                    return id.error();
                auto modified = cursor.field(m_flat.columns[m_modified]);
                if (!modified)
                    return modified.error();
                entry.id = id->integer();
                entry.modified = modified->real();
            }
            groups[std::uint32_t(key->integer())].push_back(std::move(entry));
        }
        if (cursor.error())
            return *cursor.error();
        for (auto& [key, entries] : groups) {
            if (m_kind == ColumnKind::VersionHistory) {
                // Newest first; of two saved at the same moment, the later one.
                std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                    // For example, (45000.5, id 3), (45000.5, id 7) and (45001.0, id 2) come out
                    // as ids 2, 7, 3.
                    return a.modified != b.modified ? a.modified > b.modified : a.id > b.id;
                });
            }
            std::string joined;
            for (const Entry& e : entries) {
                // Testing the position as well as the text keeps the separator after an empty
                // first value: "" and "a" give "; a", not "a".
                if (!joined.empty() || &e != &entries.front())
                    joined += "; ";
                joined += e.text;
            }
            m_texts.emplace(key, std::move(joined));
        }
        return {};
    }

    // Held by reference, so the context must outlive this object, which the column shares through
    // its pointer.
    const FileContext& m_ctx;
    TableDef m_flat;
    std::string m_what;
    ColumnKind m_kind;
    // Positions in m_flat.columns rather than pointers, because m_flat is a copy and pointers into
    // the caller's definition would not refer to it.
    std::size_t m_key, m_id, m_value, m_modified;
    bool m_loaded = false;
    std::optional<Error> m_error;
    std::map<std::uint32_t, std::string> m_texts;
};

// c must point into def.columns itself, since the position comes from pointer subtraction.
std::optional<std::size_t> indexOf(const TableDef& def, const ColumnDef* c)
{
    if (!c)
        return std::nullopt;
    return std::size_t(c - def.columns.data());
}

} // namespace

Result<std::vector<ComplexColumnEntry>> readComplexColumnEntries(const FileContext& ctx, const TableDef& def)
{
    const ColumnDef* id = findColumn(def, "ComplexID");
    const ColumnDef* type = findColumn(def, "ComplexTypeObjectID");
    const ColumnDef* flat = findColumn(def, "FlatTableID");
    const ColumnDef* table = findColumn(def, "ConceptualTableID");
    if (!id || !type || !flat || !table)
        return ctx.error("MSysComplexColumns lacks one of its columns");
    std::vector<ComplexColumnEntry> out;
    RowCursor cursor(ctx, def, "MSysComplexColumns");
    while (cursor.next()) {
        ComplexColumnEntry e;
        // Pairs each source column with the member it fills. A null is stored as 0, and other
        // values keep their low 24 bits.
        for (auto [column, into] : {std::pair{id, &e.complexId}, std::pair{type, &e.typeTablePage},
                                    std::pair{flat, &e.flatTablePage}, std::pair{table, &e.tablePage}}) {
            auto v = cursor.field(*column);
            if (!v)
                return v.error();
            *into = v->isNull() ? 0 : std::uint32_t(v->integer()) & 0x00FFFFFF;
        }
        out.push_back(e);
    }
    if (cursor.error())
        return *cursor.error();
    return out;
}

void resolveComplexColumn(const FileContext& ctx, std::uint32_t tablePage, const std::string& tableName,
                          const std::vector<ComplexColumnEntry>& entries, ColumnDef& c)
{
    const ComplexColumnEntry* entry = nullptr;
    // The id and the owning table must both match. The loop does not stop at a match, so the last
    // of several wins.
    for (const ComplexColumnEntry& e : entries)
        if (e.complexId == c.complexId && e.tablePage == tablePage)
            entry = &e;
    if (!entry) {
        markUnreadable(c, "a complex column with no entry in MSysComplexColumns");
        return;
    }
    const std::string what = "the values of " + tableName + "." + c.column.name;
    auto typeTable =
        TableDef::read(ctx, entry->typeTablePage, tableName + "." + c.column.name + " (its type)");
    auto flatTable =
        TableDef::read(ctx, entry->flatTablePage, tableName + "." + c.column.name + " (its values)");
    // Both reads have been tried by now; if both failed, the type table's error is the one
    // reported.
    if (!typeTable || !flatTable) {
        markUnreadable(c, (!typeTable ? typeTable.error() : flatTable.error()).message);
        return;
    }
    const TableDef& type = *typeTable;
    const TableDef& flat = *flatTable;

    // The flat table holds the type table's columns, an autonumber of its own and the key.
    const ColumnDef* id = nullptr;
    const ColumnDef* key = nullptr;
    // Finds the joining columns by elimination: whatever the type table also names is a value.
    // Autonumber is tested first because the id may itself be a long integer and would otherwise
    // be taken for the key.
    for (const ColumnDef& f : flat.columns) {
        if (findColumn(type, f.column.name))
            continue;
        if (f.column.autonumber)
            id = &f;
        else if (f.column.type == ColumnType::LongInteger)
            key = &f;
    }
    const ColumnDef* value = nullptr;
    const ColumnDef* modified = nullptr;
    ColumnKind kind = ColumnKind::Plain;
    std::string typeName;
    // A single column in the type table means a multi-value field. If the flat table lacks that
    // column, the name shows "?" and the check for joining columns below marks it unreadable.
    if (type.columns.size() == 1) {
        kind = ColumnKind::MultiValue;
        value = findColumn(flat, type.columns[0].column.name);
        typeName = "multi-value " + (value ? value->column.typeName : std::string("?"));
        // Returns early so that the reason names the value's type, while kind and type name are
        // still set for display.
        if (value && !value->column.unreadable.empty()) {
            c.column.kind = kind;
            c.column.typeName = "multi-value " + value->column.typeName;
            markUnreadable(c, "a multi-value column of " + value->column.typeName +
                                  ", which this engine does not read");
            return;
        }
    } else if (const ColumnDef* fileName = findColumn(type, "FileName");
               fileName && fileName->column.type == ColumnType::Text && findColumn(type, "FileData")) {
        kind = ColumnKind::Attachments;
        // The text of an attachment is its file name; the contents in FileData are not read.
        value = findColumn(flat, "FileName");
        typeName = "attachments";
    } else {
        for (const ColumnDef& t : type.columns) {
            if (t.column.type == ColumnType::Memo && !value)
                value = findColumn(flat, t.column.name);
            if (t.column.type == ColumnType::DateTime && !modified)
                modified = findColumn(flat, t.column.name);
        }
        // Exactly one memo and one date/time column make a version history; a third column of any
        // type leaves the kind Plain.
        if (value && modified && type.columns.size() == 2) {
            kind = ColumnKind::VersionHistory;
            typeName = "version history of " + value->column.name;
        }
    }
    if (kind == ColumnKind::Plain) {
        markUnreadable(c, "a complex column of a kind this engine does not read");
        return;
    }
    c.column.kind = kind;
    c.column.typeName = typeName;
    // The id is demanded only for a version history, where it settles equal times.
    if (!key || !value || (kind == ColumnKind::VersionHistory && !id)) {
        markUnreadable(c, what + " lack the columns that join them to the table");
        return;
    }
    // The 0 given for a missing id or modified column is never used to read: load() touches those
    // two only for a version history, which has both by this point.
    c.complex = std::make_shared<FlatTableValues>(ctx, flat, what, kind, *indexOf(flat, key),
                                                  id ? *indexOf(flat, id) : 0, *indexOf(flat, value),
                                                  modified ? *indexOf(flat, modified) : 0);
    // Clears the provisional reason set when the column was described. Only a fully joined column
    // gets this far.
    c.column.unreadable.clear();
}

} // namespace jet
