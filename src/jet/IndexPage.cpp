/*
 * Converts index pages between their stored form, where entries share a prefix and a bitmap marks
 * their ends, and an EntryRun, which holds each entry whole in one buffer. Reading turns the
 * bitmap into end offsets and puts the prefix back; writing finds the shared prefix, strips it and
 * sets the bitmap again. IndexPage wraps the same two paths for callers that want separate entries
 * and links. The write path checks no sizes, so a caller must keep a page's entries within
 * IndexPage::capacity.
 */
#include "jet/IndexPage.h"

#include "jet/Bytes.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

// Makes bit k of the word stand for bit k % 8 of mask byte k / 8 on either byte order, which the
// bit scan in EntryRun::read counts on.
std::uint64_t littleEndian64(std::uint64_t v)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        return __builtin_bswap64(v);
    return v;
}

// memcpy for the few bytes of an index entry, without a call for the usual sizes.
inline void copyShort(char* to, const char* from, std::size_t n)
{
    // Two fixed-size copies that may overlap cover the whole range of lengths: for n = 11 they
    // move bytes 0 to 7 and 3 to 10, so bytes 3 to 7 are written twice with the same values.
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

} // namespace

std::uint32_t EntryRun::dataPage(std::size_t i) const
{
    return getBigEndian(m_bytes.data() + m_ends[i] - tailBytes(), 3);
}

std::uint8_t EntryRun::row(std::size_t i) const
{
    return std::uint8_t(m_bytes[m_ends[i] - tailBytes() + 3]);
}

IndexEntry EntryRun::entry(std::size_t i) const
{
    IndexEntry e;
    e.key = std::string(key(i));
    e.dataPage = dataPage(i);
    e.row = row(i);
    if (!m_leaf)
        e.child = getBigEndian(m_bytes.data() + m_ends[i] - 4, 4);
    return e;
}

void EntryRun::clear(bool leaf)
{
    m_leaf = leaf;
    m_bytes.clear();
    m_ends.clear();
}

void EntryRun::reserve(std::size_t bytes, std::size_t entries)
{
    m_bytes.reserve(bytes);
    m_ends.reserve(entries);
}

void EntryRun::add(std::string_view whole)
{
    m_bytes.append(whole);
    m_ends.push_back(std::uint32_t(m_bytes.size()));
}

void EntryRun::append(const EntryRun& other, std::size_t first, std::size_t last)
{
    if (first >= last)
        return;
    // Ends are offsets into one buffer, so copied ones are shifted: with from 20 and base 50, an
    // end of 32 in other becomes 62 here.
    const std::uint32_t from = first ? other.m_ends[first - 1] : 0;
    const std::uint32_t base = std::uint32_t(m_bytes.size());
    m_bytes.append(other.m_bytes, from, other.m_ends[last - 1] - from);
    for (std::size_t i = first; i < last; ++i)
        m_ends.push_back(other.m_ends[i] - from + base);
}

void EntryRun::add(const IndexEntry& e)
{
    addLeaf(e.key, e.dataPage, e.row);
    if (!m_leaf) {
        appendBigEndian(m_bytes, e.child, 4);
        // addLeaf has already recorded an end before the child page, so that end moves on by four
        // bytes instead of a second one being added.
        m_ends.back() = std::uint32_t(m_bytes.size());
    }
}

void EntryRun::addLeaf(std::string_view key, std::uint32_t dataPage, std::uint8_t row)
{
    m_bytes += key;
    appendBigEndian(m_bytes, dataPage, 3);
    m_bytes += char(row);
    m_ends.push_back(std::uint32_t(m_bytes.size()));
}

