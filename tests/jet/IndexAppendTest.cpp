// Appending to indexed tables: the index names every row with its key afterwards (our check walks
// it against the table), mdbtools reads every row, and every refusal leaves the file as it was.

#include "FileImage.h"
#include "JetTestSupport.h"
#include "jet/Format.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace jet;
using namespace jettest;

namespace {

class IndexAppend : public ::testing::TestWithParam<Version> {
protected:
    TempDir m_dir;

    std::string create(const std::string& name, bool unique = false, std::vector<Row> rows = {})
    {
        std::string path = m_dir.file(name);
        TableSpec spec{"astro",
                       {{"Key", ColumnType::Text, 255},
                        {"Link", ColumnType::Text, 255},
                        {"Names", ColumnType::Text, 255}},
                       std::move(rows)};
        spec.columns[0].indexed = true;
        spec.columns[0].unique = unique;
        auto made = createDatabase(path, GetParam(), "", {spec});
        EXPECT_TRUE(made.ok()) << made.error().message;
        return path;
    }

    // Appends the rows and commits; the error of the first refusal (append or commit), or empty.
    static std::string append(const std::string& path, const std::vector<Row>& rows)
    {
        auto db = Database::open(path, "", OpenMode::ReadWrite);
        if (!db)
            return db.error().message;
        Table* table = (*db)->table("astro").value();
        for (const Row& row : rows)
            if (auto done = table->append(row); !done)
                return done.error().message;
        auto committed = (*db)->commit();
        return committed ? std::string() : committed.error().message;
    }

