/*
 * Adds the keys of new rows to an index tree in one batch, and checks a stored tree against its
 * table. IndexTree::open sets up the key encoder; for each row admit encodes the key, and place,
 * called before the next admit, gives it the row's position. finish sorts the batch, merges it
 * into the leaves it falls in, relinks the leaves and builds the node levels anew under the same
 * root page. checkIndex has scanTree walk the tree with strict checks, then compares its entries
 * with keys encoded again from the rows.
 */
#include "jet/IndexTree.h"

#include "jet/Bytes.h"
#include "jet/RowCursor.h"
#include "jet/Text.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace jet {

namespace {

// Bounds the recursion of the scan and the walk in finish, and stops finish from building a taller
// tree than these would accept.
const int kMaxDepth = 32;

std::string characterName(char32_t c)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // Four hex digits up to U+FFFF, five up to U+FFFFF and six above, so leading zeros appear only
    // in the four-digit form.
    for (int shift = c > 0xFFFFF ? 20 : c > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4)
        hex += digits[(c >> shift) & 0xF];
    std::u16string units;
    // UTF-16 needs a surrogate pair here: U+1F600 less 0x10000 is 0xF600, whose upper bits give
    // 0xD83D and whose lower ten give 0xDE00.
    if (c > 0xFFFF) {
        units += char16_t(0xD800 + ((c - 0x10000) >> 10));
        units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        units += char16_t(c);
    }
    return "\"" + text::utf16ToUtf8(units) + "\" (U+" + hex + ")";
}

// Sizes a page's entries (whole, as EntryRun keeps them) as they are added, the prefix they share
// counted once.
class Packer {
public:
    Packer(std::size_t capacity, std::size_t tailBytes) : m_capacity(capacity), m_tail(tailBytes) {}
    // Adds whole when the page still holds its entries with it, or when the page is empty.
    bool add(std::string_view whole)
    {
        // The first entry is taken whatever its size, so a caller that resets after a refusal and
        // adds the refused entry again cannot be refused twice.
        if (m_count == 0) {
            m_first.assign(whole);
            m_prefix = whole.size();
        } else {
            const std::size_t prefix = sharedEntryBytes(m_first, whole, m_tail, m_prefix);
            // m_count is the number of entries before this one, which is also how many leave out
            // the prefix once it is in. With capacity 30, two entries of 14 and a third of 14
            // sharing 6 bytes, the page needs 42 - 6 * 2 = 30 and the third fits; sharing 5 it
            // needs 32 and is refused. The limit of 255 has to match the one in writeIndexPage.
            if (m_sum + whole.size() - std::min<std::size_t>(prefix, 255) * m_count > m_capacity)
                return false;
            // Set only once the entry is accepted, so a refusal leaves the sizes of the current
            // page as they were.
            m_prefix = prefix;
        }
        m_sum += whole.size();
        ++m_count;
        return true;
    }
    void reset()
    {
        m_count = 0;
        m_sum = 0;
    }

private:
    std::size_t m_capacity;
    std::size_t m_tail;
    std::size_t m_count = 0;
    std::size_t m_sum = 0;
    std::size_t m_prefix = 0;
    std::string m_first;
};

// The last entry of an index page, whole (key, row pointer, and child page on a node), read from its
// entry bitmap without taking the page apart.
bool lastEntry(const Format& f, const std::uint8_t* page, std::string& whole)
{
    std::size_t bits = f.indexEntryMaskSize * 8;
    std::size_t end = 0, start = 0;
    int found = 0;
    // Walks the bitmap backwards to its last two set bits: the higher is where the last entry
    // ends, the lower where it starts. With a single bit, start stays 0 and the entry is the
    // page's first, stored whole.
    for (std::size_t bit = bits; bit-- > 0 && found < 2;) {
        if (!(page[f.indexEntryMask + bit / 8] & (1u << (bit % 8))))
            continue;
        (found == 0 ? end : start) = bit;
        ++found;
    }
    if (found == 0 || f.firstIndexEntry + end > f.pageSize)
        return false;
    const char* base = reinterpret_cast<const char*>(page + f.firstIndexEntry);
    whole.clear();
    if (found == 2) {
        std::size_t prefix =
            f.indexPrefixSize == 1 ? page[f.indexPrefixLength] : get16(page + f.indexPrefixLength);
        // The prefix is read from the first entry, at the start of the entry area. Bounding it by
        // end keeps the copy inside the part just checked against the page size, whatever length
        // the page claims.
        whole.assign(base, std::min(prefix, end));
    }
    whole.append(base + start, end - start);
    return whole.size() >= (page[0] == kPageIndexLeaf ? 4u : 8u);
}