// m_ends first holds offsets on the page and is then overwritten with offsets in m_bytes. After a
// false return it may hold page offsets with no bytes behind them, so the run must not be used.
bool EntryRun::read(const Format& f, const std::uint8_t* page, std::string& why)
{
    if (page[0] != kPageIndexNode && page[0] != kPageIndexLeaf) {
        why = "is not an index page";
        return false;
    }
    clear(page[0] == kPageIndexLeaf);
    const std::size_t prefixLength =
        f.indexPrefixSize == 1 ? page[f.indexPrefixLength] : get16(page + f.indexPrefixLength);
    // Where each entry ends on the page first, then the entries whole, each after the first with the
    // prefix it leaves out put back.
    const std::uint8_t* mask = page + f.indexEntryMask;
    std::size_t last = 0;
    for (std::size_t byte = 0; byte < f.indexEntryMaskSize; byte += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, mask + byte, std::min<std::size_t>(8, f.indexEntryMaskSize - byte));
        word = littleEndian64(word);
        while (word) {
            const std::size_t bit = byte * 8 + std::size_t(__builtin_ctzll(word));
            word &= word - 1;
            // last is still 0 at the first bit, so a set bit 0, which would be an empty first
            // entry, fails here too. An end exactly at the page size is allowed.
            if (bit <= last || f.firstIndexEntry + bit > f.pageSize) {
                why = "has an entry bitmap that reaches past the page";
                return false;
            }
            const std::size_t stored = bit - last;
            if (m_ends.empty() && prefixLength > stored) {
                why = "has a shared prefix longer than its first entry";
                return false;
            }
            // A whole entry needs at least one key byte: 5 bytes on a leaf, 9 on a node.
            if ((m_ends.empty() ? 0 : prefixLength) + stored < tailBytes() + 1) {
                why = "has an entry too short for its row pointer";
                return false;
            }
            m_ends.push_back(std::uint32_t(bit));
            last = bit;
        }
    }
    if (m_ends.empty())
        return true;
    const char* base = reinterpret_cast<const char*>(page + f.firstIndexEntry);
    // With a prefix of 3 and page ends 10, 17 and 24, the buffer takes 24 + 3 * 2 = 30 bytes and
    // the ends become 10, 20 and 30.
    m_bytes.resize(last + prefixLength * (m_ends.size() - 1));
    char* out = m_bytes.data();
    std::size_t from = m_ends[0];
    std::memcpy(out, base, from);
    out += from;
    for (std::size_t i = 1; i < m_ends.size(); ++i) {
        const std::size_t to = m_ends[i];
        copyShort(out, base, prefixLength);
        copyShort(out + prefixLength, base + from, to - from);
        out += prefixLength + (to - from);
        m_ends[i] = std::uint32_t(out - m_bytes.data());
        from = to;
    }
    return true;
}

void writeIndexPage(const Format& f, std::uint32_t tdefPage, const EntryRun& run, std::size_t first,
                    std::size_t last, const PageLinks& links, std::uint8_t* page)
{
    // The bitmap bits are set with OR below, so bits left from an earlier page would show up as
    // extra entries.
    std::memset(page, 0, f.pageSize);
    page[0] = run.leaf() ? kPageIndexLeaf : kPageIndexNode;
    page[1] = 0x01;
    put32(page + 4, tdefPage);
    put32(page + f.indexPrevPage, links.prev);
    put32(page + f.indexNextPage, links.next);
    put32(page + f.indexTailPage, links.tail);
    std::size_t prefix = 0;
    if (last - first > 1) {
        const std::string_view head = run.whole(first);
        prefix = head.size();
        for (std::size_t k = first + 1; k < last && prefix > 0; ++k)
            prefix = sharedEntryBytes(head, run.whole(k), run.tailBytes(), prefix);
        prefix = std::min<std::size_t>(prefix, 255); // Jet 3 keeps the length in one byte
    }
    if (f.indexPrefixSize == 1)
        page[f.indexPrefixLength] = std::uint8_t(prefix);
    else
        put16(page + f.indexPrefixLength, unsigned(prefix));
    std::size_t at = 0;
    std::uint8_t* base = page + f.firstIndexEntry;
    for (std::size_t k = first; k < last; ++k) {
        const std::string_view w = run.whole(k).substr(k == first ? 0 : prefix);
        copyShort(reinterpret_cast<char*>(base + at), w.data(), w.size());
        at += w.size();
        page[f.indexEntryMask + at / 8] |= std::uint8_t(1u << (at % 8));
    }
    put16(page + 2, unsigned(f.pageSize - f.firstIndexEntry - at));
}

bool IndexPage::read(const Format& f, const std::uint8_t* page, std::string& why)
{
    EntryRun run;
    if (!run.read(f, page, why))
        return false;
    leaf = run.leaf();
    prev = get32(page + f.indexPrevPage);
    next = get32(page + f.indexNextPage);
    tail = get32(page + f.indexTailPage);
    entries.clear();
    entries.reserve(run.count());
    for (std::size_t i = 0; i < run.count(); ++i)
        entries.push_back(run.entry(i));
    return true;
}

std::size_t IndexPage::capacity(const Format& f)
{
    // An entry's end offset is itself the bit number, so a mask of 8 bytes, with bits 0 to 63, can
    // mark ends up to 63 and no further.
    return std::min(f.pageSize - f.firstIndexEntry, f.indexEntryMaskSize * 8 - 1);
}

void IndexPage::write(const Format& f, std::uint32_t tdefPage, std::uint8_t* page) const
{
    EntryRun run(leaf);
    for (const IndexEntry& e : entries)
        run.add(e);
    writeIndexPage(f, tdefPage, run, 0, run.count(), {prev, next, tail}, page);
}

} // namespace jet
