#pragma once

// The set of links a merge compares against: the links' bytes in large blocks, each link numbered in
// the order it came, and beside them an open-addressed table of their hashes and numbers with one
// tag byte per slot in an array of its own. A lookup reads tag bytes, which for tens of thousands of
// links stay in the caches; only when a tag agrees does it read the slot and, when the hashes agree
// too, the bytes. Most lookups of a merge find nothing and never leave the tag array. A caller that
// keeps a link's number asks about it again without hashing or probing. Nothing is allocated per
// link, nothing is copied when the set grows, and nothing is freed one by one at the end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dictionary {

class LinkSet {
public:
    // Room for about that many links before the table grows.
    explicit LinkSet(std::size_t expected = 0);

    bool contains(std::string_view link) const;
    // Adds the link; false when it is there already.
    bool insert(std::string_view link);
    // The link's number, adding it when the set does not hold it yet: 0 for the first link added,
    // 1 for the next, and so on.
    std::uint32_t add(std::string_view link);
    // Marks the link, when the set holds it; whether it does. A merge marks the links it finds in
    // the dictionary and the ones it adds, so one set serves both questions.
    bool mark(std::string_view link);
    // Whether the set holds the link and it is marked.
    bool marked(std::string_view link) const;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The number add() gave the link, or kNone when the set does not hold it.
    std::uint32_t numberOf(std::string_view link) const;
    // The same questions of the link numbered so by add().
    void markAt(std::uint32_t number) { m_links[number].marked = true; }
    bool markedAt(std::uint32_t number) const { return m_links[number].marked; }
    std::string_view at(std::uint32_t number) const
    {
        return std::string_view(m_links[number].bytes, m_links[number].length);
    }
    std::size_t size() const { return m_links.size(); }

private:
    // Half the size of a slot that held the link itself, so that twice as many stay in the caches.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;
    };
    // A link is text of a field, far shorter than 4 GiB.
    struct Link {
        const char* bytes = nullptr; // in one of m_blocks
        std::uint32_t length = 0;
        bool marked = false;
    };

    static std::uint32_t hashOf(std::string_view link);
    // A taken slot's tag; 0 marks an empty one.
    static std::uint8_t tagOf(std::uint32_t hash);
    // The slot that holds link, or the empty slot where it would go.
    std::size_t find(std::string_view link, std::uint32_t hash) const;
    void grow();
    // A copy of the link's bytes that stays where it is for the life of the set.
    const char* keep(std::string_view link);

    std::vector<Slot> m_slots;        // a power of two of them, at most three quarters in use
    std::vector<std::uint8_t> m_tags; // one per slot
    std::vector<Link> m_links;        // by number
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0;
    std::size_t m_blockUsed = 0;
};

} // namespace dictionary
