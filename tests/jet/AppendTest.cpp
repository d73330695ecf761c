// Appending rows: what we append, mdbtools and our reader both read back, in order; what cannot be
// stored is refused without touching the file.

#include "FileImage.h"
#include "JetTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace jet;
using namespace jettest;

namespace {

const char* kPassword = "Kq7vTm2xLp9dWz4bNs";

TableSpec dictionary()
{
    return {"astro",
            {{"Id", ColumnType::LongInteger, 0, true},
             {"Key", ColumnType::Text, 255},
             {"Link", ColumnType::Text, 255},
             {"Names", ColumnType::Text, 255},
             {"Notes", ColumnType::Memo},
             {"Seen", ColumnType::DateTime},
             {"Count", ColumnType::Integer}},
            {}};
}

Row dictionaryRow(int i)
{
    std::string notes = i % 97 == 0   ? std::string(12000 + i, 'n')
                        : i % 13 == 0 ? std::string(900, 'o')
                                      : "note";
    return {std::nullopt,
            "Key " + std::to_string(i) + std::string(200, 'k'),
            "https://example.org/" + std::to_string(i) + std::string(200, 'l'),
            std::string(i % 5 == 0 ? "" : "astro") + std::string(200, 'a'),
            i % 7 == 0 ? std::nullopt : std::optional<std::string>(notes),
            i % 3 == 0 ? std::nullopt
                       : std::optional<std::string>("2001-09-0" + std::to_string(1 + i % 9) + " 10:20:30"),
            std::to_string(i % 30000)};
}

class Append : public ::testing::TestWithParam<Version> {
protected:
    TempDir m_dir;
};

TEST_P(Append, ManyRowsNewPagesLongMemosAndAGrowingUsageMap)
{
    std::string path = m_dir.file("dict.mdb");
    TableSpec spec = dictionary();
    for (int i = 0; i < 5; ++i)
        spec.rows.push_back(dictionaryRow(i));
    ASSERT_TRUE(createDatabase(path, GetParam(), kPassword, {spec}).ok());
    FileImage before = FileImage::load(path);
    ASSERT_EQ(before.rowStart(1, 3)[0], 0) << "the table starts with an inline usage map";

    const int added = 3000;
    {
        auto db = Database::open(path, kPassword, OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok()) << db.error().message;
        auto table = (*db)->table("astro");
        ASSERT_TRUE(table.ok());
        for (int i = 5; i < 5 + added; ++i) {
            auto done = (*table)->append(dictionaryRow(i));
            ASSERT_TRUE(done.ok()) << done.error().message;
        }
        EXPECT_EQ((*table)->rowCount(), 5u + added);
        auto committed = (*db)->commit();
        ASSERT_TRUE(committed.ok()) << committed.error().message;
    }
    FileImage after = FileImage::load(path);
    EXPECT_GT(after.pages(), before.pages() + 500u);
    EXPECT_EQ(after.rowStart(1, 3)[0], 1)
        << "the usage map outgrew its inline range and became a reference map";

    std::vector<Row> expected;
    for (int i = 0; i < 5 + added; ++i) {
        Row r = dictionaryRow(i);
        r[0] = std::to_string(i + 1);
        expected.push_back(r);
    }
    auto db = Database::open(path, kPassword);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ((*db)->table("astro").value()->rowCount(), 5u + added);
    std::vector<Row> ours = readAll(**db, "astro");
    EXPECT_EQ(ours, expected) << "the rows read back in the order they were added";

    EXPECT_EQ(mdbCount(path, "astro"), 5 + added);
    std::vector<Row> theirs = mdbExport(path, "astro");
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        Row mine = ours[i];
        for (auto& cell : mine)
            if (cell && cell->empty())
                cell = std::nullopt; // mdbtools shows empty values as null
        ASSERT_EQ(theirs[i], mine) << "row " << i;
    }
}

// Rows of very different sizes leave room on earlier pages that a later, shorter row would fit;
// every new row still goes after every row before it, at creation as when appending.
TEST_P(Append, RowsStayInTheOrderTheyWereAdded)
{
    TableSpec spec{
        "astro",
        {{"Key", ColumnType::Text, 255}, {"Link", ColumnType::Text, 255}, {"Notes", ColumnType::Memo}},
        {}};
    auto row = [](int i) -> Row {
        std::size_t pad = std::size_t(i * 7919 % 231);
        std::optional<std::string> notes;
        if (i % 11 == 0)
            notes = std::string(3000 + i % 977, 'm'); // a long memo, out of line
        else if (i % 3 != 0)
            notes = "note " + std::to_string(i);
        return {"Key " + std::to_string(i) + std::string(pad, 'k'),
                "https://example.org/" + std::to_string(i) + std::string(std::size_t(i * 104729 % 231), 'l'),
                notes};
    };
    const int created = 3000, appended = 2000;
    for (int i = 0; i < created; ++i)
        spec.rows.push_back(row(i));
    std::string path = m_dir.file("order.mdb");
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok()) << db.error().message;
        auto table = (*db)->table("astro");
        for (int i = created; i < created + appended; ++i)
            ASSERT_TRUE((*table)->append(row(i)).ok());
        ASSERT_TRUE((*db)->commit().ok());
    }
    std::vector<Row> expected;
    for (int i = 0; i < created + appended; ++i)
        expected.push_back(row(i));
    EXPECT_EQ(readAll(path, "", "astro"), expected);
    std::vector<Row> theirs = mdbExport(path, "astro");
    ASSERT_EQ(theirs.size(), expected.size());
    for (std::size_t i = 0; i < theirs.size(); ++i)
        ASSERT_EQ(theirs[i][0], expected[i][0]) << "mdb-export, row " << i;
}

