#include "dictionary/KeyList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using dictionary::KeyList;

namespace {

std::vector<std::string> keysOf(const KeyList& list)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(list.utf8(i));
    return keys;
}

} // namespace

// Keys keep their order, their bytes and their duplicates, empty ones included, while the blocks
// grow (and move) many times over, and when one list is appended to another.
TEST(KeyList, KeepsEveryKeyThroughGrowthAppendAndMove)
{
    std::vector<std::string> expected;
    KeyList list;
    for (int i = 0; i < 200000; ++i) {
        expected.push_back(i % 7 == 0 ? std::string() : "Key " + std::to_string(i % 1000) + " Σ☉");
        list.append(expected.back());
    }
    KeyList more;
    more.append("İstanbul");
    more.append("");
    more.append("İstanbul");
    list.append(std::move(more));
    expected.insert(expected.end(), {"İstanbul", "", "İstanbul"});
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(keysOf(list), expected);
    EXPECT_EQ(list.text(list.size() - 1), QStringLiteral("İstanbul"));

    KeyList moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(moved.size(), expected.size());
    KeyList into;
    into.append(std::move(moved)); // an empty list takes the storage as it is
    EXPECT_EQ(keysOf(into), expected);
    into.clear();
    EXPECT_TRUE(into.empty());
    into.append("again");
    EXPECT_EQ(keysOf(into), std::vector<std::string>{"again"});
}
