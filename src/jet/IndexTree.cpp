#include "jet/IndexTree.h"

#include "jet/Bytes.h"
#include "jet/RowCursor.h"
#include "jet/Text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace jet {

namespace {

const int kMaxDepth = 32;

IndexEntry pageEntry(const TreeEntry& e)
{
    IndexEntry out;
    out.key = e.key;
    out.dataPage = e.dataPage;
    out.row = e.row;
    return out;
}

std::string characterName(char32_t c)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (int shift = c > 0xFFFFF ? 20 : c > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4)
        hex += digits[(c >> shift) & 0xF];
    std::u16string units;
    if (c > 0xFFFF) {
        units += char16_t(0xD800 + ((c - 0x10000) >> 10));
        units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        units += char16_t(c);
    }
    return "\"" + text::utf16ToUtf8(units) + "\" (U+" + hex + ")";
}

// Whole-entry bytes of a group of entries as one page would hold them.
class Packer {
public:
    Packer(std::size_t capacity, bool leaf) : m_capacity(capacity), m_leaf(leaf) {}
    // Whether the page still holds its entries with e added.
    bool fits(const IndexEntry& e) const
    {
        std::string whole = wholeEntry(e, m_leaf);
        if (m_count == 0)
            return whole.size() <= m_capacity;
        std::size_t prefix = std::min<std::size_t>(std::min(m_prefix, sharedPrefix(m_first, whole)), 255);
        return m_sum + whole.size() - prefix * m_count <= m_capacity;
    }
    void add(const IndexEntry& e)
    {
        std::string whole = wholeEntry(e, m_leaf);
        if (m_count == 0) {
            m_first = whole;
            m_prefix = whole.size();
        } else {
            m_prefix = std::min(m_prefix, sharedPrefix(m_first, whole));
        }
        m_sum += whole.size();
        ++m_count;
    }
    void reset()
    {
        m_count = 0;
        m_sum = 0;
        m_first.clear();
    }
    std::size_t count() const { return m_count; }

private:
    std::size_t m_capacity;
    bool m_leaf;
    std::size_t m_count = 0;
    std::size_t m_sum = 0;
    std::size_t m_prefix = 0;
    std::string m_first;
};

struct Scanner {
    const FileContext& ctx;
    TreeScan& out;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint8_t> scratch;
    std::uint32_t lastLeaf = 0;

    bool fail(const std::string& what)
    {
        if (out.problem.empty())
            out.problem = what;
        return false;
    }

    static constexpr std::size_t kNone = std::size_t(-1);

    // Visits the subtree at page n; last is set to the index of the subtree's last entry, or kNone.
    bool visit(std::uint32_t n, int depth, std::size_t* last)
    {
        *last = kNone;
        if (depth > kMaxDepth)
            return fail("is deeper than any index can be");
        if (!seen.insert(n).second)
            return fail("reaches page " + std::to_string(n) + " twice");
        out.pages.push_back(n);
        const std::uint8_t* raw = ctx.file.page(n, scratch);
        if (!raw)
            return fail("refers to page " + std::to_string(n) + ", past the end of the file");
        IndexPage page;
        std::string why;
        if (!page.read(ctx.format, raw, why))
            return fail("page " + std::to_string(n) + " " + why);
        if (page.leaf) {
            if (page.prev != lastLeaf)
                return fail("leaf page " + std::to_string(n) + " links back to page " +
                            std::to_string(page.prev) + ", not to the leaf before it (" +
                            std::to_string(lastLeaf) + ")");
            if (lastLeaf != 0) {
                const std::uint8_t* before = ctx.file.page(lastLeaf, scratch);
                if (!before || get32(before + ctx.format.indexNextPage) != n)
                    return fail("leaf page " + std::to_string(lastLeaf) +
                                " does not link on to the leaf after it (" + std::to_string(n) + ")");
            }
            lastLeaf = n;
            for (const IndexEntry& e : page.entries) {
                TreeEntry t{e.key, e.dataPage, e.row, 0};
                if (!out.entries.empty() && !entryLess(out.entries.back(), t))
                    return fail("leaf page " + std::to_string(n) + " holds its entries out of order");
                out.entries.push_back(std::move(t));
            }
            if (!page.entries.empty())
                *last = out.entries.size() - 1;
            return true;
        }
        std::vector<IndexEntry> entries = page.entries;
        std::uint32_t tail = page.tail;
        if (entries.empty() && tail == 0)
            return fail("node page " + std::to_string(n) + " has no children");
        for (const IndexEntry& e : entries) {
            std::size_t childLast = kNone;
            if (!visit(e.child, depth + 1, &childLast))
                return false;
            const TreeEntry* c = childLast == kNone ? nullptr : &out.entries[childLast];
            if (!c || c->key != e.key || c->dataPage != e.dataPage || c->row != e.row)
                return fail("node page " + std::to_string(n) + " names child " + std::to_string(e.child) +
                            " by an entry that is not the child's last");
            *last = childLast;
        }
        if (tail != 0) {
            std::size_t childLast = kNone;
            if (!visit(tail, depth + 1, &childLast))
                return false;
            if (childLast != kNone)
                *last = childLast;
        }
        return true;
    }
};

} // namespace