// Index order: the key as unsigned bytes, then the row's page and number. Below zero when the first
// entry comes first.
int compareEntries(std::string_view keyA, std::uint32_t pageA, std::uint8_t rowA, std::string_view keyB,
                   std::uint32_t pageB, std::uint8_t rowB)
{
    // string_view compares char data as unsigned bytes, as memcmp does, and puts a key before any
    // longer key that begins with it.
    if (int c = keyA.compare(keyB); c != 0)
        return c;
    if (pageA != pageB)
        return pageA < pageB ? -1 : 1;
    return int(rowA) - int(rowB);
}

// An entry (key, data page, row) against a stored leaf entry (key, then row pointer).
int compareEntry(std::string_view key, std::uint32_t dataPage, std::uint8_t row, std::string_view whole)
{
    const std::size_t keySize = whole.size() - 4;
    return compareEntries(key, dataPage, row, whole.substr(0, keySize), getBigEndian(whole.data() + keySize, 3),
                          std::uint8_t(whole[keySize + 3]));
}

// A node entry naming child by its last entry (whole, as on a leaf).
std::string nodeEntry(const std::string& last, std::uint32_t child)
{
    std::string whole = last;
    appendBigEndian(whole, child, 4);
    return whole;
}

// State of one walk over a tree in key order. lastLeaf and out.entries carry over from subtree to
// subtree, which lets links and entry order be checked across leaves with different parents.
struct Scanner {
    const FileContext& ctx;
    TreeScan& out;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint8_t> scratch;
    std::uint32_t lastLeaf = 0;

    bool fail(const std::string& what)
    {
        // The first problem is kept, so an outer call cannot replace the more exact reason found
        // deeper down.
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
        // Catches cycles as well as a page shared by two parents; either would make the walk
        // repeat entries.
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
            // lastLeaf is 0 until a leaf has been seen, so the first leaf must have no back link.
            if (page.prev != lastLeaf)
                return fail("leaf page " + std::to_string(n) + " links back to page " +
                            std::to_string(page.prev) + ", not to the leaf before it (" +
                            std::to_string(lastLeaf) + ")");
            // The forward link is checked one leaf late, when its target is known; scanTree checks
            // that of the final leaf. scratch can be used again here because page already holds
            // its own copy of the entries.
            if (lastLeaf != 0) {
                const std::uint8_t* before = ctx.file.page(lastLeaf, scratch);
                if (!before || get32(before + ctx.format.indexNextPage) != n)
                    return fail("leaf page " + std::to_string(lastLeaf) +
                                " does not link on to the leaf after it (" + std::to_string(n) + ")");
            }
            lastLeaf = n;
            for (const IndexEntry& e : page.entries) {
                TreeEntry t{e.key, e.dataPage, e.row};
                // The order is strict and runs on from the leaf before, so the same key with the
                // same row pointer twice also fails.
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
            // An empty child gives kNone and fails here, since no last entry could match the one
            // that names it.
            if (!c || c->key != e.key || c->dataPage != e.dataPage || c->row != e.row)
                return fail("node page " + std::to_string(n) + " names child " + std::to_string(e.child) +
                            " by an entry that is not the child's last");
            *last = childLast;
        }
        if (tail != 0) {
            std::size_t childLast = kNone;
            if (!visit(tail, depth + 1, &childLast))
                return false;
            // The tail child has no entry to compare with. If it is empty, last keeps the value
            // from the child before it.
            if (childLast != kNone)
                *last = childLast;
        }
        return true;
    }
};

} // namespace

bool entryLess(const TreeEntry& a, const TreeEntry& b)
{
    return compareEntries(a.key, a.dataPage, a.row, b.key, b.dataPage, b.row) < 0;
}

