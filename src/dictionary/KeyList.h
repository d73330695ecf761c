#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace dictionary {

// Keys in the order appended, duplicates kept: their UTF-8 bytes side by side in one block, and
// where each one ends in another. A million keys are two blocks, not a million small strings. The
// blocks are mappings of their own, grown in place and given back whole when the list is cleared,
// so a list of a million keys that is emptied and filled again does not leave its old storage
// behind in the heap.
class KeyList {
public:
    KeyList() = default;
    KeyList(KeyList&& other) noexcept;
    KeyList& operator=(KeyList&& other) noexcept;
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;
    ~KeyList();

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    void clear();

    void append(std::string_view key);
    // Appends every key of other, leaving it empty; an empty list takes other's storage as it is.
    void append(KeyList&& other);

    std::string_view utf8(std::size_t index) const;
    QString text(std::size_t index) const;

private:
    // Room for at least bytes more in a block, which may move.
    static void reserve(char*& block, std::size_t& capacity, std::size_t used, std::size_t bytes);
    void swap(KeyList& other) noexcept;

    char* m_bytes = nullptr;
    std::size_t m_byteCount = 0;
    std::size_t m_byteCapacity = 0;
    char* m_ends = nullptr; // std::size_t values, one per key
    std::size_t m_count = 0;
    std::size_t m_endsCapacity = 0; // in bytes
};

} // namespace dictionary