bool entryLess(const TreeEntry& a, const TreeEntry& b)
{
    int c = a.key.compare(b.key); // as unsigned bytes
    if (c != 0)
        return c < 0;
    if (a.dataPage != b.dataPage)
        return a.dataPage < b.dataPage;
    return a.row < b.row;
}

TreeScan scanTree(const FileContext& ctx, std::uint32_t root)
{
    TreeScan out;
    Scanner s{ctx, out, {}, {}, 0};
    std::size_t last = Scanner::kNone;
    if (s.visit(root, 0, &last) && s.lastLeaf != 0) {
        const std::uint8_t* raw = ctx.file.page(s.lastLeaf, s.scratch);
        if (raw && get32(raw + ctx.format.indexNextPage) != 0)
            s.fail("the last leaf page " + std::to_string(s.lastLeaf) + " links on to another");
    }
    return out;
}

std::string IndexTree::indexName(const TableDef& def, unsigned number)
{
    std::string names;
    for (const LogicalIndex& l : def.indexes.logical) {
        if (l.physical != number)
            continue;
        if (!names.empty())
            names += ", ";
        names += l.name;
    }
    return names.empty() ? "number " + std::to_string(number) : names;
}

Result<IndexTree> IndexTree::open(const FileContext& ctx, const TableDef& def, unsigned number,
                                  const std::string& table)
{
    IndexTree tree;
    tree.m_ctx = &ctx;
    tree.m_number = number;
    tree.m_table = table;
    tree.m_name = indexName(def, number);
    tree.m_index = def.indexes.physical[number];
    for (const ColumnDef& c : def.columns)
        tree.m_columnNames.push_back(c.column.name);
    auto encoder = KeyEncoder::make(ctx.format, def, tree.m_index);
    if (!encoder)
        return tree.error(encoder.error().message + "; nothing was written");
    tree.m_encoder = std::move(*encoder);
    return tree;
}

Error IndexTree::error(const std::string& what) const
{
    return m_ctx->error("table " + m_table + ", index " + m_name + ": " + what);
}

Result<void> IndexTree::admit(const std::vector<KeyField>& fields, std::uint64_t appended)
{
    m_admitted = false;
    if (m_index.required()) {
        for (const KeyEncoder::Part& p : m_encoder.parts())
            if (p.type != ColumnType::Boolean && fields[p.field].null)
                return error("row " + std::to_string(appended) +
                             " has no value in a column the index requires");
    }
    if (m_index.ignoreNulls() && m_encoder.allNull(fields))
        return {};
    TreeEntry e;
    e.appended = appended;
    char32_t bad = 0;
    std::size_t badField = 0;
    if (!m_encoder.encode(fields, e.key, &bad, &badField))
        return m_ctx->error("table " + m_table + ": row " + std::to_string(appended) + ", column " +
                            m_columnNames[badField] + ": the character " + characterName(bad) +
                            " has no place in the sort order of index " + m_name);
    m_pending.push_back(std::move(e));
    m_admitted = true;
    return {};
}

