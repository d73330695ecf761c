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

// The bytes of one entry as a page stores it: key, row pointer, child page (nodes).
struct EntryBytes {
    const IndexEntry* e;
    bool leaf;
    std::size_t size() const { return e->key.size() + (leaf ? 4 : 8); }
    std::uint8_t at(std::size_t i) const
    {
        if (i < e->key.size())
            return std::uint8_t(e->key[i]);
        i -= e->key.size();
        std::uint32_t tail[2] = {(e->dataPage << 8) | e->row, e->child};
        return std::uint8_t(tail[i / 4] >> (8 * (3 - i % 4)));
    }
};

std::size_t sharedBytes(const EntryBytes& a, const EntryBytes& b)
{
    std::size_t n = sharedPrefix(a.e->key, b.e->key);
    if (n < a.e->key.size() || n < b.e->key.size())
        return n;
    std::size_t end = std::min(a.size(), b.size());
    while (n < end && a.at(n) == b.at(n))
        ++n;
    return n;
}

// Sizes a page's entries as they are added, the prefix they share counted once.
class Packer {
public:
    Packer(std::size_t capacity, bool leaf) : m_capacity(capacity), m_leaf(leaf) {}
    // Whether the page still holds its entries with e added.
    bool fits(const IndexEntry& e) const
    {
        EntryBytes b{&e, m_leaf};
        if (m_count == 0)
            return b.size() <= m_capacity;
        std::size_t prefix =
            std::min<std::size_t>(std::min(m_prefix, sharedBytes(EntryBytes{&m_first, m_leaf}, b)), 255);
        return m_sum + b.size() - prefix * m_count <= m_capacity;
    }
    void add(const IndexEntry& e)
    {
        EntryBytes b{&e, m_leaf};
        if (m_count == 0) {
            m_first = e;
            m_prefix = b.size();
        } else {
            m_prefix = std::min(m_prefix, sharedBytes(EntryBytes{&m_first, m_leaf}, b));
        }
        m_sum += b.size();
        ++m_count;
    }
    void reset()
    {
        m_count = 0;
        m_sum = 0;
    }
    std::size_t count() const { return m_count; }

private:
    std::size_t m_capacity;
    bool m_leaf;
    std::size_t m_count = 0;
    std::size_t m_sum = 0;
    std::size_t m_prefix = 0;
    IndexEntry m_first;
};