    static std::vector<std::string> problems(const std::string& path)
    {
        auto db = Database::open(path, "");
        EXPECT_TRUE(db.ok());
        auto check = (*db)->table("astro").value()->checkIndexes();
        EXPECT_TRUE(check.notes.empty()) << check.notes[0];
        return check.problems;
    }
};

Row row(const std::string& key, int i)
{
    return {key, "https://example.org/" + std::to_string(i), std::string("astro")};
}

// Keys in several orders and shapes, in two appends (the second merges into a tree of several levels).
TEST_P(IndexAppend, SplitsAndNewLevelsKeepEveryRowInOrder)
{
    struct Case {
        const char* name;
        std::function<std::string(int)> key;
        int rows;
    };
    std::mt19937 random(12);
    std::vector<int> shuffled(6000);
    for (int i = 0; i < 6000; ++i)
        shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const Case cases[] = {
        {"ascending", [](int i) { return "Key " + std::to_string(100000 + i); }, 6000},
        {"descending", [](int i) { return "Key " + std::to_string(900000 - i); }, 6000},
        {"random", [&](int i) { return "Term " + std::to_string(shuffled[i % 6000]) + " \xC3\xA9toile"; },
         6000},
        {"long", [](int i) { return std::to_string(i * 7 % 4000) + std::string(200, 'y'); }, 4000},
        {"equal", [](int i) { return i % 3 == 0 ? std::string("Aries") : std::string("Taurus"); }, 6000},
        // Equal keys of nearly the longest text: their pages share a prefix of 255 bytes, all that
        // Jet 3's one length byte counts.
        {"long equal", [](int i) { return std::string(250, 'y') + (i % 2 ? "a" : "b"); }, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = create(std::string(c.name) + ".mdb", false, {row(c.key(0), 0)});
        std::vector<Row> first, second;
        for (int i = 1; i < c.rows; ++i)
            (i < c.rows / 2 ? first : second).push_back(row(c.key(i), i));
        ASSERT_EQ(append(path, first), "");
        EXPECT_EQ(problems(path), std::vector<std::string>{});
        ASSERT_EQ(append(path, second), "");
        EXPECT_EQ(problems(path), std::vector<std::string>{});
        EXPECT_EQ(mdbCount(path, "astro"), c.rows) << "mdbtools reads every row";
        EXPECT_EQ(readAll(path, "", "astro").size(), std::size_t(c.rows));
    }
}

// How leaves split decides how a file grows over many merges: keys in order fill each leaf whole,
// and a leaf split among keys in no order leaves room for the next ones in its range.
TEST_P(IndexAppend, SplitLeavesRoomWhereLaterKeysFall)
{
    const std::uintmax_t pageSize = GetParam() == Version::Jet4 ? 4096 : 2048;
    auto pages = [&](const std::string& path) { return std::filesystem::file_size(path) / pageSize; };

    // In order: 1,000 rows, then 20 appends of 250 later keys, against all 6,000 at once.
    auto ascending = [](int i) { return row("Key " + std::to_string(100000 + i), i); };
    std::vector<Row> all;
    for (int i = 0; i < 6000; ++i)
        all.push_back(ascending(i));
    const std::string whole = create("whole.mdb", false, all);
    const std::string batched = create("batched.mdb", false, std::vector<Row>(all.begin(), all.begin() + 1000));
    for (int from = 1000; from < 6000; from += 250)
        ASSERT_EQ(append(batched, std::vector<Row>(all.begin() + from, all.begin() + from + 250)), "");
    EXPECT_LE(pages(batched), pages(whole) + 2) << "appends in key order leave no leaf half empty";

    // In no order: after the first merge has split the leaves, four more merges of as many keys
    // into the same range take fewer pages than it did.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> term(0, 999999);
    auto scattered = [&](int count, int at) {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(row("Term " + std::to_string(term(random)), at + i));
        return rows;
    };
    const std::string path = create("scattered.mdb", false, scattered(20000, 0));
    const auto before = pages(path);
    ASSERT_EQ(append(path, scattered(300, 20000)), "");
    const auto first = pages(path) - before;
    for (int k = 1; k < 5; ++k)
        ASSERT_EQ(append(path, scattered(300, 20000 + 300 * k)), "");
    EXPECT_LT(pages(path) - before - first, first) << "later merges found room in the split leaves";
    EXPECT_EQ(problems(path), std::vector<std::string>{});
}

TEST_P(IndexAppend, AUniqueIndexRefusesAKeyItHoldsLeavingTheFileUnchanged)
{
    std::string path = create("unique.mdb", true, {row("Aries", 1), row("Taurus", 2)});
    auto original = readBytes(path);
    struct Case {
        const char* name;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"a key the file holds, in another case and with trailing blanks",
         {row("Gemini", 3), row("aRIES  ", 4)}},
        {"a key twice in the append", {row("Leo", 5), row("Virgo", 6), row("leo", 7)}},
    };
    for (const Case& c : cases) {
        std::string refused = append(path, c.rows);
        EXPECT_NE(refused.find("unique"), std::string::npos) << c.name << ": " << refused;
        EXPECT_NE(refused.find("row " + std::to_string(c.rows.size())), std::string::npos) << refused;
        EXPECT_EQ(readBytes(path), original) << c.name;
    }
    EXPECT_EQ(
        append(path, {row("Gemini", 3), std::vector<std::optional<std::string>>{std::nullopt, "x", "astro"},
                      std::vector<std::optional<std::string>>{std::nullopt, "y", "astro"}}),
        "")
        << "nulls are no key a unique index counts twice";
    EXPECT_EQ(problems(path), std::vector<std::string>{});
}

// Over many leaves, a repeated key is found wherever it falls: inside a leaf or at either end of one.
TEST_P(IndexAppend, AUniqueIndexOfManyLeavesFindsEveryRepeatedKey)
{
    std::vector<Row> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(row("Key " + std::to_string(10000 + i) + std::string(40, 'k'), i));
    std::string path = create("many.mdb", true, rows);
    ASSERT_EQ(problems(path), std::vector<std::string>{});
    auto original = readBytes(path);
    for (int i = 0; i < 3000; i += 7) {
        std::string again = "KEY " + std::to_string(10000 + i) + std::string(40, 'K') + "  ";
        std::string refused = append(path, {row("Fresh " + std::to_string(i), -1), row(again, -2)});
        ASSERT_NE(refused.find("row 2 repeats a key"), std::string::npos) << i << ": " << refused;
    }
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(append(path, {row("Key 09999", 1), row("Key 20000", 2), row("Key 10500x", 3)}), "");
    EXPECT_EQ(problems(path), std::vector<std::string>{});
}

TEST_P(IndexAppend, RequiredAndIgnoreNullsAreKept)
{
    std::string path = create("flags.mdb");
    // The flags byte of the one index, where the definition keeps it (see IndexDefTest).
    const Format& f = GetParam() == Version::Jet3 ? jet3Format() : jet4Format();
    FileImage image = FileImage::load(path);
    std::uint32_t tdef = 0;
    for (std::uint32_t p = 0; p < image.pages(); ++p)
        if (image.page(p)[0] == 0x02)
            tdef = p;
    std::size_t names = 0;
    for (const char* n : {"Key", "Link", "Names"})
        names += f.nameLengthSize + std::string(n).size() * (GetParam() == Version::Jet3 ? 1 : 2);
    std::size_t def = f.tdefHeaderSize + f.realIndexEntrySize + 3 * f.columnEntrySize + names;
    std::uint8_t& flags = image.page(tdef)[def + f.realIndexFlagsAt];
    ASSERT_EQ(flags & 0x7F, 0);

    flags |= 0x08; // required
    image.save(path);
    auto original = readBytes(path);
    std::string refused = append(path, {row("Aries", 1), {std::nullopt, "x", "astro"}});
    EXPECT_NE(refused.find("row 2"), std::string::npos) << refused;
    EXPECT_NE(refused.find("requires"), std::string::npos) << refused;
    EXPECT_EQ(readBytes(path), original);

    flags = std::uint8_t((flags & ~0x08) | 0x02); // ignore nulls
    image.save(path);
    EXPECT_EQ(append(path, {row("Aries", 1), {std::nullopt, "x", "astro"}, row("Leo", 3)}), "");
    EXPECT_EQ(problems(path), std::vector<std::string>{}) << "the null row has no entry";
}

TEST_P(IndexAppend, ACharacterOutsideTheSortOrderIsRefusedByRowColumnAndCharacter)
{
    if (GetParam() == Version::Jet3)
        GTEST_SKIP() << "Jet 3 text cannot hold it in the first place";
    std::string path = create("lion.mdb", false, {row("Aries", 1)});
    auto original = readBytes(path);
    std::string refused = append(path, {row("Leo", 2), row("Leo \xF0\x9F\xA6\x81", 3), row("Virgo", 4)});
    EXPECT_NE(refused.find("row 2"), std::string::npos) << refused;
    EXPECT_NE(refused.find("U+1F981"), std::string::npos) << refused;
    EXPECT_NE(refused.find("column Key"), std::string::npos) << refused;
    EXPECT_EQ(readBytes(path), original);
}

INSTANTIATE_TEST_SUITE_P(Versions, IndexAppend, ::testing::Values(Version::Jet3, Version::Jet4),
                         [](const auto& info) { return versionName(info.param); });

} // namespace