void IndexTree::place(RowPointer where)
{
    if (!m_admitted)
        return;
    m_pending.back().dataPage = where.page;
    m_pending.back().row = where.row;
    m_admitted = false;
}

Result<void> IndexTree::finish(TableDef& def)
{
    if (m_pending.empty())
        return {};
    const FileContext& ctx = *m_ctx;
    const Format& f = ctx.format;
    TreeScan scan = scanTree(ctx, m_index.rootPage);
    if (!scan.problem.empty())
        return error("the index tree " + scan.problem + "; nothing was written");

    std::sort(m_pending.begin(), m_pending.end(), entryLess);
    std::vector<TreeEntry> all;
    all.reserve(scan.entries.size() + m_pending.size());
    std::merge(std::make_move_iterator(scan.entries.begin()), std::make_move_iterator(scan.entries.end()),
               std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.end()),
               std::back_inserter(all), entryLess);
    m_pending.clear();

    // The key of a row whose every column is null: unique indexes take any number of those.
    std::string nullKey;
    bool canBeNull = true;
    for (const KeyEncoder::Part& p : m_encoder.parts()) {
        canBeNull = canBeNull && p.type != ColumnType::Boolean;
        nullKey += char(p.ascending ? 0x00 : 0xFF);
    }
    std::uint32_t distinct = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        bool repeat = i > 0 && all[i].key == all[i - 1].key;
        if (!repeat)
            ++distinct;
        if (repeat && m_index.unique() && (all[i].appended || all[i - 1].appended) &&
            !(canBeNull && all[i].key == nullKey)) {
            std::uint64_t row = all[i].appended ? all[i].appended : all[i - 1].appended;
            if (all[i].appended && all[i - 1].appended)
                row = std::max(all[i].appended, all[i - 1].appended);
            return error("row " + std::to_string(row) + " repeats a key the unique index already holds");
        }
    }

    auto used =
        UsageMap::read(ctx, m_index.usedPages, "usage map of index " + m_name + " of table " + m_table);
    if (!used)
        return used.error();
    std::vector<std::uint32_t> pool(scan.pages.begin() + 1, scan.pages.end());
    std::sort(pool.begin(), pool.end());
    std::size_t poolNext = 0;
    auto takePage = [&]() -> Result<std::uint32_t> {
        if (poolNext < pool.size())
            return pool[poolNext++];
        std::uint32_t n = ctx.file.allocate();
        if (auto marked = used->set(ctx, n, true); !marked)
            return marked.error();
        return n;
    };
    const std::size_t capacity = IndexPage::capacity(f);

    // Leaves: as many entries to a page as it holds.
    struct Built {
        std::uint32_t page = 0;
        IndexEntry last; // the subtree's last entry, as a parent names it
    };
    std::vector<std::vector<IndexEntry>> groups;
    {
        Packer packer(capacity, true);
        groups.emplace_back();
        for (const TreeEntry& t : all) {
            IndexEntry e = pageEntry(t);
            if (packer.count() > 0 && !packer.fits(e)) {
                groups.emplace_back();
                packer.reset();
            }
            packer.add(e);
            groups.back().push_back(std::move(e));
        }
    }
    if (groups.size() == 1) {
        IndexPage root;
        root.leaf = true;
        root.entries = std::move(groups[0]);
        root.write(f, def.page, ctx.file.writable(m_index.rootPage));
    } else {
        std::vector<Built> level;
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            auto n = takePage();
            if (!n)
                return n.error();
            numbers.push_back(*n);
        }
        for (std::size_t i = 0; i < groups.size(); ++i) {
            IndexPage leaf;
            leaf.leaf = true;
            leaf.prev = i > 0 ? numbers[i - 1] : 0;
            leaf.next = i + 1 < groups.size() ? numbers[i + 1] : 0;
            leaf.entries = std::move(groups[i]);
            level.push_back({numbers[i], leaf.entries.back()});
            leaf.write(f, def.page, ctx.file.writable(numbers[i]));
        }
        // Nodes, level by level, until one page holds them all: the root.
        for (int depth = 0; level.size() > 1; ++depth) {
            if (depth > kMaxDepth)
                return error("the tree would grow too deep; nothing was written");
            std::vector<std::vector<Built>> parents(1);
            Packer packer(capacity, false);
            for (const Built& child : level) {
                std::vector<Built>& group = parents.back();
                if (!group.empty()) {
                    // The child that was the tail so far becomes an entry.
                    IndexEntry e = group.back().last;
                    e.child = group.back().page;
                    if (packer.count() > 0 && !packer.fits(e)) {
                        parents.emplace_back();
                        packer.reset();
                    } else {
                        packer.add(e);
                    }
                }
                parents.back().push_back(child);
            }
            bool top = parents.size() == 1;
            std::vector<std::uint32_t> pages;
            for (std::size_t i = 0; i < parents.size(); ++i) {
                if (top) {
                    pages.push_back(m_index.rootPage);
                    break;
                }
                auto n = takePage();
                if (!n)
                    return n.error();
                pages.push_back(*n);
            }
            std::vector<Built> next;
            for (std::size_t i = 0; i < parents.size(); ++i) {
                IndexPage node;
                node.leaf = false;
                const std::vector<Built>& children = parents[i];
                for (std::size_t k = 0; k + 1 < children.size(); ++k) {
                    IndexEntry e = children[k].last;
                    e.child = children[k].page;
                    node.entries.push_back(std::move(e));
                }
                node.tail = children.back().page;
                // Node pages link only to their siblings under the same parent; the next level decides.
                next.push_back({pages[i], children.back().last});
                node.write(f, def.page, ctx.file.writable(pages[i]));
            }
            // Siblings: pages of this level that the next level puts under one parent.
            if (!top) {
                std::vector<std::size_t> parentOf(next.size(), 0);
                Packer probe(capacity, false);
                std::size_t parent = 0, inGroup = 0;
                for (std::size_t i = 0; i < next.size(); ++i) {
                    if (inGroup > 0) {
                        IndexEntry e = next[i - 1].last;
                        e.child = next[i - 1].page;
                        if (probe.count() > 0 && !probe.fits(e)) {
                            ++parent;
                            probe.reset();
                            inGroup = 0;
                        } else {
                            probe.add(e);
                        }
                    }
                    parentOf[i] = parent;
                    ++inGroup;
                }
                for (std::size_t i = 0; i < next.size(); ++i) {
                    std::uint8_t* p = ctx.file.writable(next[i].page);
                    bool linkPrev = i > 0 && parentOf[i - 1] == parentOf[i];
                    bool linkNext = i + 1 < next.size() && parentOf[i + 1] == parentOf[i];
                    put32(p + f.indexPrevPage, linkPrev ? next[i - 1].page : 0);
                    put32(p + f.indexNextPage, linkNext ? next[i + 1].page : 0);
                }
            }
            level = std::move(next);
        }
    }
    // Pages the new tree no longer needs go back to the file.
    for (; poolNext < pool.size(); ++poolNext) {
        std::memset(ctx.file.writable(pool[poolNext]), 0, f.pageSize);
        if (auto cleared = used->set(ctx, pool[poolNext], false); !cleared)
            return cleared.error();
    }

    // The unique-key count of the definition, which lies on its first page.
    std::size_t at = m_index.uniqueCountOffset;
    if (at + 4 > f.pageSize)
        return error("its key count lies beyond the definition's first page");
    std::uint8_t* tdef = ctx.file.writable(def.page);
    put32(tdef + at, distinct);
    def.indexes.physical[m_number].uniqueCount = distinct;
    m_index.uniqueCount = distinct;
    return {};
}

