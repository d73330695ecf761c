#pragma once

// Index pages: a leaf holds the keys with the row each names; a node holds, for each child page,
// the last key under it and that child's page number. Entries after the first leave out the prefix
// that every entry of the page shares; a bitmap marks where each entry ends.

#include "jet/Format.h"

#include <cstdint>
#include <string>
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
    // Bytes the entries take as written (the shared prefix once).
    std::size_t size() const;
    // The largest size() a page holds.
    static std::size_t capacity(const Format& f);
};

// An entry as the page stores it: key, row pointer (and child page, for nodes), big-endian.
std::string wholeEntry(const IndexEntry& e, bool leaf);

// The length of the prefix two keys share.
std::size_t sharedPrefix(const std::string& a, const std::string& b);

} // namespace jet
