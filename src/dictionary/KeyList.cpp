/*
 * Stores keys as bytes laid end to end in one anonymous mapping, with each key's end offset in a
 * second. Appending makes room in both through reserve(), copies the bytes and records the new
 * total as the key's end. Reading takes the previous key's end as the start, so no lengths or
 * terminators are kept. Moves exchange the two blocks, and clear() unmaps them.
 */
#include "dictionary/KeyList.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace dictionary {

namespace {

void unmap(char* block, std::size_t capacity)
{
    if (block)
        ::munmap(block, capacity);
}

std::size_t endAt(const char* ends, std::size_t index)
{
    std::size_t end;
    std::memcpy(&end, ends + index * sizeof end, sizeof end);
    return end;
}

} // namespace

KeyList::KeyList(KeyList&& other) noexcept
{
    swap(other);
}

KeyList& KeyList::operator=(KeyList&& other) noexcept
{
    if (this != &other) {
        // Emptied first, so the swap hands other an empty list rather than this one's old keys.
        clear();
        swap(other);
    }
    return *this;
}

KeyList::~KeyList()
{
    clear();
}

void KeyList::swap(KeyList& other) noexcept
{
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_byteCount, other.m_byteCount);
    std::swap(m_byteCapacity, other.m_byteCapacity);
    std::swap(m_ends, other.m_ends);
    std::swap(m_count, other.m_count);
    std::swap(m_endsCapacity, other.m_endsCapacity);
}

void KeyList::clear()
{
    unmap(m_bytes, m_byteCapacity);
    unmap(m_ends, m_endsCapacity);
    m_bytes = m_ends = nullptr;
    m_byteCount = m_byteCapacity = m_count = m_endsCapacity = 0;
}

void KeyList::reserve(char*& block, std::size_t& capacity, std::size_t used, std::size_t bytes)
{
    if (capacity - used >= bytes)
        return;
    // Doubling; pages of the mapping that are never written take no memory.
    std::size_t wanted = capacity ? capacity : std::size_t(64) << 10;
    // From an empty block, a need of 200,000 bytes doubles 65,536 to 131,072 and then 262,144.
    while (wanted - used < bytes)
        wanted *= 2;
    void* grown = block ? ::mremap(block, capacity, wanted, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Thrown before block and capacity change, so the old mapping stays owned and readable.
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    block = static_cast<char*>(grown);
    capacity = wanted;
}

void KeyList::append(std::string_view key)
{
    reserve(m_bytes, m_byteCapacity, m_byteCount, key.size());
    // Room in both blocks is secured before any count changes, so a bad_alloc leaves the keys as
    // they were.
    reserve(m_ends, m_endsCapacity, m_count * sizeof(std::size_t), sizeof(std::size_t));
    if (!key.empty())
        std::memcpy(m_bytes + m_byteCount, key.data(), key.size());
    m_byteCount += key.size();
    std::memcpy(m_ends + m_count * sizeof m_byteCount, &m_byteCount, sizeof m_byteCount);
    ++m_count;
}

void KeyList::append(KeyList&& other)
{
    if (empty()) {
        swap(other);
        other.clear();
        return;
    }
    reserve(m_bytes, m_byteCapacity, m_byteCount, other.m_byteCount);
    reserve(m_ends, m_endsCapacity, m_count * sizeof(std::size_t), other.m_count * sizeof(std::size_t));
    if (other.m_byteCount)
        std::memcpy(m_bytes + m_byteCount, other.m_bytes, other.m_byteCount);
    for (std::size_t i = 0; i < other.m_count; ++i) {
        // Ends are offsets into one block, so other's shift by the bytes already here: after "sun"
        // and "mars" (ends 3, 7), an appended "io" with end 2 gets 9.
        const std::size_t end = m_byteCount + endAt(other.m_ends, i);
        std::memcpy(m_ends + (m_count + i) * sizeof end, &end, sizeof end);
    }
    m_byteCount += other.m_byteCount;
    m_count += other.m_count;
    other.clear();
}

std::string_view KeyList::utf8(std::size_t index) const
{
    // The index must be below size(). The view points into the block, so it holds only until the
    // next append, which may move the block, or clear().
    const std::size_t begin = index == 0 ? 0 : endAt(m_ends, index - 1);
    return std::string_view(m_bytes + begin, endAt(m_ends, index) - begin);
}

QString KeyList::text(std::size_t index) const
{
    const std::string_view key = utf8(index);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace dictionary