TEST_P(Append, FreeSpaceOnAPageIsReused)
{
    std::string path = m_dir.file("reuse.mdb");
    TableSpec spec{"astro", {{"Key", ColumnType::Text, 50}}, {{std::string("first")}}};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    std::uint32_t pagesBefore = FileImage::load(path).pages();
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db)->table("astro").value()->append({std::string("second")}).ok());
        ASSERT_TRUE((*db)->commit().ok());
    }
    FileImage after = FileImage::load(path);
    EXPECT_EQ(after.pages(), pagesBefore);
    std::uint32_t page = after.dataPageOf(kFirstTablePage);
    EXPECT_EQ(FileImage::get16(after.page(page) + after.rowCountOffset()), 2);
    EXPECT_EQ(readAll(path, "", "astro"),
              (std::vector<Row>{{std::string("first")}, {std::string("second")}}));
}

TEST_P(Append, EveryTypeATextCanFill)
{
    std::string path = m_dir.file("types.mdb");
    TableSpec spec{"t",
                   {{"Flag", ColumnType::Boolean},
                    {"Small", ColumnType::Byte},
                    {"Short", ColumnType::Integer},
                    {"Long", ColumnType::LongInteger},
                    {"Money", ColumnType::Currency},
                    {"Single", ColumnType::Single},
                    {"Double", ColumnType::Double},
                    {"When", ColumnType::DateTime},
                    {"Guid", ColumnType::Guid},
                    {"Word", ColumnType::Text, 10},
                    {"Notes", ColumnType::Memo}},
                   {}};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    std::vector<Row> rows = {
        {"true", "1", "-2", "70000", "-12.5", "0.25", "1e-10", "1999-12-31 23:59:59",
         "{01234567-89AB-CDEF-0123-456789ABCDEF}", "ten chars!", "memo"},
        {"false", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, "", ""},
    };
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("t");
        for (const Row& r : rows)
            ASSERT_TRUE((*table)->append(r).ok());
        ASSERT_TRUE((*db)->commit().ok());
    }
    rows[0][4] = "-12.5000";
    EXPECT_EQ(readAll(path, "", "t"), rows);
    EXPECT_EQ(mdbCount(path, "t"), 2);
}

