// What the engine creates, it reads back exactly, and so does mdbtools; for Jet 3 and Jet 4 alike.

#include "JetTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace jet;
using namespace jettest;

namespace {

const char* kPassword = "Kq7vTm2xLp9dWz4bNs";

TableSpec everyType(Version v)
{
    TableSpec t;
    t.name = "Every Type";
    t.columns = {{"Id", ColumnType::LongInteger, 0, true},
                 {"Flag", ColumnType::Boolean},
                 {"Small", ColumnType::Byte},
                 {"Short", ColumnType::Integer},
                 {"Long", ColumnType::LongInteger},
                 {"Money", ColumnType::Currency},
                 {"Single", ColumnType::Single},
                 {"Double", ColumnType::Double},
                 {"When", ColumnType::DateTime},
                 {"Bytes", ColumnType::Binary, 16},
                 {"Word", ColumnType::Text, 40},
                 {"Blob", ColumnType::OLE},
                 {"Notes", ColumnType::Memo},
                 {"Guid", ColumnType::Guid}};
    if (v != Version::Jet3)
        t.columns.push_back({"Amount", ColumnType::Numeric, 0, false, 12, 3});
    std::string accented = v == Version::Jet3 ? "Café €uro" : "Mercury ☿ in Virgo ♍";
    std::vector<Row> rows = {
        {"", "true", "255", "-32768", "2147483647", "922337203685477.5807", "0.5", "3.14159",
         "2024-02-29 13:14:15", "0x7F10FF", accented, "0xDEADBEEF", "short memo",
         "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"", "false", "0", "32767", "-2147483648", "-0.5000", "-2.25", "-1e+300", "1899-12-29 06:00:00", "0x",
         "", "0x00", std::string(1500, 'm'), "{00000000-0000-0000-0000-000000000001}"},
        {"", "true", "7", "0", "0", "0.0000", "0", "0", "1753-01-01 00:00:00", std::nullopt, std::nullopt,
         std::nullopt, std::string(30000, 'c') + "end", std::nullopt},
        Row(14, std::nullopt),
    };
    if (v != Version::Jet3) {
        const char* amounts[] = {"123456789.125", "-0.001", "0.000", nullptr};
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].push_back(amounts[i] ? std::optional<std::string>(amounts[i]) : std::nullopt);
    }
    for (Row& r : rows)
        r[0] = std::nullopt; // autonumber
    t.rows = rows;
    return t;
}

// What our reader gives back for a stored row: autonumbers counted from 1, nulls of yes/no as No.
std::vector<Row> expectedRows(const TableSpec& t)
{
    std::vector<Row> out = t.rows;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i][0] = std::to_string(i + 1);
        if (!out[i][1])
            out[i][1] = "false";
    }
    out[1][6] = "-2.25";
    out[1][7] = "-1e+300";
    return out;
}

std::string hexOf(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Our text forms in the way mdb-export prints the same values.
Row asMdbExport(const Row& ours, const std::vector<Column>& columns)
{
    Row out = ours;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i])
            continue;
        std::string& s = *out[i];
        switch (columns[i].type) {
        case ColumnType::Boolean:
            s = s == "true" ? "TRUE" : "FALSE";
            break;
        case ColumnType::Binary:
        case ColumnType::OLE:
            s = s.substr(2);
            break;
        case ColumnType::Guid:
            // mdbtools leaves out the last dash.
            s = hexOf(s.erase(24, 1));
            break;
        default:
            break;
        }
        // mdbtools cannot tell an empty value from a null one.
        if (out[i] && out[i]->empty())
            out[i] = std::nullopt;
    }
    return out;
}

// mdbtools prints dates before March 1900 wrongly; those cells are left out of the comparison.
void dropEarlyDates(Row& theirs, Row& ours, const std::vector<Column>& columns)
{
    for (std::size_t i = 0; i < columns.size() && i < ours.size() && i < theirs.size(); ++i)
        if (columns[i].type == ColumnType::DateTime && ours[i] && *ours[i] < "1900-03")
            theirs[i] = ours[i] = "left out";
}

class RoundTrip : public ::testing::TestWithParam<Version> {
protected:
    TempDir m_dir;
};

