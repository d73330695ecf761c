#include "dictionary/LinkSet.h"

#include <algorithm>
#include <cstring>
#include <functional>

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
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(link));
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
        if (slot.hash == hash && std::string_view(slot.bytes, slot.length & ~kMarked) == link)
            return i;
    }
}

bool LinkSet::contains(std::string_view link) const
{
    return m_tags[find(link, hashOf(link))] != 0;
}

bool LinkSet::mark(std::string_view link)
{
    const std::size_t i = find(link, hashOf(link));
    if (m_tags[i] == 0)
        return false;
    m_slots[i].length |= kMarked;
    return true;
}

bool LinkSet::marked(std::string_view link) const
{
    const std::size_t i = find(link, hashOf(link));
    return m_tags[i] != 0 && (m_slots[i].length & kMarked) != 0;
}

bool LinkSet::insert(std::string_view link)
{
    if (m_count + 1 > m_slots.size() / 4 * 3)
        grow();
    const std::uint32_t hash = hashOf(link);
    const std::size_t i = find(link, hash);
    if (m_tags[i] != 0)
        return false;
    m_slots[i] = Slot{hash, static_cast<std::uint32_t>(link.size()), keep(link)};
    m_tags[i] = tagOf(hash);
    ++m_count;
    return true;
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
