#include "jet/IndexPage.h"

#include "jet/Bytes.h"

#include <algorithm>
#include <cstring>

namespace jet {

namespace {

std::size_t pointerBytes(bool leaf)
{
    return leaf ? 4 : 8;
}

// The prefix every entry of the page shares, whole entries (keys and row pointers) compared.
std::size_t pagePrefix(const std::vector<std::string>& whole)
{
    if (whole.size() < 2)
        return 0;
    std::size_t n = whole[0].size();
    for (std::size_t i = 1; i < whole.size() && n > 0; ++i)
        n = std::min(n, sharedPrefix(whole[0], whole[i]));
    return std::min<std::size_t>(n, 255); // Jet 3 keeps the length in one byte
}

} // namespace

std::string wholeEntry(const IndexEntry& e, bool leaf)
{
    std::string s = e.key;
    s += char((e.dataPage >> 16) & 0xFF);
    s += char((e.dataPage >> 8) & 0xFF);
    s += char(e.dataPage & 0xFF);
    s += char(e.row);
    if (!leaf) {
        s += char((e.child >> 24) & 0xFF);
        s += char((e.child >> 16) & 0xFF);
        s += char((e.child >> 8) & 0xFF);
        s += char(e.child & 0xFF);
    }
    return s;
}

std::size_t sharedPrefix(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

bool IndexPage::read(const Format& f, const std::uint8_t* page, std::string& why)
{
    if (page[0] != kPageIndexNode && page[0] != kPageIndexLeaf) {
        why = "is not an index page";
        return false;
    }
    leaf = page[0] == kPageIndexLeaf;
    prev = get32(page + f.indexPrevPage);
    next = get32(page + f.indexNextPage);
    tail = get32(page + f.indexTailPage);
    std::size_t prefixLength =
        f.indexPrefixSize == 1 ? page[f.indexPrefixLength] : get16(page + f.indexPrefixLength);
    entries.clear();
    const char* base = reinterpret_cast<const char*>(page + f.firstIndexEntry);
    std::size_t last = 0;
    std::size_t tailBytes = pointerBytes(leaf);
    const std::uint8_t* mask = page + f.indexEntryMask;
    for (std::size_t byte = 0; byte < f.indexEntryMaskSize; ++byte) {
        if (!mask[byte])
            continue;
        for (unsigned b = 0; b < 8; ++b) {
            if (!(mask[byte] & (1u << b)))
                continue;
            std::size_t bit = byte * 8 + b;
            if (bit <= last || f.firstIndexEntry + bit > f.pageSize) {
                why = "has an entry bitmap that reaches past the page";
                return false;
            }
            // An entry after the first leaves out the prefix the first one starts with.
            std::size_t shared = entries.empty() ? 0 : prefixLength;
            std::size_t stored = bit - last;
            if (entries.empty() && prefixLength > stored) {
                why = "has a shared prefix longer than its first entry";
                return false;
            }
            if (shared + stored < tailBytes + 1) {
                why = "has an entry too short for its row pointer";
                return false;
            }
            std::size_t keyLength = shared + stored - tailBytes;
            IndexEntry e;
            e.key.reserve(keyLength);
            e.key.append(base, std::min(shared, keyLength));
            if (keyLength > shared)
                e.key.append(base + last, keyLength - shared);
            // The row pointer (and child) are the entry's last bytes, which may lie in the prefix
            // when entries share more than their keys.
            std::uint8_t tailData[8];
            for (std::size_t i = 0; i < tailBytes; ++i) {
                std::size_t at = keyLength + i;
                tailData[i] = std::uint8_t(at < shared ? base[at] : base[last + at - shared]);
            }
            e.dataPage = (std::uint32_t(tailData[0]) << 16) | (std::uint32_t(tailData[1]) << 8) | tailData[2];
            e.row = tailData[3];
            if (!leaf)
                e.child = (std::uint32_t(tailData[4]) << 24) | (std::uint32_t(tailData[5]) << 16) |
                          (std::uint32_t(tailData[6]) << 8) | tailData[7];
            entries.push_back(std::move(e));
            last = bit;
        }
    }
    return true;
}

std::size_t IndexPage::size() const
{
    std::vector<std::string> whole;
    whole.reserve(entries.size());
    std::size_t total = 0;
    for (const IndexEntry& e : entries) {
        whole.push_back(wholeEntry(e, leaf));
        total += whole.back().size();
    }
    std::size_t prefix = pagePrefix(whole);
    return whole.empty() ? 0 : total - prefix * (whole.size() - 1);
}

std::size_t IndexPage::capacity(const Format& f)
{
    return std::min(f.pageSize - f.firstIndexEntry, f.indexEntryMaskSize * 8 - 1);
}

void IndexPage::write(const Format& f, std::uint32_t tdefPage, std::uint8_t* page) const
{
    std::memset(page, 0, f.pageSize);
    page[0] = leaf ? kPageIndexLeaf : kPageIndexNode;
    page[1] = 0x01;
    put32(page + 4, tdefPage);
    put32(page + f.indexPrevPage, prev);
    put32(page + f.indexNextPage, next);
    put32(page + f.indexTailPage, tail);
    const std::size_t tailBytes = pointerBytes(leaf);
    // Byte i of an entry as stored whole: key, row pointer, child page, big-endian.
    auto byteOf = [&](const IndexEntry& e, std::size_t i) -> std::uint8_t {
        if (i < e.key.size())
            return std::uint8_t(e.key[i]);
        i -= e.key.size();
        const std::uint32_t words[2] = {(e.dataPage << 8) | e.row, e.child};
        return std::uint8_t(words[i / 4] >> (8 * (3 - i % 4)));
    };
    std::size_t prefix = 0;
    if (entries.size() > 1) {
        const IndexEntry& first = entries.front();
        prefix = first.key.size() + tailBytes;
        for (std::size_t k = 1; k < entries.size() && prefix > 0; ++k) {
            const IndexEntry& e = entries[k];
            std::size_t n = std::min(prefix, e.key.size() + tailBytes);
            std::size_t i = std::min(sharedPrefix(first.key, e.key), n);
            if (i == first.key.size() && i == e.key.size())
                while (i < n && byteOf(first, i) == byteOf(e, i))
                    ++i;
            prefix = i;
        }
        prefix = std::min<std::size_t>(prefix, 255); // Jet 3 keeps the length in one byte
    }
    if (f.indexPrefixSize == 1)
        page[f.indexPrefixLength] = std::uint8_t(prefix);
    else
        put16(page + f.indexPrefixLength, unsigned(prefix));
    std::size_t at = 0;
    std::uint8_t* base = page + f.firstIndexEntry;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const IndexEntry& e = entries[k];
        std::size_t whole = e.key.size() + tailBytes;
        for (std::size_t i = k == 0 ? 0 : prefix; i < whole; ++i)
            base[at++] = i < e.key.size() ? std::uint8_t(e.key[i]) : byteOf(e, i);
        page[f.indexEntryMask + at / 8] |= std::uint8_t(1u << (at % 8));
    }
    put16(page + 2, unsigned(f.pageSize - f.firstIndexEntry - at));
}

} // namespace jet
