/*
 * Checks the set of links that a merge can use to tell known rows from new ones: inserting,
 * looking up, growing and marking. An insert answers true only for a link not yet held, and a mark
 * belongs to a link already in the set. The tests use many links so that growth has to carry both
 * links and marks along.
 */
#include "dictionary/LinkSet.h"

#include <gtest/gtest.h>
#include <string>

using dictionary::LinkSet;

namespace {

TEST(LinkSet, KeepsEachLinkOnceComparingAllItsBytes)
{
    LinkSet links;
    EXPECT_FALSE(links.contains(""));
    EXPECT_TRUE(links.insert("u:sun"));
    EXPECT_FALSE(links.insert("u:sun"));
    EXPECT_TRUE(links.insert("")) << "the empty link is a link like any other";
    // The length is given because a plain C string would end at the zero byte and leave just "u:".
    // The six bytes are u, colon, zero, s, u and n.
    EXPECT_TRUE(links.insert(std::string("u:\0sun", 6)));
    for (const char* other : {"u:Sun", "u:sun ", "u:su", "U:SUN"})
        EXPECT_FALSE(links.contains(other)) << other;
    EXPECT_TRUE(links.contains("u:sun"));
    EXPECT_TRUE(links.contains(""));
    EXPECT_TRUE(links.contains(std::string("u:\0sun", 6)));
    EXPECT_FALSE(links.contains(std::string("u:\0moon", 7)));
    // The three are "u:sun", the empty link and the one with the zero byte; the refused duplicate
    // does not count.
    EXPECT_EQ(links.size(), 3u);
}

TEST(LinkSet, GrowsFarPastWhatItWasSizedForAndLosesNothing)
{
    // Sized for a handful, filled with many times that: the table grows again and again.
    LinkSet links(4);
    const int count = 20000;
    auto link = [](int i) { return "https://en.example/wiki/term_" + std::to_string(i) + "_(astrology)"; };
    // Only the even numbers go in, 10000 links, so that the next loop can check both present and
    // absent ones.
    for (int i = 0; i < count; i += 2)
        ASSERT_TRUE(links.insert(link(i))) << i;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(links.contains(link(i)), i % 2 == 0) << i;
    // The even links are refused and the odd ones taken, which brings the set to 20000.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(links.insert(link(i)), i % 2 == 1) << i;
    EXPECT_EQ(links.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(links.contains(link(i))) << i;
}

} // namespace

TEST(LinkSet, MarksOnlyTheLinksItHolds)
{
    LinkSet links;
    for (const char* link : {"u:sun", "", "u:moon"})
        links.insert(link);
    EXPECT_FALSE(links.marked("u:sun"));
    EXPECT_TRUE(links.mark("u:sun"));
    EXPECT_FALSE(links.mark("u:mars")) << "a link the set does not hold is not marked";
    EXPECT_FALSE(links.marked("u:mars"));
    EXPECT_TRUE(links.marked("u:sun"));
    EXPECT_FALSE(links.marked("u:moon"));
    EXPECT_FALSE(links.marked(""));
    // Marks survive the table's growth, and a marked link is still the same link.
    for (int i = 0; i < 5000; ++i)
        links.insert("u:" + std::to_string(i));
    EXPECT_TRUE(links.marked("u:sun"));
    EXPECT_TRUE(links.contains("u:sun"));
    EXPECT_FALSE(links.insert("u:sun"));
    // This link came in through the loop above and must not pick up a mark while the table grows.
    EXPECT_FALSE(links.marked("u:1"));
}