namespace {

// Trees Access built (half-full pages, several levels, primary and foreign keys, ignore-nulls and
// multi-column indexes) hold before and after rows are appended to them.
TEST(IndexAppendAccessFiles, AccessMadeIndexesHoldAndTakeAppendedRows)
{
    struct Case {
        const char* file;
        const char* table;
        std::vector<Row> rows;
        const char* refusal; // nullptr when the rows are taken
    };
    std::vector<Row> agents;
    for (int i = 0; i < 600; ++i)
        agents.push_back({std::to_string(1000 + (i * 37) % 600), "agent", "new"});
    const Case cases[] = {
        {"compIndexTestV1997.mdb", "Table1", agents, nullptr},
        {"indexTestV1997.mdb", "Table3", {{"20", "bar20"}, {"30", "bar30"}}, nullptr},
        {"indexTestV2000.mdb", "Table2", {{"5", "foo5"}, {"4", "foo4"}}, nullptr},
        {"testIndexPropertiesV2003.mdb",
         "TableIgnoreNulls2",
         {{"row20", std::nullopt, std::nullopt}, {"row21", "stuff", "7"}, {"row22", std::nullopt, "3"}},
         nullptr},
        {"testIndexPropertiesV2003.mdb", "TableIgnoreNulls1", {{"row9", "more"}, {"ROW0", "again"}}, "row 2"},
        {"indexTestV2000.mdb", "Table1", {{"9", "0", "10", "baz9", "0"}}, "foreign key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        TempDir dir;
        std::string path = accessFile(dir, c.file);
        auto holds = [&] {
            auto db = Database::open(path, "");
            ASSERT_TRUE(db.ok());
            for (const std::string& name : (*db)->tableNames()) {
                auto check = (*db)->table(name).value()->checkIndexes();
                EXPECT_EQ(check.problems, std::vector<std::string>{}) << name;
                EXPECT_EQ(check.notes, std::vector<std::string>{}) << name;
            }
        };
        holds();
        long before = mdbCount(path, c.table);
        auto original = readBytes(path);
        std::string error;
        {
            auto db = Database::open(path, "", OpenMode::ReadWrite);
            ASSERT_TRUE(db.ok());
            Table* table = (*db)->table(c.table).value();
            for (const Row& r : c.rows) {
                auto done = table->append(r);
                if (!done) {
                    error = done.error().message;
                    break;
                }
            }
            if (error.empty()) {
                auto committed = (*db)->commit();
                if (!committed)
                    error = committed.error().message;
            }
        }
        if (c.refusal) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_EQ(readBytes(path), original);
            continue;
        }
        EXPECT_EQ(error, "");
        holds();
        EXPECT_EQ(mdbCount(path, c.table), before + long(c.rows.size())) << "mdbtools reads every row";
    }
}

} // namespace