TEST_P(RoundTrip, EveryColumnTypeReadsBackHereAndInMdbtools)
{
    std::string path = m_dir.file("every.mdb");
    TableSpec spec = everyType(GetParam());
    ASSERT_TRUE(createDatabase(path, GetParam(), kPassword, {spec}).ok());

    auto db = Database::open(path, kPassword);
    ASSERT_TRUE(db.ok()) << db.error().message;
    EXPECT_EQ((*db)->version(), GetParam());
    EXPECT_EQ((*db)->pageSize(), GetParam() == Version::Jet3 ? 2048u : 4096u);
    EXPECT_TRUE((*db)->hasPassword());
    auto table = (*db)->table("every type");
    ASSERT_TRUE(table.ok());
    EXPECT_EQ((*table)->rowCount(), spec.rows.size());
    ASSERT_EQ((*table)->columns().size(), spec.columns.size());
    EXPECT_TRUE((*table)->columns()[0].autonumber);
    EXPECT_EQ((*table)->columnIndex("NOTES"), std::optional<std::size_t>(12));

    std::vector<Row> expected = expectedRows(spec);
    std::vector<Row> ours = readAll(**db, "Every Type");
    EXPECT_EQ(ours, expected);

    std::vector<Row> theirs = mdbExport(path, "Every Type");
    ASSERT_EQ(theirs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Row mine = asMdbExport(expected[i], (*table)->columns());
        dropEarlyDates(theirs[i], mine, (*table)->columns());
        EXPECT_EQ(theirs[i], mine) << "row " << i;
    }
    EXPECT_EQ(mdbCount(path, "Every Type"), long(expected.size()));
}

TEST_P(RoundTrip, MdbtoolsSeesTheFormatTablesAndSchema)
{
    std::string path = m_dir.file("tables.mdb");
    std::vector<TableSpec> tables = {
        {"astro",
         {{"Key", ColumnType::Text, 255}, {"Link", ColumnType::Text, 255}, {"Names", ColumnType::Text, 255}},
         {}},
        {"Second", {{"Text", ColumnType::Memo}}, {}}};
    ASSERT_TRUE(createDatabase(path, GetParam(), kPassword, tables).ok());
    EXPECT_EQ(run("mdb-ver " + quote(path)), GetParam() == Version::Jet3 ? "JET3\n" : "JET4\n");
    EXPECT_EQ(run("mdb-tables -1 " + quote(path)), "astro\nSecond\n");
    int status = 0;
    std::string schema = run("mdb-schema " + quote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(schema.find("[Names]\t\t\tText (255)"), std::string::npos) << schema;

    auto db = Database::open(path, kPassword);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ((*db)->tableNames(), (std::vector<std::string>{"astro", "Second"}));
    EXPECT_FALSE((*db)->table("MSysObjects").ok()) << "system tables stay hidden";
    EXPECT_TRUE((*db)->table("ASTRO").ok());
    EXPECT_FALSE((*db)->table("astros").ok());
}

TEST_P(RoundTrip, PasswordsCompareExactly)
{
    std::string locked = m_dir.file("locked.mdb");
    std::string open = m_dir.file("open.mdb");
    TableSpec t{"astro", {{"Key", ColumnType::Text, 10}}, {{std::string("a")}}};
    ASSERT_TRUE(createDatabase(locked, GetParam(), kPassword, {t}).ok());
    ASSERT_TRUE(createDatabase(open, GetParam(), "", {t}).ok());

    struct Case {
        std::string file;
        std::string password;
        bool opens;
    } cases[] = {{locked, kPassword, true}, {locked, "kq7vTm2xLp9dWz4bNs", false},
                 {locked, "", false},       {locked, "Kq7vTm2xLp9dWz4bN", false},
                 {open, "", true},          {open, "anything", true}};
    for (const Case& c : cases) {
        auto db = Database::open(c.file, c.password);
        EXPECT_EQ(db.ok(), c.opens) << c.file << " with '" << c.password << "'";
        if (!db.ok()) {
            EXPECT_NE(db.error().message.find(c.file), std::string::npos);
            EXPECT_EQ(db.error().message.find(kPassword), std::string::npos) << "the password is never shown";
        }
    }
    auto plain = Database::open(open, "x");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE((*plain)->hasPassword());
    // The password sits in the scrambled header area, not as plain text in the file.
    auto bytes = readBytes(locked);
    std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("Kq7vTm2x"), std::string::npos);
}

TEST_P(RoundTrip, PagesEncodedWithADatabaseKeyAreRead)
{
    std::string path = m_dir.file("encoded.mdb");
    TableSpec t{"astro", {{"Key", ColumnType::Text, 50}, {"Notes", ColumnType::Memo}}, {}};
    for (int i = 0; i < 300; ++i)
        t.rows.push_back({"key " + std::to_string(i), std::string(i * 20, 'n')});
    CreateOptions options;
    options.databaseKey = 0x1F2E3D4C;
    ASSERT_TRUE(createDatabase(path, GetParam(), kPassword, {t}, options).ok());
    auto bytes = readBytes(path);
    std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("key 12"), std::string::npos) << "pages are stored encoded";

    std::vector<Row> ours = readAll(path, kPassword, "astro");
    ASSERT_EQ(ours.size(), 300u);
    EXPECT_EQ(ours[299][1], std::string(299 * 20, 'n'));
    ours[0][1] = std::nullopt; // mdbtools shows the empty memo as null
    EXPECT_EQ(mdbExport(path, "astro"), ours);
}