std::string checkIndex(const FileContext& ctx, const TableDef& def, unsigned number, const std::string& table,
                       std::string* note)
{
    const PhysicalIndex& index = def.indexes.physical[number];
    TreeScan scan = scanTree(ctx, index.rootPage);
    if (!scan.problem.empty())
        return "the tree " + scan.problem;
    auto used = UsageMap::read(ctx, index.usedPages, "usage map");
    if (!used)
        return used.error().message;
    auto listed = used->pages(ctx);
    if (!listed)
        return listed.error().message;
    std::sort(listed->begin(), listed->end());
    for (std::uint32_t p : scan.pages)
        if (!std::binary_search(listed->begin(), listed->end(), p))
            return "its usage map does not list its page " + std::to_string(p);
    auto encoder = KeyEncoder::make(ctx.format, def, index);
    if (!encoder) {
        *note = "keys not compared: " + encoder.error().message;
        return {};
    }

    std::vector<TreeEntry> expected;
    RowCursor cursor(ctx, def, table);
    std::vector<KeyField> fields(def.columns.size());
    std::vector<std::string> bytes(def.columns.size());
    std::vector<std::u16string> units(def.columns.size());
    while (cursor.next()) {
        for (const KeyEncoder::Part& p : encoder->parts()) {
            auto v = cursor.field(def.columns[p.field]);
            if (!v)
                return v.error().message;
            keyFieldFromValue(def.columns[p.field].column.type, *v, fields[p.field], bytes[p.field],
                              units[p.field]);
        }
        if (index.ignoreNulls() && encoder->allNull(fields))
            continue;
        TreeEntry e;
        RowPointer at = cursor.position();
        e.dataPage = at.page;
        e.row = at.row;
        char32_t bad = 0;
        std::size_t badField = 0;
        if (!encoder->encode(fields, e.key, &bad, &badField)) {
            *note = "keys not compared: row at page " + std::to_string(at.page) + ", row " +
                    std::to_string(at.row) + " holds the character " + characterName(bad) +
                    ", which has no place in the sort order";
            return {};
        }
        expected.push_back(std::move(e));
    }
    if (cursor.error())
        return cursor.error()->message;
    std::sort(expected.begin(), expected.end(), entryLess);
    auto where = [](const TreeEntry& e) {
        return "page " + std::to_string(e.dataPage) + ", row " + std::to_string(e.row);
    };
    std::size_t n = std::min(expected.size(), scan.entries.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TreeEntry& want = expected[i];
        const TreeEntry& have = scan.entries[i];
        if (want.dataPage != have.dataPage || want.row != have.row)
            return "entry " + std::to_string(i + 1) + " names the row at " + where(have) +
                   " where the row at " + where(want) + " belongs";
        if (want.key != have.key)
            return "the entry for the row at " + where(have) + " holds a key its values do not give";
    }
    if (expected.size() != scan.entries.size())
        return "it holds " + std::to_string(scan.entries.size()) + " entries for " +
               std::to_string(expected.size()) + " rows it should name";
    if (index.unique()) {
        std::string nullKey;
        bool canBeNull = true;
        for (const KeyEncoder::Part& p : encoder->parts()) {
            canBeNull = canBeNull && p.type != ColumnType::Boolean;
            nullKey += char(p.ascending ? 0x00 : 0xFF);
        }
        for (std::size_t i = 1; i < expected.size(); ++i)
            if (expected[i].key == expected[i - 1].key && !(canBeNull && expected[i].key == nullKey))
                return "the unique index holds one key for the rows at " + where(expected[i - 1]) + " and " +
                       where(expected[i]);
    }
    return {};
}

} // namespace jet
