/*
 * Checks that TrimBlanks strips spaces at both ends but keeps inner spaces, tabs and newlines.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimBlanksRemovesOnlyBlanks)
{
    EXPECT_EQ(common::TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(common::TrimBlanks("   "), "");
    EXPECT_EQ(common::TrimBlanks("\ta\n"), "\ta\n");
}

} // namespace
