#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dictionary {

// Keys in the order appended, duplicates kept: their UTF-8 bytes side by side in one block, and
// where each one ends. A million keys are two blocks, not a million small strings.
class KeyList {
public:
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    void clear();

    void append(std::string_view key);
    // Appends every key of other; an empty list takes other's storage as it is.
    void append(KeyList&& other);

    std::string_view utf8(std::size_t index) const;
    QString text(std::size_t index) const;

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

} // namespace dictionary