// Rows from a source go into the file as they come; past a few MiB the written pages leave memory
// for the working copy and are read back from it (memo pages too, and under a database key). A
// source that fails part-way leaves no file and no working copy.
TEST_P(RoundTrip, StreamedRowsSpillToTheWorkingCopyAndReadBack)
{
    const int count = 30000;
    const auto rowFor = [](int i) -> Row {
        return {"key " + std::to_string(i), std::string(200 + i % 300, char('a' + i % 26))};
    };
    const auto source = [&](int failAt) {
        return [=, i = 0](std::vector<std::optional<std::string>>& row) mutable -> Result<bool> {
            if (i == failAt)
                return Error{"the source broke"};
            if (i == count)
                return false;
            row = rowFor(i++);
            return true;
        };
    };
    CreateOptions options;
    options.databaseKey = 0x1F2E3D4C;
    TableSpec t{"astro", {{"Key", ColumnType::Text, 50}, {"Notes", ColumnType::Memo}}, {}};

    const std::string broken = m_dir.file("broken.mdb");
    t.rowSource = source(28000);
    const Result<void> failed = createDatabase(broken, GetParam(), kPassword, {t}, options);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "the source broke");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 0)
        << "neither the file nor its working copy is left";

    const std::string path = m_dir.file("streamed.mdb");
    t.rowSource = source(-1);
    ASSERT_TRUE(createDatabase(path, GetParam(), kPassword, {t}, options).ok());
    const std::vector<Row> ours = readAll(path, kPassword, "astro");
    ASSERT_EQ(ours.size(), std::size_t(count));
    for (int i = 0; i < count; i += 997)
        EXPECT_EQ(ours[std::size_t(i)], rowFor(i)) << i;
    EXPECT_EQ(ours.back(), rowFor(count - 1));
    EXPECT_EQ(mdbExport(path, "astro"), ours);
}

TEST_P(RoundTrip, ManyColumnsSpreadTheDefinitionOverPages)
{
    std::string path = m_dir.file("wide.mdb");
    TableSpec t{"wide", {}, {}};
    Row row;
    for (int i = 0; i < 120; ++i) {
        t.columns.push_back({"A rather long column name number " + std::to_string(i), ColumnType::Integer});
        row.push_back(std::to_string(i));
    }
    t.rows = {row};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {t}).ok());
    auto db = Database::open(path, "");
    ASSERT_TRUE(db.ok());
    auto table = (*db)->table("wide");
    ASSERT_TRUE(table.ok()) << table.error().message;
    ASSERT_EQ((*table)->columns().size(), 120u);
    EXPECT_EQ((*table)->columns()[119].name, "A rather long column name number 119");
    EXPECT_EQ(readAll(**db, "wide"), std::vector<Row>{row});
    EXPECT_EQ(mdbExport(path, "wide"), std::vector<Row>{row});
}

TEST_P(RoundTrip, CreationRefusesToOverwriteAndBadDefinitions)
{
    std::string path = m_dir.file("exists.mdb");
    writeBytes(path, {1, 2, 3});
    TableSpec t{"astro", {{"Key", ColumnType::Text, 10}}, {}};
    EXPECT_FALSE(createDatabase(path, GetParam(), "", {t}).ok());
    EXPECT_EQ(readBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));

    std::vector<std::vector<TableSpec>> bad = {
        {{"", {{"Key", ColumnType::Text, 10}}, {}}},
        {{"t", {}, {}}},
        {{"t", {{"Key", ColumnType::Text, 256}}, {}}},
        {{"t", {{"Key", ColumnType::Text, 10}, {"KEY", ColumnType::Text, 10}}, {}}},
        {{"t", {{"Key", ColumnType::Text, 10}}, {}}, {"T", {{"Key", ColumnType::Text, 10}}, {}}},
        {{"t", {{"Key", ColumnType::Text, 3}}, {{std::string("four")}}}},
        {{"Bad \xFF name", {{"Key", ColumnType::Text, 3}}, {}}},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        std::string p = m_dir.file("bad" + std::to_string(i) + ".mdb");
        EXPECT_FALSE(createDatabase(p, GetParam(), "", bad[i]).ok()) << "case " << i;
        EXPECT_FALSE(std::ifstream(p).good()) << "no file is left behind, case " << i;
    }
    EXPECT_FALSE(createDatabase(m_dir.file("long.mdb"), GetParam(), std::string(21, 'p'), {t}).ok());
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTrip, ::testing::Values(Version::Jet3, Version::Jet4),
                         [](const auto& info) { return versionName(info.param); });

} // namespace
