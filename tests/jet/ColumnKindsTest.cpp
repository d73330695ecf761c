// Every kind of column Access makes, read from files Access wrote (tests/jet/access-files) and from
// files the engine makes itself: fixed-length text, calculated, complex and extended date/time
// columns, and columns of types no reader knows, which read as errors, never as null.

#include "FileImage.h"
#include "JetTestSupport.h"
#include "jet/Values.h"

#include <gtest/gtest.h>

using namespace jet;
using namespace jettest;

namespace {

const jet::Column* columnNamed(jet::Table& table, const std::string& name)
{
    const auto index = table.columnIndex(name);
    return index ? &table.columns()[*index] : nullptr;
}

// The values of some columns of a table, row by row, as their text forms.
std::vector<Row> columnsOf(jet::Table& table, const std::vector<std::string>& names)
{
    std::vector<std::size_t> indexes;
    for (const std::string& name : names) {
        const auto index = table.columnIndex(name);
        EXPECT_TRUE(index.has_value()) << name;
        indexes.push_back(index.value_or(0));
    }
    std::vector<Row> rows;
    const auto cursor = table.rows();
    while (cursor->next()) {
        Row row;
        for (std::size_t i : indexes) {
            const auto v = cursor->value(i);
            EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error().message);
            row.push_back(v.ok() && !v->isNull() ? std::optional<std::string>(v->text()) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    EXPECT_FALSE(cursor->error()) << cursor->error()->message;
    return rows;
}

std::unique_ptr<Database> openAccessFile(const TempDir& dir, const std::string& name)
{
    auto db = Database::open(accessFile(dir, name), "");
    EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error().message);
    return db.ok() ? std::move(*db) : nullptr;
}

// What each column of the Access-made files is, in Jet 4 and in Access 2007 and later files.
TEST(ColumnKinds, AccessMadeColumnsAreKnownForWhatTheyAre)
{
    struct Case {
        const char* file;
        const char* table;
        const char* column;
        ColumnKind kind;
        const char* typeName;
        bool readable;
    } cases[] = {
        {"fixedTextTestV2000.mdb", "users", "c_flag_", ColumnKind::FixedText, "fixed-length text", true},
        {"fixedTextTestV2000.mdb", "users", "c_user_login", ColumnKind::Plain, "text", true},
        {"fixedTextTestV2010.accdb", "users", "c_flag_", ColumnKind::FixedText, "fixed-length text", true},
        {"calcFieldTestV2010.accdb", "Table1", "LastFirst", ColumnKind::Calculated, "calculated text", true},
        {"calcFieldTestV2010.accdb", "Table1", "AllNames", ColumnKind::Calculated, "calculated memo", true},
        {"calcFieldTestV2010.accdb", "Table1", "LastFirstLen", ColumnKind::Calculated,
         "calculated long integer", true},
        {"calcFieldTestV2010.accdb", "Table1", "MonthlySalary", ColumnKind::Calculated, "calculated currency",
         true},
        {"calcFieldTestV2010.accdb", "Table1", "IsRich", ColumnKind::Calculated, "calculated yes/no", true},
        {"calcFieldTestV2010.accdb", "Table1", "WeeklySalary", ColumnKind::Calculated, "calculated decimal",
         true},
        {"calcFieldTestV2010.accdb", "Table1", "FloatTest", ColumnKind::Calculated, "calculated single",
         true},
        {"calcFieldTestV2010.accdb", "Table1", "Popularity", ColumnKind::Plain, "decimal", true},
        {"complexDataTestV2007.accdb", "Table1", "multi-value-data", ColumnKind::MultiValue,
         "multi-value text", true},
        {"complexDataTestV2010.accdb", "Table1", "multi-value-data", ColumnKind::MultiValue,
         "multi-value text", true},
        {"complexDataTestV2010.accdb", "Table1", "attach-data", ColumnKind::Attachments, "attachments", true},
        {"complexDataTestV2010.accdb", "Table1", "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880",
         ColumnKind::VersionHistory, "version history of append-memo-data", true},
        {"complexDataTestV2010.accdb", "Table1", "append-memo-data", ColumnKind::Plain, "memo", true},
        {"extDateTestV2019.accdb", "Table1", "DateExt", ColumnKind::Plain, "extended date/time", true},
        {"extDateTestV2019.accdb", "Table1", "DateNormalCalc", ColumnKind::Calculated, "calculated date/time",
         true},
        {"unsupportedFieldsTestV2007.accdb", "Test", "UnknownVar", ColumnKind::Plain, "type 0x46", false},
        {"unsupportedFieldsTestV2007.accdb", "Test", "UnknownFix", ColumnKind::Plain, "type 0x47", false},
        {"unsupportedFieldsTestV2007.accdb", "Test", "UnknownComplex", ColumnKind::MultiValue,
         "multi-value type 0x48", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table + "." + c.column);
        auto db = openAccessFile(dir, c.file);
        ASSERT_TRUE(db);
        auto table = db->table(c.table);
        ASSERT_TRUE(table.ok()) << table.error().message;
        const jet::Column* column = columnNamed(**table, c.column);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->kind, c.kind);
        EXPECT_EQ(column->typeName, c.typeName);
        EXPECT_EQ(column->unreadable.empty(), c.readable) << column->unreadable;
    }
}

TEST(ColumnKinds, FixedLengthTextReadsAsAccessShowsIt)
{
    TempDir dir;
    for (const char* file : {"fixedTextTestV2000.mdb", "fixedTextTestV2010.accdb"}) {
        SCOPED_TRACE(file);
        auto db = openAccessFile(dir, file);
        ASSERT_TRUE(db);
        auto table = db->table("users");
        ASSERT_TRUE(table.ok());
        EXPECT_EQ(columnsOf(**table, {"c_user_login", "c_flag_", "d_stamp_"}),
                  (std::vector<Row>{{"CORE USER", "N", "2009-11-05 23:41:28"},
                                    {"admin", "N", "2009-10-22 03:57:13"}}));
    }
}

TEST(ColumnKinds, CalculatedColumnsReadAsTheirResults)
{
    TempDir dir;
    auto db = openAccessFile(dir, "calcFieldTestV2010.accdb");
    ASSERT_TRUE(db);
    auto table = db->table("Table1");
    ASSERT_TRUE(table.ok());
    const std::vector<std::string> columns = {"LastFirst", "LastFirstLen", "MonthlySalary", "IsRich",
                                              "AllNames",  "WeeklySalary", "BoolTest",      "DecimalTest",
                                              "FloatTest", "BigNumTest"};
    EXPECT_EQ(
        columnsOf(**table, columns),
        (std::vector<Row>{
            {"Wayne, Bruce", "12", "83333.3333", "true", "Wayne, Bruce=Wayne, Bruce", "19230.7692307692",
             "true", "50.325000", "2583.2092", "56505085819.424791296572280180"},
            {"Simpson, Bart", "13", "-0.0833", "false", "Simpson, Bart=Simpson, Bart", "-0.0192307692307692",
             "true", "-36.222200", "0.0035889593", "-0.0784734499180612994241100748"},
            {"Doe, John", "9", "0.0000", "false", "Doe, John=Doe, John", "0", "true", "0.012300", "0",
             "0.00000000"},
            {"User, Test", "10", "8.3333", "false", "User, Test=User, Test", "1.92307692307692", "true",
             "102030405060.654321", "1.27413e-10", "0.0000002787019289824216980830"},
        }));
}

TEST(ColumnKinds, ComplexColumnsReadAsTheirValuesJoined)
{
    TempDir dir;
    for (const char* file : {"complexDataTestV2007.accdb", "complexDataTestV2010.accdb"}) {
        SCOPED_TRACE(file);
        auto db = openAccessFile(dir, file);
        ASSERT_TRUE(db);
        auto table = db->table("Table1");
        ASSERT_TRUE(table.ok());
        // Multi-values and attachments in the hidden table's order; the history newest first.
        EXPECT_EQ(
            columnsOf(**table, {"id", "multi-value-data", "attach-data",
                                "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880", "append-memo-data"}),
            (std::vector<Row>{
                {"row1", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                {"row2", "value1; value4", "test_data.txt; test_data2.txt", "row2-memo", "row2-memo"},
                {"row3", "value1; value2; value3; value4", std::nullopt,
                 "row3-memo-again; row3-memo-revised; row3-memo", "row3-memo-again"},
                {"row4", std::nullopt, "test_data2.txt", "row4-memo", "row4-memo"},
            }));
    }
}

// The file holds beside each extended date the text Access shows for it (M/D/YYYY h:mm:ss.fffffff AM).
std::optional<std::string> fromAccessText(const std::string& shown)
{
    unsigned month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char fraction[8] = "0000000", half[3] = "AM";
    const int n = std::sscanf(shown.c_str(), "%u/%u/%u %u:%u:%u.%7[0-9] %2s", &month, &day, &year, &hour,
                              &minute, &second, fraction, half);
    if (n != 3 && n != 8)
        return std::nullopt;
    if (n == 8)
        hour = hour % 12 + (std::string(half) == "PM" ? 12 : 0);
    char iso[64];
    std::snprintf(iso, sizeof iso, "%04u-%02u-%02u %02u:%02u:%02u.%s", year, month, day, hour, minute, second,
                  fraction);
    return std::string(iso);
}

TEST(ColumnKinds, ExtendedDatesReadExactlyAsAccessShowsThem)
{
    TempDir dir;
    auto db = openAccessFile(dir, "extDateTestV2019.accdb");
    ASSERT_TRUE(db);
    auto table = db->table("Table1");
    ASSERT_TRUE(table.ok());
    const std::vector<Row> rows = columnsOf(**table, {"DateExt", "DateExtStr"});
    ASSERT_EQ(rows.size(), 9u);
    for (const Row& row : rows) {
        if (!row[1]) {
            EXPECT_EQ(row[0], std::nullopt);
            continue;
        }
        EXPECT_EQ(row[0], fromAccessText(*row[1])) << *row[1];
    }
    EXPECT_EQ(rows[5][0], "2021-06-14 22:45:12.3456789");
    EXPECT_EQ(rows[7][0], "0100-06-14 12:45:00.1234567");
}

TEST(ColumnKinds, ExtendedDatesCoverTheYearsOneToNineThousandNineHundredNinetyNine)
{
    auto stored = [](const std::string& days, const std::string& seconds, const std::string& fraction,
                     const std::string& tail = std::string(":7\0", 3)) {
        return std::string(19 - days.size(), '0') + days + ":" + std::string(12 - seconds.size(), '0') +
               seconds + fraction + tail;
    };
    struct Case {
        std::string bytes;
        std::optional<std::string> text;
    } cases[] = {
        {stored("0", "0", "0000000"), "0001-01-01 00:00:00.0000000"},
        {stored("3652058", "86399", "9999999"), "9999-12-31 23:59:59.9999999"},
        {stored("693593", "45912", "3456789"), "1899-12-30 12:45:12.3456789"},
        {stored("3652059", "0", "0000000"), std::nullopt}, // 10000-01-01
        {stored("0", "86400", "0000000"), std::nullopt},   // a day has fewer seconds
        {stored("0", "0", "00000x0"), std::nullopt},       // not a digit
        {stored("0", "0", "0000000", std::string(":6\0", 3)), std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size(), values::kExtendedDateTimeSize);
        EXPECT_EQ(values::formatExtendedDateTime(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                 c.bytes.size()),
                  c.text);
    }
}

TEST(ColumnKinds, UnreadableColumnsReadAsErrorsNamingTheirType)
{
    TempDir dir;
    auto db = openAccessFile(dir, "unsupportedFieldsTestV2007.accdb");
    ASSERT_TRUE(db);
    auto table = db->table("Test");
    ASSERT_TRUE(table.ok());
    const auto cursor = (*table)->rows();
    int rows = 0;
    while (cursor->next()) {
        ++rows;
        EXPECT_TRUE(cursor->value(0).ok());
        for (std::size_t i = 1; i < 4; ++i) {
            auto v = cursor->value(i);
            ASSERT_FALSE(v.ok()) << "column " << i << " read as " << v->text();
            EXPECT_NE(v.error().message.find((*table)->columns()[i].name), std::string::npos)
                << v.error().message;
            std::string appended;
            EXPECT_FALSE(cursor->appendText(i, appended).ok());
            EXPECT_EQ(appended, "");
        }
    }
    EXPECT_EQ(rows, 3);
    EXPECT_NE((*table)->columns()[1].unreadable.find("0x46"), std::string::npos);
}

TEST(ColumnKinds, TablesWithCalculatedOrComplexColumnsRefuseAppends)
{
    struct Case {
        const char* file;
        const char* table;
        const char* column; // the first column that stops it
    } cases[] = {
        {"calcFieldTestV2010.accdb", "Table1", "LastFirst"},
        {"complexDataTestV2010.accdb", "Table1", "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880"},
        {"unsupportedFieldsTestV2007.accdb", "Test", "UnknownVar"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto db = openAccessFile(dir, c.file);
        ASSERT_TRUE(db);
        auto table = db->table(c.table);
        ASSERT_TRUE(table.ok());
        const auto refused = (*table)->appendable();
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.error().message.find("column " + std::string(c.column) + " "), std::string::npos)
            << refused.error().message;
    }
    auto fixed = openAccessFile(dir, "fixedTextTestV2000.mdb");
    ASSERT_TRUE(fixed);
    auto users = fixed->table("users");
    ASSERT_TRUE(users.ok());
    EXPECT_TRUE((*users)->appendable().ok());
}

// A Jet 4 file whose text column is marked calculated, as Access 2010 marks one: the append is
// refused naming the column and the file keeps every byte.
TEST(ColumnKinds, AppendRefusedForACalculatedColumnLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("calculated.mdb");
    ASSERT_TRUE(
        createDatabase(path, Version::Jet4, "",
                       {{"astro", {{"Key", ColumnType::Text, 50}, {"Shown", ColumnType::Text, 50}}, {}}})
            .ok());
    FileImage image = FileImage::load(path);
    std::uint8_t* def = image.page(kFirstTablePage);
    // The second column entry's extra flags (Jet 4: 63-byte header, 25-byte entries, flags at 16).
    def[63 + 25 + 16] = 0xC0;
    image.save(path);
    const std::vector<std::uint8_t> before = readBytes(path);
    auto db = Database::open(path, "", OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok()) << db.error().message;
    auto table = (*db)->table("astro");
    ASSERT_TRUE(table.ok());
    EXPECT_EQ((*table)->columns()[1].kind, ColumnKind::Calculated);
    const auto appended = (*table)->append({std::string("Aries"), std::string("Aries")});
    ASSERT_FALSE(appended.ok());
    EXPECT_NE(appended.error().message.find("column Shown is calculated"), std::string::npos)
        << appended.error().message;
    EXPECT_TRUE((*db)->commit().ok());
    db->reset();
    EXPECT_EQ(readBytes(path), before);
}

// Fixed-length text the engine makes: read back as written, padded with spaces as Access pads it,
// and read the same by mdbtools.
class FixedText : public ::testing::TestWithParam<Version> {};

TEST_P(FixedText, AppendedTextFillsTheColumnAndReadsBack)
{
    TempDir dir;
    const std::string path = dir.file("fixed.mdb");
    TableSpec spec{"codes", {{"Id", ColumnType::LongInteger, 0, true}, {"Code", ColumnType::Text, 4}}, {}};
    spec.columns[1].fixedLength = true;
    spec.rows = {{std::nullopt, std::string("N")},
                 {std::nullopt, std::string("ABCD")},
                 {std::nullopt, std::string("")},
                 {std::nullopt, std::nullopt}};
    ASSERT_TRUE(createDatabase(path, GetParam(), "", {spec}).ok());
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        auto table = (*db)->table("codes");
        ASSERT_TRUE(table.ok());
        EXPECT_EQ((*table)->columns()[1].kind, ColumnKind::FixedText);
        EXPECT_TRUE((*table)->append({std::nullopt, std::string("xy")}).ok());
        const auto tooLong = (*table)->append({std::nullopt, std::string("ABCDE")});
        ASSERT_FALSE(tooLong.ok());
        EXPECT_NE(tooLong.error().message.find("column Code"), std::string::npos) << tooLong.error().message;
        ASSERT_TRUE((*db)->commit().ok());
    }
    const std::vector<Row> expected = {
        {"1", "N   "}, {"2", "ABCD"}, {"3", "    "}, {"4", std::nullopt}, {"5", "xy  "}};
    EXPECT_EQ(readAll(path, "", "codes"), expected);
    EXPECT_EQ(mdbExport(path, "codes"), expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, FixedText, ::testing::Values(Version::Jet3, Version::Jet4),
                         [](const auto& info) { return versionName(info.param); });

} // namespace