// Every text the reader gives (the export's) appends back to the same stored value, at the limits
// of each type: the export's output is always input the append takes.
TEST_P(Append, ExportedExtremesAppendBackToTheSameValues)
{
    struct Column {
        ColumnSpec spec;
        std::vector<std::optional<std::string>> values;
    };
    std::vector<Column> columns = {
        {{"Small", ColumnType::Byte}, {"0", "255"}},
        {{"Short", ColumnType::Integer}, {"-32768", "32767"}},
        {{"Long", ColumnType::LongInteger}, {"-2147483648", "2147483647"}},
        {{"Money", ColumnType::Currency}, {"-922337203685477.5808", "922337203685477.5807", "0.0001"}},
        {{"Single", ColumnType::Single},
         {"3.4028235e+38", "-3.4028235e+38", "1.1754944e-38", "1e-45", "-0", "0.1"}},
        {{"Double", ColumnType::Double},
         {"1.7976931348623157e+308", "-1.7976931348623157e+308", "2.2250738585072014e-308", "5e-324", "0.1"}},
        {{"When", ColumnType::DateTime},
         {"0100-01-01 00:00:00", "9999-12-31 23:59:59", "1899-12-30 00:00:00", "1899-12-29 06:00:00",
          "1600-02-29 12:30:45"}},
        {{"Guid", ColumnType::Guid},
         {"{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"}},
        {{"Word", ColumnType::Text, 255}, {"", std::string(255, 'w')}},
        {{"Notes", ColumnType::Memo}, {"", std::string(70000, 'n')}},
        {{"Flag", ColumnType::Boolean}, {"true", "false"}},
    };
    if (GetParam() != Version::Jet3) {
        ColumnSpec decimal{"Amount", ColumnType::Numeric};
        decimal.precision = 28;
        decimal.scale = 4;
        columns.push_back(
            {decimal, {"999999999999999999999999.9999", "-999999999999999999999999.9999", "0.0000"}});
    }
    TableSpec spec{"t", {}, {}};
    std::size_t rows = 0;
    for (const Column& c : columns) {
        spec.columns.push_back(c.spec);
        rows = std::max(rows, c.values.size() + 1); // and a row of nulls
    }
    for (std::size_t r = 0; r < rows; ++r) {
        Row row;
        for (const Column& c : columns)
            row.push_back(r < c.values.size()                  ? c.values[r]
                          : c.spec.type == ColumnType::Boolean ? std::optional<std::string>("false")
                                                               : std::nullopt);
        spec.rows.push_back(row);
    }
    std::string first = m_dir.file("first.mdb");
    auto created = createDatabase(first, GetParam(), "", {spec});
    ASSERT_TRUE(created.ok()) << created.error().message;
    std::vector<Row> exported = readAll(first, "", "t");
    ASSERT_EQ(exported, spec.rows) << "the reader gives each value as it was written";

    std::string second = m_dir.file("second.mdb");
    spec.rows.clear();
    ASSERT_TRUE(createDatabase(second, GetParam(), "", {spec}).ok());
    {
        auto db = Database::open(second, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("t");
        for (const Row& r : exported) {
            auto done = (*table)->append(r);
            ASSERT_TRUE(done.ok()) << done.error().message;
        }
        ASSERT_TRUE((*db)->commit().ok());
    }
    EXPECT_EQ(readAll(second, "", "t"), exported);
}

TEST_P(Append, ValuesThatDoNotFitAreRefusedAndNothingIsWritten)
{
    std::string path = m_dir.file("refuse.mdb");
    TableSpec spec{
        "t",
        {{"Word", ColumnType::Text, 5}, {"Small", ColumnType::Byte}, {"When", ColumnType::DateTime}},
        {}};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    auto original = readBytes(path);
    struct Case {
        Row row;
        const char* mentions;
    } cases[] = {
        {{"sixsix", "1", std::nullopt}, "Word"},
        {{"ok", "256", std::nullopt}, "Small"},
        {{"ok", "x", std::nullopt}, "Small"},
        {{"ok", "1", "2001-02-30 00:00:00"}, "When"},
        {{"ok", "1"}, "3 values"},
    };
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("t");
        for (const Case& c : cases) {
            auto done = (*table)->append(c.row);
            ASSERT_FALSE(done.ok()) << c.mentions;
            EXPECT_NE(done.error().message.find(c.mentions), std::string::npos) << done.error().message;
        }
        EXPECT_EQ((*table)->rowCount(), 0u);
        ASSERT_TRUE((*db)->commit().ok());
    }
    EXPECT_EQ(readBytes(path), original);
}

TEST_P(Append, UncommittedAndReadOnlyWritesLeaveTheFileAlone)
{
    std::string path = m_dir.file("alone.mdb");
    TableSpec spec{"t", {{"Key", ColumnType::Text, 20}}, {{std::string("kept")}}};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    auto original = readBytes(path);
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("t");
        ASSERT_TRUE((*table)->append({std::string("dropped")}).ok());
        EXPECT_EQ(readAll(**db, "t").size(), 2u) << "the connection sees its own rows";
    }
    EXPECT_EQ(readBytes(path), original);
    auto db = Database::open(path, "");
    ASSERT_TRUE(db.ok());
    EXPECT_FALSE((*db)->table("t").value()->append({std::string("x")}).ok());
    EXPECT_TRUE((*db)->commit().ok()) << "nothing to write";
    EXPECT_EQ(readBytes(path), original);
}

TEST_P(Append, AFileWithEncodedPagesStaysEncoded)
{
    std::string path = m_dir.file("encoded.mdb");
    CreateOptions options;
    options.databaseKey = 0x0BADF00D;
    ASSERT_TRUE(
        createDatabase(path, GetParam(), "", {{"t", {{"Key", ColumnType::Text, 50}}, {}}}, options).ok());
    std::vector<Row> rows;
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("t");
        for (int i = 0; i < 500; ++i) {
            rows.push_back({"plain key " + std::to_string(i)});
            ASSERT_TRUE((*table)->append(rows.back()).ok());
        }
        ASSERT_TRUE((*db)->commit().ok());
    }
    auto bytes = readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("plain key"), std::string::npos);
    EXPECT_EQ(readAll(path, "", "t"), rows);
    EXPECT_EQ(mdbExport(path, "t"), rows);
}

INSTANTIATE_TEST_SUITE_P(Versions, Append, ::testing::Values(Version::Jet3, Version::Jet4),
                         [](const auto& info) { return versionName(info.param); });

} // namespace
