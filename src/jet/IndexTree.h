#pragma once

// One physical index's tree: reading every entry in key order, and keeping it up to date as rows are
// appended. New entries wait until finish(), which merges them with the stored ones in one pass and
// writes the tree again level by level (leaves linked in order, each node naming every child but its
// last by that child's last entry and the last as its tail), over the index's own pages, taking new
// pages from the file and recording them in the index's usage map.

#include "jet/IndexKey.h"
#include "jet/IndexPage.h"
#include "jet/TableDef.h"
#include "jet/UsageMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

struct TreeEntry {
    std::string key;
    std::uint32_t dataPage = 0;
    std::uint8_t row = 0;
};

bool entryLess(const TreeEntry& a, const TreeEntry& b);

// The stored tree of an index: its entries in order, its pages, and what is wrong with it.
struct TreeScan {
    std::vector<TreeEntry> entries;
    std::vector<std::uint32_t> pages; // every page reached, the root first
    std::string problem;              // the first fault found, or empty
};
// Walks the tree from its root; a fault stops the walk and is named in problem.
TreeScan scanTree(const FileContext& ctx, std::uint32_t root);

// Checks one physical index against its table: the tree's order, links and node entries, that its
// usage map holds its pages, that it names every row that it should (and no other) with the key the
// row's values give, and that a unique index holds no key twice. Returns the first problem, or empty;
// *note says what could not be checked.
std::string checkIndex(const FileContext& ctx, const TableDef& def, unsigned number, const std::string& table,
                       std::string* note);

class IndexTree {
public:
    // The names of the logical indexes over physical index `number`, for messages.
    static std::string indexName(const TableDef& def, unsigned number);

    static Result<IndexTree> open(const FileContext& ctx, const TableDef& def, unsigned number,
                                  const std::string& table);

    // Takes the key of an appended row, or refuses it: a null in a required index, or a character
    // outside the sort order's tables. appended counts the rows appended to the table from 1.
    Result<void> admit(const std::vector<KeyField>& fields, std::uint64_t appended);
    // Records where the row last admitted was stored.
    void place(RowPointer where);
    // Merges the admitted entries into the tree; refuses a key that a unique index already holds.
    // Writes the unique-key count into the definition.
    Result<void> finish(TableDef& def);

private:
    Error error(const std::string& what) const;

    const FileContext* m_ctx = nullptr;
    unsigned m_number = 0;
    std::string m_table;
    std::string m_name;
    std::vector<std::string> m_columnNames;
    PhysicalIndex m_index;
    KeyEncoder m_encoder;
    std::string m_nullKey;
    bool m_canBeNull = true;
    // An admitted row's entry, its key in m_keys: one buffer for all the keys rather than a string
    // each, as a merge admits many.
    struct Pending {
        std::size_t keyAt = 0;
        std::uint32_t keySize = 0;
        std::uint32_t dataPage = 0;
        std::uint8_t row = 0;
        std::uint64_t appended = 0; // the row's number among those appended, from 1
    };
    std::string m_keys;
    std::vector<Pending> m_pending;
    bool m_admitted = false;
};

} // namespace jet
