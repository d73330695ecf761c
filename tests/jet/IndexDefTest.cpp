// Index definitions: what a created file declares, read back by our reader and by mdbtools, and the
// bytes Access expects where the two readers do not look.

#include "FileImage.h"
#include "JetTestSupport.h"
#include "jet/Bytes.h"
#include "jet/Format.h"

#include <gtest/gtest.h>

using namespace jet;
using namespace jettest;

namespace {

class IndexDef : public ::testing::TestWithParam<Version> {
protected:
    TempDir m_dir;
    const Format& format() const { return GetParam() == Version::Jet3 ? jet3Format() : jet4Format(); }
};

TEST_P(IndexDef, ACreatedIndexIsNamedAfterItsColumnAndReadBack)
{
    std::string path = m_dir.file("indexed.mdb");
    TableSpec spec{"astro", {{"Key", ColumnType::Text, 255}, {"Link", ColumnType::Text, 255}}, {}};
    spec.columns[0].indexed = true;
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());

    auto db = Database::open(path, "");
    ASSERT_TRUE(db.ok()) << db.error().message;
    auto indexes = (*db)->table("astro").value()->indexes();
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].name, "Key");
    ASSERT_EQ(indexes[0].columns.size(), 1u);
    EXPECT_EQ(indexes[0].columns[0].column, "Key");
    EXPECT_TRUE(indexes[0].columns[0].ascending);
    EXPECT_FALSE(indexes[0].primaryKey || indexes[0].unique || indexes[0].required || indexes[0].ignoreNulls);

    std::string schema = run("mdb-schema --indexes " + quote(path) + " postgres 2>/dev/null");
    EXPECT_NE(schema.find("CREATE INDEX \"astro_key_idx\" ON \"astro\" (\"key\")"), std::string::npos)
        << schema;
}

// Where neither reader looks: the flags byte of the physical index (Jet 4 writers always set 0x80)
// and the index's usage map, which lists its root page; the Jet 3 column entry's sort order and code
// page.
TEST_P(IndexDef, TheDefinitionBytesAreWhereAccessKeepsThem)
{
    std::string path = m_dir.file("bytes.mdb");
    TableSpec spec{"astro", {{"Key", ColumnType::Text, 255}}, {}};
    spec.columns[0].indexed = true;
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    FileImage image = FileImage::load(path);
    const Format& f = format();

    // The user table's definition is the last table definition page.
    std::uint32_t tdef = 0;
    for (std::uint32_t p = 0; p < image.pages(); ++p)
        if (image.page(p)[0] == 0x02)
            tdef = p;
    const std::uint8_t* s = image.page(tdef);
    std::size_t column = f.tdefHeaderSize + f.realIndexEntrySize;
    EXPECT_EQ(get16(s + column + f.colSortOrder), 1033);
    if (f.colCodePage != 0) {
        EXPECT_EQ(get16(s + column + f.colCodePage), 1252);
    }

    std::size_t def = column + f.columnEntrySize + f.nameLengthSize + (GetParam() == Version::Jet3 ? 3 : 6);
    EXPECT_EQ(s[def + f.realIndexFlagsAt], GetParam() == Version::Jet3 ? 0x00 : 0x80);
    std::size_t after = def + f.realIndexColumnsOffset + 30;
    RowPointer map = RowPointer::decode(get32(s + after));
    std::uint32_t root = get32(s + after + 4);
    EXPECT_EQ(image.page(root)[0], 0x04) << "the root is an empty leaf";
    const std::uint8_t* row = image.rowStart(map.page, map.row);
    ASSERT_EQ(row[0], 0) << "an inline map";
    std::uint32_t start = get32(row + 1);
    ASSERT_LE(start, root);
    EXPECT_TRUE(row[5 + (root - start) / 8] & (1 << ((root - start) % 8))) << "the map lists the root";
}

INSTANTIATE_TEST_SUITE_P(Versions, IndexDef, ::testing::Values(Version::Jet3, Version::Jet4),
                         [](const auto& info) { return versionName(info.param); });

} // namespace