// out is filled through the scanner's reference as the walk goes, so after a failure it still
// holds the pages and entries met up to then. An empty problem means the walk completed.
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
    // Several logical indexes can share one physical index, so their names are joined, as in "A,
    // B". The number stands in when none refers to it.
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
    // Only the address is kept, so ctx must outlive the tree.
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
        // One Boolean column among the parts is enough to clear m_canBeNull, since Boolean fields
        // are not treated as null; the unique check then makes no exception. For one ascending and
        // one descending part the null key is the bytes 00 FF.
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
    // Cleared before any return, so that place does nothing for a row that was refused or that the
    // index leaves out.
    m_admitted = false;
    if (m_index.required()) {
        for (const KeyEncoder::Part& p : m_encoder.parts())
            if (p.type != ColumnType::Boolean && fields[p.field].null)
                return error("row " + std::to_string(appended) +
                             " has no value in a column the index requires");
    }
    if (m_index.ignoreNulls() && m_encoder.allNull(fields))
        return {};
    Pending e;
    // An offset and not a pointer, because m_keys may move its storage as later keys are appended
    // to it.
    e.keyAt = m_keys.size();
    // Must not be 0: finish uses 0 to mark entries that were already stored.
    e.appended = appended;
    char32_t bad = 0;
    std::size_t badField = 0;
    if (!m_encoder.encode(fields, m_keys, &bad, &badField)) {
        // Drops whatever part of the key was appended before the bad character, so m_keys ends
        // where the last admitted key does.
        m_keys.resize(e.keyAt);
        return m_ctx->error("table " + m_table + ": row " + std::to_string(appended) + ", column " +
                            m_columnNames[badField] + ": the character " + characterName(bad) +
                            " has no place in the sort order of index " + m_name);
    }
    e.keySize = std::uint32_t(m_keys.size() - e.keyAt);
    m_pending.push_back(e);
    m_admitted = true;
    return {};
}

// Fills in the last pending entry, which is the admitted row's as long as place comes before the
// next admit. m_admitted then goes down, so a second call changes nothing.
void IndexTree::place(RowPointer where)
{
    if (!m_admitted)
        return;
    m_pending.back().dataPage = where.page;
    m_pending.back().row = where.row;
    m_admitted = false;
}

