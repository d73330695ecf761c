#include "dictionary/LinkSet.h"

#include <algorithm>
#include <cstring>

namespace dictionary {

LinkSet::LinkSet(std::size_t expected)
{
    std::size_t capacity = 16;
    while (capacity / 4 * 3 < expected)
        capacity *= 2;
    m_slots.resize(capacity);
    m_tags.resize(capacity);
}

std::uint8_t LinkSet::tagOf(std::uint32_t hash)
{
    // The hash's top bits, which the slot index (its low bits) does not use, and a bit that marks
    // the slot as taken.
    return static_cast<std::uint8_t>(0x80u | (hash >> 25));
}

std::uint32_t LinkSet::hashOf(std::string_view link)
{
    // Thirty-two bytes at a step in four lanes whose multiplies overlap, and the usual 64-bit finish
    // to spread the bits: a merge hashes every link of the dictionary, and a byte-wise hash, or one
    // whose steps wait on each other, was a tenth of a small merge. Equal hashes are checked against
    // the bytes, so a weaker hash costs only probes, never a wrong answer.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, 8);
        return w;
    };
    const char* p = link.data();
    std::size_t left = link.size();
    std::uint64_t lanes[4] = {link.size(), 0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                              0xA4093822299F31D0ull};
    for (; left >= 32; p += 32, left -= 32) {
        for (int k = 0; k < 4; ++k)
            lanes[k] = (lanes[k] ^ word(p + 8 * k)) * kMultiplier;
    }
    std::uint64_t h = lanes[0] ^ (lanes[1] >> 17 | lanes[1] << 47) ^ (lanes[2] >> 31 | lanes[2] << 33) ^
                      (lanes[3] >> 43 | lanes[3] << 21);
    for (; left >= 8; p += 8, left -= 8)
        h = (h ^ word(p)) * kMultiplier;
    if (left > 0) {
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, left);
        h = (h ^ tail) * kMultiplier;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    const auto hash = static_cast<std::uint32_t>(h);
    return hash != 0 ? hash : 1;
}

std::size_t LinkSet::find(std::string_view link, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uint8_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint8_t seen = m_tags[i];
        if (seen == 0)
            return i;
        if (seen != tag)
            continue;
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && at(slot.number) == link)
            return i;
    }
}

std::uint32_t LinkSet::numberOf(std::string_view link) const
{
    const std::size_t i = find(link, hashOf(link));
    return m_tags[i] != 0 ? m_slots[i].number : kNone;
}

bool LinkSet::contains(std::string_view link) const
{
    return numberOf(link) != kNone;
}

bool LinkSet::mark(std::string_view link)
{
    const std::uint32_t number = numberOf(link);
    if (number == kNone)
        return false;
    markAt(number);
    return true;
}

bool LinkSet::marked(std::string_view link) const
{
    const std::uint32_t number = numberOf(link);
    return number != kNone && markedAt(number);
}

bool LinkSet::insert(std::string_view link)
{
    const std::size_t before = m_links.size();
    add(link);
    return m_links.size() != before;
}

std::uint32_t LinkSet::add(std::string_view link)
{
    if (m_links.size() + 1 > m_slots.size() / 4 * 3)
        grow();
    const std::uint32_t hash = hashOf(link);
    const std::size_t i = find(link, hash);
    if (m_tags[i] != 0)
        return m_slots[i].number;
    const auto number = static_cast<std::uint32_t>(m_links.size());
    m_links.push_back(Link{keep(link), static_cast<std::uint32_t>(link.size()), false});
    m_slots[i] = Slot{hash, number};
    m_tags[i] = tagOf(hash);
    return number;
}

const char* LinkSet::keep(std::string_view link)
{
    // Blocks of 64 KiB, each touched once as it fills; a link longer than that has a block of its own.
    constexpr std::size_t kBlock = 64 * 1024;
    if (m_blocks.empty() || m_blockSize - m_blockUsed < link.size()) {
        m_blockSize = std::max(kBlock, link.size());
        m_blocks.emplace_back(new char[m_blockSize]);
        m_blockUsed = 0;
    }
    char* at = m_blocks.back().get() + m_blockUsed;
    if (!link.empty())
        std::memcpy(at, link.data(), link.size());
    m_blockUsed += link.size();
    return at;
}

void LinkSet::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    std::vector<std::uint8_t> oldTags(m_slots.size());
    oldTags.swap(m_tags);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (oldTags[k] == 0)
            continue;
        // The links are distinct, so each takes the first empty slot from its own.
        const Slot& slot = old[k];
        std::size_t i = slot.hash & mask;
        while (m_tags[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        m_tags[i] = oldTags[k];
    }
}

} // namespace dictionary
