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
    std::size_t base = f.firstIndexEntry;
    std::size_t last = 0;
    std::string prefix;
    std::size_t tailBytes = pointerBytes(leaf);
    for (std::size_t bit = 0; bit < f.indexEntryMaskSize * 8; ++bit) {
        if (!(page[f.indexEntryMask + bit / 8] & (1u << (bit % 8))))
            continue;
        if (bit <= last || base + bit > f.pageSize) {
            why = "has an entry bitmap that reaches past the page";
            return false;
        }
        std::string whole = entries.empty() ? std::string() : prefix;
        whole.append(reinterpret_cast<const char*>(page + base + last), bit - last);
        if (entries.empty()) {
            if (prefixLength > whole.size()) {
                why = "has a shared prefix longer than its first entry";
                return false;
            }
            prefix = whole.substr(0, prefixLength);
        }
        if (whole.size() < tailBytes + 1) {
            why = "has an entry too short for its row pointer";
            return false;
        }
        IndexEntry e;
        std::size_t k = whole.size() - tailBytes;
        e.key = whole.substr(0, k);
        const auto* p = reinterpret_cast<const std::uint8_t*>(whole.data()) + k;
        e.dataPage = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        e.row = p[3];
        if (!leaf)
            e.child =
                (std::uint32_t(p[4]) << 24) | (std::uint32_t(p[5]) << 16) | (std::uint32_t(p[6]) << 8) | p[7];
        entries.push_back(std::move(e));
        last = bit;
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
    std::vector<std::string> whole;
    for (const IndexEntry& e : entries)
        whole.push_back(wholeEntry(e, leaf));
    std::size_t prefix = pagePrefix(whole);
    if (f.indexPrefixSize == 1)
        page[f.indexPrefixLength] = std::uint8_t(prefix);
    else
        put16(page + f.indexPrefixLength, unsigned(prefix));
    std::size_t at = 0;
    std::uint8_t* base = page + f.firstIndexEntry;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::size_t skip = i == 0 ? 0 : prefix;
        std::memcpy(base + at, whole[i].data() + skip, whole[i].size() - skip);
        at += whole[i].size() - skip;
        page[f.indexEntryMask + at / 8] |= std::uint8_t(1u << (at % 8));
    }
    put16(page + 2, unsigned(f.pageSize - f.firstIndexEntry - at));
}

} // namespace jet
