#include "dictionary/KeyList.h"

namespace dictionary {

void KeyList::clear()
{
    // Storage given back: a cleared list of a million keys should not hold on to their memory.
    std::string().swap(m_bytes);
    std::vector<std::size_t>().swap(m_ends);
}

void KeyList::append(std::string_view key)
{
    m_bytes.append(key);
    m_ends.push_back(m_bytes.size());
}

void KeyList::append(KeyList&& other)
{
    if (empty()) {
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
        other.clear();
        return;
    }
    const std::size_t base = m_bytes.size();
    m_bytes.append(other.m_bytes);
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    for (const std::size_t end : other.m_ends)
        m_ends.push_back(base + end);
    other.clear();
}

std::string_view KeyList::utf8(std::size_t index) const
{
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
}

QString KeyList::text(std::size_t index) const
{
    const std::string_view key = utf8(index);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace dictionary
