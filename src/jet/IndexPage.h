#pragma once

// Index pages: a leaf holds the keys with the row each names; a node holds, for each child page,
// the last key under it and that child's page number. Entries after the first leave out the prefix
// that every entry of the page shares; a bitmap marks where each entry ends.

#include "jet/Format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

const std::uint8_t kPageIndexNode = 0x03;
const std::uint8_t kPageIndexLeaf = 0x04;

struct IndexEntry {
    std::string key;
    std::uint32_t dataPage = 0;
    std::uint8_t row = 0;
    std::uint32_t child = 0; // node entries only
};

// Entries as a page stores them whole, one after another in one buffer: key, row pointer (three
// bytes of page, one of row) and, on nodes, the child page, big-endian. Merging and packing a leaf
// works on these bytes without a string per entry.
class EntryRun {
public:
    explicit EntryRun(bool leaf = true) : m_leaf(leaf) {}

    bool leaf() const { return m_leaf; }
    std::size_t tailBytes() const { return m_leaf ? 4 : 8; }
    std::size_t count() const { return m_ends.size(); }
    std::size_t bytes() const { return m_bytes.size(); }
    // Where entry i starts in the buffer.
    std::size_t offset(std::size_t i) const { return i ? m_ends[i - 1] : 0; }
    std::string_view whole(std::size_t i) const
    {
        const std::size_t from = offset(i);
        return {m_bytes.data() + from, m_ends[i] - from};
    }
    std::string_view key(std::size_t i) const
    {
        const std::string_view w = whole(i);
        return w.substr(0, w.size() - tailBytes());
    }
    std::uint32_t dataPage(std::size_t i) const;
    std::uint8_t row(std::size_t i) const;
    IndexEntry entry(std::size_t i) const;

    void clear(bool leaf);
    void reserve(std::size_t bytes, std::size_t entries);
    void add(std::string_view whole);
    // Adds entries [first, last) of other.
    void append(const EntryRun& other, std::size_t first, std::size_t last);
    void add(const IndexEntry& e);
    void addLeaf(std::string_view key, std::uint32_t dataPage, std::uint8_t row);
    // Reads a page's entries; false with a reason for a page whose entries do not fit it.
    bool read(const Format& f, const std::uint8_t* page, std::string& why);

private:
    bool m_leaf;
    std::string m_bytes;
    std::vector<std::uint32_t> m_ends; // where each entry ends in m_bytes
};

// How many of the first n bytes of a and b are the same, up to the first that differs.
inline std::size_t commonBytes(const char* a, const char* b, std::size_t n)
{
    std::size_t i = 0;
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return i + std::size_t(__builtin_ctzll(x ^ y)) / 8;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The bytes two whole entries share at their start, as a page counts its shared prefix (within the
// keys, and on into the row pointers only where the keys are equal), or limit when they share more.
inline std::size_t sharedEntryBytes(std::string_view a, std::string_view b, std::size_t tailBytes,
                                    std::size_t limit)
{
    const std::size_t keyA = a.size() - tailBytes, keyB = b.size() - tailBytes;
    const std::size_t n = std::min(std::min(keyA, keyB), limit);
    const std::size_t i = commonBytes(a.data(), b.data(), n);
    if (i < n || n == limit || keyA != keyB)
        return i;
    const std::size_t end = std::min(std::min(a.size(), b.size()), limit);
    return i + commonBytes(a.data() + i, b.data() + i, end - i);
}

// The links of an index page.
struct PageLinks {
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0; // nodes: the child after the last entry's, when there is one
};

// Writes entries [first, last) of run as one whole page over page (pageSize bytes), owned by the
// table definition at tdefPage.
void writeIndexPage(const Format& f, std::uint32_t tdefPage, const EntryRun& run, std::size_t first,
                    std::size_t last, const PageLinks& links, std::uint8_t* page);

struct IndexPage {
    bool leaf = true;
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0; // nodes: the child after the last entry's, when there is one
    std::vector<IndexEntry> entries;

    // Reads a page; false with a reason for one whose entries do not fit it.
    bool read(const Format& f, const std::uint8_t* page, std::string& why);
    // Writes the page whole over page (pageSize bytes), owned by the table definition at tdefPage.
    void write(const Format& f, std::uint32_t tdefPage, std::uint8_t* page) const;
    // The largest number of entry bytes a page holds.
    static std::size_t capacity(const Format& f);
};

} // namespace jet