// Works in stages that depend on each other: the old tree is read for its leaves, new entries are
// merged in, leaf links are set once the full sequence is known, and then node pages are
// overwritten. The pending batch is given up at the start, so calling again after an error does
// not retry it. With nothing pending the tree is not read at all.
Result<void> IndexTree::finish(TableDef& def)
{
    if (m_pending.empty())
        return {};
    const FileContext& ctx = *m_ctx;
    const Format& f = ctx.format;
    const std::string keys = std::move(m_keys);
    std::vector<Pending> pending = std::move(m_pending);
    m_keys.clear();
    m_pending.clear();
    // These views point into keys, which is const and lives to the end of the call.
    auto keyOf = [&keys](const Pending& p) { return std::string_view(keys).substr(p.keyAt, p.keySize); };
    // Equal keys are ordered by row pointer, as in the stored leaves; the single forward pass over
    // the leaves below needs both sides in the same order.
    std::sort(pending.begin(), pending.end(), [&](const Pending& a, const Pending& b) {
        return compareEntries(keyOf(a), a.dataPage, a.row, keyOf(b), b.dataPage, b.row) < 0;
    });
    auto compare = [&](const Pending& p, std::string_view whole) {
        return compareEntry(keyOf(p), p.dataPage, p.row, whole);
    };
    auto bad = [&](const std::string& what) {
        return error("the index tree " + what + "; nothing was written");
    };

    // The leaves in key order, found through the node pages, with each leaf's last entry.
    struct Leaf {
        std::uint32_t page = 0;
        std::uint32_t prev = 0, next = 0; // as stored
        bool empty = true;
        std::string last; // whole: key and row pointer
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
            // The root is held back because the top level is written to its page, while the other
            // node pages are handed out again by nodePage.
            if (n != m_index.rootPage)
                nodes.push_back(n);
            IndexPage node;
            std::string why;
            if (!node.read(f, raw, why))
                return bad("page " + std::to_string(n) + " " + why);
            // The stack hands back the latest push first, so children go on in reverse: for
            // entries A and B with tail C the pushes are C, B, A and the visits A, B, C. This
            // gives the leaves their key order.
            if (node.tail)
                stack.push_back({node.tail, depth + 1});
            for (auto it = node.entries.rbegin(); it != node.entries.rend(); ++it)
                stack.push_back({it->child, depth + 1});
        }
    }
    // The merge picks a leaf by its last entry, which an empty one lacks. A lone empty leaf is
    // fine, as every new entry goes there.
    for (const Leaf& leaf : leaves)
        if (leaf.empty && leaves.size() > 1)
            return bad("has an empty leaf page " + std::to_string(leaf.page) + " among others");

    // Each new entry goes to the first leaf whose last entry is not below it, or to the last leaf.
    // Only those leaves are taken apart and written again, split as they fill up; their links are
    // set once every leaf has its page.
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
    // A root leaf that splits must give up its page to the node above it, so all its parts then
    // move to new pages.
    const bool rootIsLeaf = leaves.size() == 1 && leaves[0].page == m_index.rootPage;
    struct Out {
        std::uint32_t page = 0;
        std::string last;                 // whole: key and row pointer
        std::uint32_t prev = 0, next = 0; // as the page holds them now
    };
    std::vector<Out> sequence;
    std::string previousKey;
    bool havePrevious = false;
    std::uint32_t distinct = m_index.uniqueCount;
    std::size_t j = 0;
    std::vector<std::uint8_t> scratch;
    EntryRun stored, merged;
    std::vector<std::uint64_t> appended; // for each merged entry, the row that added it, or 0
    std::vector<std::size_t> cuts;       // where each page of the merged entries starts
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Leaf& leaf = leaves[i];
        const bool lastLeaf = i + 1 == leaves.size();
        std::size_t from = j;
        // j moves only forward, since both sides are sorted. With leaves ending at 10 and 20 and
        // new keys 5, 10 and 15 on later rows than the stored ones, 5 goes to the first leaf,
        // while 10 and 15 go to the second.
        while (j < pending.size() && (lastLeaf || leaf.empty || compare(pending[j], leaf.last) <= 0))
            ++j;
        if (from == j) {
            sequence.push_back({leaf.page, leaf.last, leaf.prev, leaf.next});
            // Even an untouched leaf passes on its last key, without the 4-byte row pointer, since
            // the next leaf may begin with an equal one.
            previousKey.assign(leaf.last, 0, leaf.empty ? 0 : leaf.last.size() - 4);
            havePrevious = true;
            continue;
        }
        std::string why;
        const std::uint8_t* raw = ctx.file.page(leaf.page, scratch);
        if (!raw || !stored.read(f, raw, why))
            return bad("leaf page " + std::to_string(leaf.page) + " " + why);
        // Stored and new entries in order, and which row appended each new one.
        std::size_t newBytes = 0;
        for (std::size_t b = from; b < j; ++b)
            newBytes += pending[b].keySize + 4;
        merged.clear(true);
        merged.reserve(stored.bytes() + newBytes, stored.count() + (j - from));
        appended.clear();
        std::size_t a = 0;
        for (std::size_t b = from; b < j; ++b) {
            // The stored entries up to this new one go over together.
            std::size_t to = a;
            // For stored keys 10, 20 and 30 and a new 25, to stops at 2: 10 and 20 are copied as
            // one block, 25 follows, and 30 is left for the append after the loop.
            while (to < stored.count() && compare(pending[b], stored.whole(to)) >= 0)
                ++to;
            merged.append(stored, a, to);
            // Must grow in step with merged, because the checks below use one index for both.
            appended.resize(appended.size() + (to - a), 0);
            a = to;
            merged.addLeaf(keyOf(pending[b]), pending[b].dataPage, pending[b].row);
            appended.push_back(pending[b].appended);
        }
        merged.append(stored, a, stored.count());
        appended.resize(merged.count(), 0);
        // Keys next to each other: a unique index refuses a new one it holds; the count of distinct
        // keys grows by each new key no neighbour shares.
        const std::size_t count = merged.count();
        for (std::size_t k = 0; k < count; ++k) {
            if (!appended[k])
                continue;
            const std::string_view key = merged.key(k);
            bool samePrevious = k > 0 ? merged.key(k - 1) == key : havePrevious && previousKey == key;
            // No look into the next leaf is needed: unless this is the last leaf, its stored last
            // entry is not below the new one, so an equal key further on would have to show up
            // here first.
            bool sameNext = k + 1 < count && merged.key(k + 1) == key;
            bool nullEntry = m_canBeNull && key == m_nullKey;
            if (m_index.unique() && !nullEntry && (samePrevious || sameNext)) {
                std::uint64_t row = appended[k];
                // Entries with equal keys lie in order of row position, not of arrival. Of rows 5
                // and 9 with one key, the message names 9, whichever comes first in the leaf.
                if (sameNext && appended[k + 1])
                    row = std::max(row, appended[k + 1]);
                return error("row " + std::to_string(row) + " repeats a key the unique index already holds");
            }
            if (!samePrevious && !(sameNext && !appended[k + 1]))
                ++distinct;
        }
        previousKey.assign(merged.key(count - 1));
        havePrevious = true;
        // The pages the entries take. New entries that all follow the stored ones (keys that arrive
        // in order) fill each page in turn; a leaf that overflows otherwise is split into pages about
        // equally full, so that later keys in its range find room without another split.
        cuts.assign(1, 0);
        Packer packer(capacity, merged.tailBytes());
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view whole = merged.whole(k);
            // The refused entry opens the next page. cuts ends up with each start and the total:
            // 100 entries split at 60 give 0, 60, 100.
            if (!packer.add(whole)) {
                cuts.push_back(k);
                packer.reset();
                packer.add(whole);
            }
        }
        cuts.push_back(count);
        // The pending entries are sorted, so if the first one for this leaf lies beyond its stored
        // last entry, the others do too.
        const bool inOrder = leaf.empty || compare(pending[from], leaf.last) > 0;
        if (cuts.size() > 2 && !inOrder) {
            const std::size_t pages = cuts.size() - 1;
            cuts.assign(1, 0);
            for (std::size_t p = 0, k = 0; k < count; ++p) {
                const std::size_t left = p < pages ? pages - p : 1;
                // Worked out again for each page from what is left. With 9000 bytes for 3 pages
                // the first aims at 3000; if it ends at 3020, the next aims at 5980 / 2 = 2990.
                // Sizes count whole entries, prefix included, and the packer still decides what
                // really fits.
                const std::size_t share = (merged.bytes() - merged.offset(k)) / left;
                packer.reset();
                // The last page takes what fits, and any page after it the rest.
                for (std::size_t taken = 0;
                     k < count && (left == 1 || taken < share) && packer.add(merged.whole(k)); ++k)
                    taken += merged.whole(k).size();
                cuts.push_back(k);
            }
        }
        const std::size_t groups = cuts.size() - 1;
        for (std::size_t g = 0; g < groups; ++g) {
            std::uint32_t page = leaf.page;
            if (g > 0 || (rootIsLeaf && groups > 1)) {
                auto n = newPage();
                if (!n)
                    return n.error();
                page = *n;
            }
            // Written with zero links, matching the two zeros recorded in sequence, so the pass
            // below sees correctly which links have to change.
            writeIndexPage(f, def.page, merged, cuts[g], cuts[g + 1], {}, ctx.file.overwrite(page));
            // The last entry is copied out because merged is filled again for the next leaf.
            sequence.push_back({page, std::string(merged.whole(cuts[g + 1] - 1)), 0, 0});
        }
    }

    // The links of every leaf whose neighbours changed.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const Out& o = sequence[i];
        std::uint32_t prev = i > 0 ? sequence[i - 1].page : 0;
        std::uint32_t next = i + 1 < sequence.size() ? sequence[i + 1].page : 0;
        // This also reaches leaves that took no new entry: if page 7 splits into 7 and 12 before
        // page 8, the back link of 8 changes from 7 to 12.
        if (o.prev != prev || o.next != next) {
            std::uint8_t* p = ctx.file.writable(o.page);
            if (!p)
                return bad("leaf page " + std::to_string(o.page) + " cannot be read again");
            put32(p + f.indexPrevPage, prev);
            put32(p + f.indexNextPage, next);
        }
    }

    // The node levels, built again over the leaves (they are few: a node names hundreds of pages).
    std::sort(nodes.begin(), nodes.end());
    std::size_t nodeNext = 0;
    auto nodePage = [&]() -> Result<std::uint32_t> {
        // Old node pages can be overwritten now, because all that was needed from them is in
        // leaves and sequence. New pages are allocated only after these run out.
        if (nodeNext < nodes.size())
            return nodes[nodeNext++];
        return newPage();
    };
    struct Built {
        std::uint32_t page = 0;
        std::string last; // the last leaf entry under it, whole
    };
    std::vector<Built> level;
    level.reserve(sequence.size());
    for (Out& o : sequence)
        level.push_back({o.page, std::move(o.last)});
    // Each round builds the parents of the level below, until one page is left. A single leaf
    // needs no round.
    for (int depth = 0; level.size() > 1; ++depth) {
        if (depth > kMaxDepth)
            return error("the tree would grow too deep; nothing was written");
        // Holds pointers into level, which therefore must stay unchanged until the end of the
        // round.
        std::vector<std::vector<const Built*>> parents(1);
        Packer packer(capacity, 8);
        for (const Built& child : level) {
            std::vector<const Built*>& group = parents.back();
            if (!group.empty()) {
                // The child that was the tail so far becomes an entry.
                if (!packer.add(nodeEntry(group.back()->last, group.back()->page))) {
                    parents.emplace_back();
                    packer.reset();
                }
            }
            // Not group, which emplace_back may have left referring to freed storage.
            parents.back().push_back(&child);
        }
        const bool top = parents.size() == 1;
        std::vector<Built> next;
        for (std::size_t i = 0; i < parents.size(); ++i) {
            // A lone parent is the top and goes to the old root page, so the root page number in
            // the definition stays valid.
            std::uint32_t page = m_index.rootPage;
            if (!top) {
                auto n = nodePage();
                if (!n)
                    return n.error();
                page = *n;
            }
            next.push_back({page, parents[i].back()->last});
        }
        EntryRun node(false);
        for (std::size_t i = 0; i < parents.size(); ++i) {
            const std::vector<const Built*>& children = parents[i];
            node.clear(false);
            for (std::size_t k = 0; k + 1 < children.size(); ++k)
                node.add(nodeEntry(children[k]->last, children[k]->page));
            PageLinks links;
            links.tail = children.back()->page;
            writeIndexPage(f, def.page, node, 0, node.count(), links, ctx.file.overwrite(next[i].page));
        }
        // Node pages link to their siblings under the same parent only, as Access keeps them.
        if (!top) {
            std::vector<std::size_t> parentOf(next.size(), 0);
            // Foretells how the next round will group these pages, so it must use the same packing
            // rule as the loop that fills parents. If the two differed, sibling links would run
            // across parents. In the case of A to D above, parentOf is 0, 0, 0, 1 and C gets no
            // next link.
            Packer probe(capacity, 8);
            std::size_t parent = 0;
            for (std::size_t i = 1; i < next.size(); ++i) {
                if (!probe.add(nodeEntry(next[i - 1].last, next[i - 1].page))) {
                    ++parent;
                    probe.reset();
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
        // A zeroed page has neither index page type, so a leftover reference to it would be
        // refused when read.
        std::memset(ctx.file.overwrite(nodes[nodeNext]), 0, f.pageSize);
        if (auto cleared = used->set(ctx, nodes[nodeNext], false); !cleared)
            return cleared.error();
    }

    // The unique-key count of the definition, which lies on its first page.
    std::size_t at = m_index.uniqueCountOffset;
    if (at + 4 > f.pageSize)
        return error("its key count lies beyond the definition's first page");
    std::uint8_t* definition = ctx.file.writable(def.page);
    if (!definition)
        return error("its definition page cannot be read again; nothing was written");
    // The count is kept in three places: the page, the caller's def and this tree's own copy. They
    // change together, so a later finish starts from the new value.
    put32(definition + at, distinct);
    def.indexes.physical[m_number].uniqueCount = distinct;
    m_index.uniqueCount = distinct;
    return {};
}

// Returns the first problem found, or an empty string. When the tree is sound in itself but its
// keys cannot be worked out, the result is still empty and note, which must not be null, says why.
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
    // Checked in one direction: a page that the map lists but the tree does not reach is not
    // reported.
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
    // One slot per column, reached by the column's number; only those of the key columns are
    // filled, which are the ones the encoder's parts name.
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
        // The same rows that admit leaves out, so they are not expected in the tree either.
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
    // Comparing up to the shorter length first lets a gap be named by its place. If the third of
    // ten entries is missing, entry 3 already differs; if the last is missing, only the count
    // below shows it.
    for (std::size_t i = 0; i < n; ++i) {
        const TreeEntry& want = expected[i];
        const TreeEntry& have = scan.entries[i];
        // The row is compared before the key, to tell an entry in the wrong place from one whose
        // row is right but whose key is not.
        if (want.dataPage != have.dataPage || want.row != have.row)
            return "entry " + std::to_string(i + 1) + " names the row at " + where(have) +
                   " where the row at " + where(want) + " belongs";
        if (want.key != have.key)
            return "the entry for the row at " + where(have) + " holds a key its values do not give";
    }
    if (expected.size() != scan.entries.size())
        return "it holds " + std::to_string(scan.entries.size()) + " entries for " +
               std::to_string(expected.size()) + " rows it should name";
    // The tree's entries have matched expected by now, so looking at neighbours there is enough.
    // The null key is built as in IndexTree::open, so both exempt the same rows.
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