// The last entry of an index page, read from its entry bitmap without taking the page apart.
bool lastEntry(const Format& f, const std::uint8_t* page, IndexEntry& out)
{
    std::size_t bits = f.indexEntryMaskSize * 8;
    std::size_t end = 0, start = 0;
    int found = 0;
    for (std::size_t bit = bits; bit-- > 0 && found < 2;) {
        if (!(page[f.indexEntryMask + bit / 8] & (1u << (bit % 8))))
            continue;
        (found == 0 ? end : start) = bit;
        ++found;
    }
    if (found == 0 || f.firstIndexEntry + end > f.pageSize)
        return false;
    const char* base = reinterpret_cast<const char*>(page + f.firstIndexEntry);
    std::string whole;
    if (found == 2) {
        std::size_t prefix =
            f.indexPrefixSize == 1 ? page[f.indexPrefixLength] : get16(page + f.indexPrefixLength);
        whole.assign(base, std::min(prefix, end));
    }
    whole.append(base + start, end - start);
    std::size_t tail = page[0] == kPageIndexLeaf ? 4 : 8;
    if (whole.size() < tail)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(whole.data()) + whole.size() - tail;
    out.key = whole.substr(0, whole.size() - tail);
    out.dataPage = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    out.row = p[3];
    return true;
}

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
    // The key of a row whose every column is null: unique indexes take any number of those.
    for (const KeyEncoder::Part& p : tree.m_encoder.parts()) {
        tree.m_canBeNull = tree.m_canBeNull && p.type != ColumnType::Boolean;
        tree.m_nullKey += char(p.ascending ? 0x00 : 0xFF);
    }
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
    std::sort(m_pending.begin(), m_pending.end(), entryLess);
    std::vector<TreeEntry> pending = std::move(m_pending);
    m_pending.clear();
    auto bad = [&](const std::string& what) {
        return error("the index tree " + what + "; nothing was written");
    };

    // The leaves in key order, found through the node pages, with each leaf's last entry.
    struct Leaf {
        std::uint32_t page = 0;
        std::uint32_t prev = 0, next = 0; // as stored
        bool empty = true;
        IndexEntry last;
    };
    std::vector<Leaf> leaves;
    std::vector<std::uint32_t> nodes; // node pages but the root, for the levels built anew
    {
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::uint8_t> scratch;
        std::vector<std::pair<std::uint32_t, int>> stack{{m_index.rootPage, 0}};
        while (!stack.empty()) {
            auto [n, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxDepth || !seen.insert(n).second)
                return bad("reaches page " + std::to_string(n) + " twice or too deep");
            const std::uint8_t* raw = ctx.file.page(n, scratch);
            if (!raw || (raw[0] != kPageIndexLeaf && raw[0] != kPageIndexNode))
                return bad("refers to page " + std::to_string(n) + ", which is no index page");
            if (raw[0] == kPageIndexLeaf) {
                Leaf leaf;
                leaf.page = n;
                leaf.prev = get32(raw + f.indexPrevPage);
                leaf.next = get32(raw + f.indexNextPage);
                leaf.empty = !lastEntry(f, raw, leaf.last);
                leaves.push_back(std::move(leaf));
                continue;
            }
            if (n != m_index.rootPage)
                nodes.push_back(n);
            IndexPage node;
            std::string why;
            if (!node.read(f, raw, why))
                return bad("page " + std::to_string(n) + " " + why);
            if (node.tail)
                stack.push_back({node.tail, depth + 1});
            for (auto it = node.entries.rbegin(); it != node.entries.rend(); ++it)
                stack.push_back({it->child, depth + 1});
        }
    }
    for (const Leaf& leaf : leaves)
        if (leaf.empty && leaves.size() > 1)
            return bad("has an empty leaf page " + std::to_string(leaf.page) + " among others");

    // Each new entry goes to the first leaf whose last entry is not below it, or to the last leaf.
    // Only those leaves are taken apart and written again, split as they fill up.
    const std::size_t capacity = IndexPage::capacity(f);
    auto used =
        UsageMap::read(ctx, m_index.usedPages, "usage map of index " + m_name + " of table " + m_table);
    if (!used)
        return used.error();
    auto newPage = [&]() -> Result<std::uint32_t> {
        std::uint32_t n = ctx.file.allocate();
        if (auto marked = used->set(ctx, n, true); !marked)
            return marked.error();
        return n;
    };
    const bool rootIsLeaf = leaves.size() == 1 && leaves[0].page == m_index.rootPage;
    struct Out {
        std::uint32_t page = 0;
        IndexEntry last;
        std::vector<IndexEntry> entries; // for pages written anew
        bool rewritten = false;
        std::uint32_t prev = 0, next = 0; // as stored, for pages kept
    };
    std::vector<Out> sequence;
    std::string previousKey;
    bool havePrevious = false;
    std::uint32_t distinct = m_index.uniqueCount;
    std::size_t j = 0;
    std::vector<std::uint8_t> scratch;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Leaf& leaf = leaves[i];
        const bool lastLeaf = i + 1 == leaves.size();
        std::size_t from = j;
        while (j < pending.size() &&
               (lastLeaf || leaf.empty ||
                !entryLess(TreeEntry{leaf.last.key, leaf.last.dataPage, leaf.last.row, 0}, pending[j])))
            ++j;
        if (from == j) {
            Out kept;
            kept.page = leaf.page;
            kept.last = leaf.last;
            kept.prev = leaf.prev;
            kept.next = leaf.next;
            sequence.push_back(std::move(kept));
            previousKey = leaf.last.key;
            havePrevious = true;
            continue;
        }
        IndexPage stored;
        std::string why;
        const std::uint8_t* raw = ctx.file.page(leaf.page, scratch);
        if (!raw || !stored.read(f, raw, why))
            return bad("leaf page " + std::to_string(leaf.page) + " " + why);
        // Stored and new entries in order, and which row appended each new one.
        std::vector<IndexEntry> merged;
        std::vector<std::uint64_t> appended;
        merged.reserve(stored.entries.size() + (j - from));
        appended.reserve(merged.capacity());
        auto before = [](const TreeEntry& p, const IndexEntry& e) {
            int c = p.key.compare(e.key);
            if (c != 0)
                return c < 0;
            return p.dataPage != e.dataPage ? p.dataPage < e.dataPage : p.row < e.row;
        };
        std::size_t a = 0, b = from;
        while (a < stored.entries.size() || b < j) {
            if (b < j && (a >= stored.entries.size() || before(pending[b], stored.entries[a]))) {
                IndexEntry e;
                e.key = std::move(pending[b].key);
                e.dataPage = pending[b].dataPage;
                e.row = pending[b].row;
                merged.push_back(std::move(e));
                appended.push_back(pending[b].appended);
                ++b;
            } else {
                merged.push_back(std::move(stored.entries[a++]));
                appended.push_back(0);
            }
        }
        // Keys next to each other: a unique index refuses a new one it holds; the count of distinct
        // keys grows by each new key no neighbour shares.
        for (std::size_t k = 0; k < merged.size(); ++k) {
            if (!appended[k])
                continue;
            const IndexEntry& e = merged[k];
            bool samePrevious = k > 0 ? merged[k - 1].key == e.key : havePrevious && previousKey == e.key;
            bool sameNext = k + 1 < merged.size() && merged[k + 1].key == e.key;
            bool nullEntry = m_canBeNull && e.key == m_nullKey;
            if (m_index.unique() && !nullEntry && (samePrevious || sameNext)) {
                std::uint64_t row = appended[k];
                if (sameNext && appended[k + 1])
                    row = std::max(row, appended[k + 1]);
                return error("row " + std::to_string(row) + " repeats a key the unique index already holds");
            }
            if (!samePrevious && !(sameNext && !appended[k + 1]))
                ++distinct;
        }
        previousKey = merged.back().key;
        havePrevious = true;
        std::vector<std::vector<IndexEntry>> groups(1);
        Packer packer(capacity, true);
        for (IndexEntry& e : merged) {
            if (packer.count() > 0 && !packer.fits(e)) {
                groups.emplace_back();
                packer.reset();
            }
            packer.add(e);
            groups.back().push_back(std::move(e));
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Out out;
            if (g == 0 && !(rootIsLeaf && groups.size() > 1)) {
                out.page = leaf.page;
            } else {
                auto n = newPage();
                if (!n)
                    return n.error();
                out.page = *n;
            }
            out.last = groups[g].back();
            out.entries = std::move(groups[g]);
            out.rewritten = true;
            sequence.push_back(std::move(out));
        }
    }

    // The leaves written anew, and the links of kept leaves whose neighbours changed.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        Out& o = sequence[i];
        std::uint32_t prev = i > 0 ? sequence[i - 1].page : 0;
        std::uint32_t next = i + 1 < sequence.size() ? sequence[i + 1].page : 0;
        if (o.rewritten) {
            IndexPage leaf;
            leaf.leaf = true;
            leaf.prev = prev;
            leaf.next = next;
            leaf.entries = std::move(o.entries);
            leaf.write(f, def.page, ctx.file.writable(o.page));
        } else if (o.prev != prev || o.next != next) {
            std::uint8_t* p = ctx.file.writable(o.page);
            put32(p + f.indexPrevPage, prev);
            put32(p + f.indexNextPage, next);
        }
    }

    // The node levels, built again over the leaves (they are few: a node names hundreds of pages).
    std::sort(nodes.begin(), nodes.end());
    std::size_t nodeNext = 0;
    auto nodePage = [&]() -> Result<std::uint32_t> {
        if (nodeNext < nodes.size())
            return nodes[nodeNext++];
        return newPage();
    };
    struct Built {
        std::uint32_t page = 0;
        IndexEntry last;
    };
    std::vector<Built> level;
    for (const Out& o : sequence)
        level.push_back({o.page, o.last});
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
        const bool top = parents.size() == 1;
        std::vector<Built> next;
        for (std::size_t i = 0; i < parents.size(); ++i) {
            std::uint32_t page = m_index.rootPage;
            if (!top) {
                auto n = nodePage();
                if (!n)
                    return n.error();
                page = *n;
            }
            next.push_back({page, parents[i].back().last});
        }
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
            node.write(f, def.page, ctx.file.writable(next[i].page));
        }
        // Node pages link to their siblings under the same parent only, as Access keeps them.
        if (!top) {
            std::vector<std::size_t> parentOf(next.size(), 0);
            Packer probe(capacity, false);
            std::size_t parent = 0;
            for (std::size_t i = 1; i < next.size(); ++i) {
                IndexEntry e = next[i - 1].last;
                e.child = next[i - 1].page;
                if (probe.count() > 0 && !probe.fits(e)) {
                    ++parent;
                    probe.reset();
                } else {
                    probe.add(e);
                }
                parentOf[i] = parent;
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
    // Node pages the new levels no longer need go back to the file.
    for (; nodeNext < nodes.size(); ++nodeNext) {
        std::memset(ctx.file.writable(nodes[nodeNext]), 0, f.pageSize);
        if (auto cleared = used->set(ctx, nodes[nodeNext], false); !cleared)
            return cleared.error();
    }

    // The unique-key count of the definition, which lies on its first page.
    std::size_t at = m_index.uniqueCountOffset;
    if (at + 4 > f.pageSize)
        return error("its key count lies beyond the definition's first page");
    put32(ctx.file.writable(def.page) + at, distinct);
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
