/*
 * Checks how rows of an update file are merged into a local dictionary: which rows count as new,
 * what stops a merge, what is reported and what stays untouched on disk. Most tests make two
 * databases, run a merge through the helpers merged or mergedWhole and compare the outcome, the
 * rows read back and often the raw bytes. The TEST_P tests run once for each file format. Merges
 * open files with the configured password, so it has to be set before the first one.
 */
#include "dictionary/Merge.h"

#include "DictionaryFiles.h"
#include "support/MdbTools.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

using dictionary::DictionaryRecord;
using dictionary::MergeOutcome;
using dictionary::MergeUpdate;
using dictionary::MergeWholeUpdate;
using Kind = dictionary::MergeOutcome::Kind;
using testsupport::TempFolder;

namespace {

std::optional<QString> t(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
const std::optional<QString> null = std::nullopt;

// Leaving out names gives the marker a merge accepts. A null pointer as key gives a null key,
// while "" would give an empty one.
DictionaryRecord row(const char* key, std::optional<QString> link, std::optional<QString> names = t("astro"))
{
    return {key ? t(key) : null, std::move(link), std::move(names)};
}
// Does the same as t; the second name sets links apart from other text in the tables below.
std::optional<QString> L(const char* address)
{
    return t(address);
}

// One merge and its expected result. The number of added rows is not stored but follows from the
// size of addedRows.
struct MergeCase {
    const char* name;
    std::vector<DictionaryRecord> local;
    std::vector<DictionaryRecord> update;
    Kind kind;
    // Rows passed over because their link is already known; the row that stops a merge is not
    // counted.
    qint64 skipped;
    std::vector<DictionaryRecord> addedRows; // what the local table gains, in order
};

// The rules of the merge as a table. A row is new when its link, compared byte for byte, is
// neither in the local table nor among the rows just added; its key plays no part. A wrong marker
// stops the scan: in the Astro case Moon is added, Sun skipped, and Venus is not reached.
const std::vector<MergeCase>& mergeCases()
{
    // An update row with a null link is compared by the link of the row before it, or by the empty
    // text when it is the first. For A null, B empty, C null: A looks for the empty text, finds
    // none and is added with its null; B is added, since a stored null matches nothing; C takes
    // B's empty link and is skipped.
    static const std::vector<MergeCase> cases = {
        {"empty update table", {row("Sun", L("u:sun"))}, {}, Kind::NothingToUpdate, 0, {}},
        {"every link present: nothing added, still a success",
         {row("Sun", L("u:sun")), row("Moon", L("u:moon"))},
         {row("Sun again", L("u:sun")), row("Moon", L("u:moon"))},
         Kind::Merged,
         2,
         {}},
        {"only new links are added",
         {row("Sun", L("u:sun"))},
         {row("Sun", L("u:sun")), row("Mars", L("u:mars"))},
         Kind::Merged,
         1,
         {row("Mars", L("u:mars"))}},
        {"third row marked Astro stops after what the first two add",
         {row("Sun", L("u:sun"))},
         {row("Moon", L("u:moon")), row("Sun", L("u:sun")), row("Mars", L("u:mars"), t("Astro")),
          row("Venus", L("u:venus"))},
         Kind::WrongFile,
         1,
         {row("Moon", L("u:moon"))}},
        {"null marker in the first row", {}, {row("Moon", L("u:moon"), null)}, Kind::WrongFile, 0, {}},
        {"marker with a trailing blank", {}, {row("Moon", L("u:moon"), t("astro "))}, Kind::WrongFile, 0, {}},
        {"same link twice adds one row with the first key",
         {},
         {row("Ascendant", L("u:asc")), row("ASC", L("u:asc"))},
         Kind::Merged,
         1,
         {row("Ascendant", L("u:asc"))}},
        {"a key present under another link is added",
         {row("Node", L("u:node/north"))},
         {row("Node", L("u:node/south"))},
         Kind::Merged,
         0,
         {row("Node", L("u:node/south"))}},
        {"empty local table takes every row",
         {},
         {row("Sun", L("u:sun")), row("Moon", L("u:moon"))},
         Kind::Merged,
         0,
         {row("Sun", L("u:sun")), row("Moon", L("u:moon"))}},
        {"links compare exactly, case included",
         {row("Sun", L("https://e.example/Sun"))},
         {row("Sun", L("https://e.example/sun")), row("Sun", L("https://e.example/Sun "))},
         Kind::Merged,
         0,
         {row("Sun", L("https://e.example/sun")), row("Sun", L("https://e.example/Sun "))}},
        {"a local null link never matches, not even the empty link",
         {row("Lost", null)},
         {row("Empty", L(""))},
         Kind::Merged,
         0,
         {row("Empty", L(""))}},
        {"first update row without a link matches on the empty text: added when absent",
         {row("Sun", L("u:sun"))},
         {row("Nameless", null)},
         Kind::Merged,
         0,
         {row("Nameless", null)}},
        {"first update row without a link matches on the empty text: skipped when present",
         {row("Blank", L(""))},
         {row("Nameless", null)},
         Kind::Merged,
         1,
         {}},
        {"a row without a link takes the previous row's link, just added",
         {},
         {row("Mars", L("u:mars")), row("Nameless", null)},
         Kind::Merged,
         1,
         {row("Mars", L("u:mars"))}},
        {"a row without a link takes the previous row's link, present locally",
         {row("Mars", L("u:mars"))},
         {row("Mars", L("u:mars")), row("Venus", null), row("Venus", null)},
         Kind::Merged,
         3,
         {}},
        {"added rows without a link never match later rows",
         {},
         {row("A", null), row("B", L("")), row("C", null)},
         Kind::Merged,
         1,
         {row("A", null), row("B", L(""))}},
        {"null key and glyphs are copied as they are",
         {},
         {row(nullptr, L("u:null-key")), row("\xE2\x98\x89", L("u:sun"))},
         Kind::Merged,
         0,
         {row(nullptr, L("u:null-key")), row("\xE2\x98\x89", L("u:sun"))}},
    };
    return cases;
}

class Merge : public ::testing::TestWithParam<jet::Version> {
protected:
    // Runs before each test, so a password set by another test does not carry over.
    void SetUp() override { testfiles::usePassword(testfiles::kPassword); }
    // Each test gets its own fixture object and with it its own folder, so both formats can use
    // the same file names.
    TempFolder m_folder;
};

// Gives the test names a readable ending, such as Jet4, in place of a bare index.
std::string versionName(const ::testing::TestParamInfo<jet::Version>& info)
{
    return info.param == jet::Version::Jet3 ? "Jet3" : "Jet4";
}

// Tells whether a key holds a character above U+00FF, such as U+2609, which is beyond what the Jet
// 3 files here can store. Only keys are looked at, because the links and markers in the table are
// plain ASCII.
bool needsUnicode(const std::vector<DictionaryRecord>& rows)
{
    for (const auto& r : rows)
        if (r.Key)
            for (QChar c : *r.Key)
                if (c.unicode() > 0xFF)
                    return true;
    return false;
}

// The outcome of a merge that is to succeed; a failure names its error.
MergeOutcome merged(const std::string& update, const std::string& local, bool dryRun = false)
{
    const jet::Result<MergeOutcome> result =
        MergeUpdate(QString::fromStdString(update), QString::fromStdString(local), dryRun);
    // The text after << is evaluated only when the check fails, so error() is not called on a
    // success.
    EXPECT_TRUE(result) << result.error().message;
    // After a failure the caller gets a default outcome, so the test goes on and can show its
    // other differences.
    return result ? result.value() : MergeOutcome{};
}

// The same, all or nothing.
MergeOutcome mergedWhole(const std::string& update, const std::string& local)
{
    const jet::Result<MergeOutcome> result =
        MergeWholeUpdate(QString::fromStdString(update), QString::fromStdString(local));
    EXPECT_TRUE(result) << result.error().message;
    return result ? result.value() : MergeOutcome{};
}

} // namespace

// Runs each case three ways on the same contents: as a dry run, as an all-or-nothing merge on a
// copy, and as the ordinary merge. Afterwards it compares the rows as well as the counts.
TEST_P(Merge, EveryCaseGivesTheOutcomeAndRowsOfTheScan)
{
    int n = 0;
    for (const MergeCase& c : mergeCases()) {
        SCOPED_TRACE(c.name);
        // The case is left out because a Jet 3 update file could not be made with such a key.
        if (GetParam() == jet::Version::Jet3 && needsUnicode(c.update))
            continue;
        // The number keeps the files of one case apart from those of the next, as all of them
        // share the fixture's folder.
        const std::string local = m_folder.file("local" + std::to_string(n) + ".dll");
        const std::string update = m_folder.file("update" + std::to_string(n) + ".dll");
        ++n;
        ASSERT_EQ(testfiles::makeDictionary(local, GetParam(), c.local), "");
        ASSERT_EQ(testfiles::makeDictionary(update, GetParam(), c.update), "");
        // Whole files are compared, not only rows, so that any write shows, even one that leaves
        // the rows as they were.
        const std::string localBefore = testsupport::readFile(local);
        const std::string updateBefore = testsupport::readFile(update);

        // A dry run reports the same and writes nothing.
        const MergeOutcome dry = merged(update, local, true);
        EXPECT_EQ(dry.kind, c.kind);
        EXPECT_EQ(dry.added, static_cast<qint64>(c.addedRows.size()));
        EXPECT_EQ(dry.skipped, c.skipped);
        EXPECT_EQ(testsupport::readFile(local), localBefore);

        // The all-or-nothing merge, on a copy: the same rows, or none after a wrong-file stop.
        const std::string whole = m_folder.write("whole" + std::to_string(n) + ".dll", localBefore);
        const MergeOutcome wholeOutcome = mergedWhole(update, whole);
        EXPECT_EQ(wholeOutcome.kind, c.kind);
        // The two merges differ only after a wrong-file stop. In the Astro case the ordinary merge
        // keeps the one row it added before the stop, and this one reports 0.
        EXPECT_EQ(wholeOutcome.added,
                  c.kind == Kind::WrongFile ? 0 : static_cast<qint64>(c.addedRows.size()));

        const MergeOutcome outcome = merged(update, local);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.added, static_cast<qint64>(c.addedRows.size()));
        EXPECT_EQ(outcome.skipped, c.skipped);
        EXPECT_EQ(testsupport::readFile(update), updateBefore) << "the update file is only read";
        if (c.addedRows.empty()) {
            EXPECT_EQ(testsupport::readFile(local), localBefore) << "nothing to add writes nothing";
        }

        // The local rows stay in front in their old order, and the added ones follow in the order
        // of the update.
        std::vector<DictionaryRecord> expected = c.local;
        for (DictionaryRecord r : c.addedRows) {
            r.Names = t("astro");
            expected.push_back(r);
        }
        EXPECT_EQ(testfiles::readDictionary(local), expected);
        // The table is looked at a second way, through the mdb helpers and not the store's own
        // reader, so a mistake the store makes alike in writing and reading would still show.
        const testsupport::MdbTable mdb = testsupport::mdbExport(local, "astro");
        EXPECT_EQ(mdb.error, "");
        std::vector<testsupport::MdbRow> expectedRows;
        // The helper turns each expected row into the form in which the export shows it, so that
        // like is compared with like.
        for (const auto& r : expected)
            expectedRows.push_back(testsupport::asMdbtoolsShows(testfiles::asRow(r)));
        EXPECT_EQ(mdb.rows, expectedRows);
        EXPECT_EQ(testsupport::mdbCount(local, "astro"), static_cast<long>(expected.size()));
        // The all-or-nothing copy must be unchanged to the byte after a stop, although the
        // ordinary merge may have added rows to the local file by then.
        if (c.kind == Kind::WrongFile)
            EXPECT_EQ(testsupport::readFile(whole), localBefore);
        else
            EXPECT_EQ(testfiles::readDictionary(whole), expected);
    }
}

// Four updates that cannot be read as a dictionary: another password, another table name, plain
// text, and a path with no file. Each is a normal outcome with a reason, not an error, and leaves
// the local file alone.
TEST_P(Merge, AnUpdateThatIsNoDictionaryHasNothingToUpdate)
{
    const std::string local = m_folder.file("local.dll");
    ASSERT_EQ(testfiles::makeDictionary(local, GetParam(), {row("Sun", L("u:sun"))}), "");
    const std::string before = testsupport::readFile(local);

    const std::string otherPassword = m_folder.file("other.dll");
    ASSERT_EQ(testfiles::makeDictionary(otherPassword, GetParam(), {row("Moon", L("u:moon"))}, "Another1"),
              "");
    const std::string otherTable = m_folder.file("table.dll");
    ASSERT_EQ(testfiles::makeTable(otherTable, GetParam(), testfiles::kPassword, "terms",
                                   {"Key", "Link", "Names"}, {{"Moon", "u:moon", "astro"}}),
              "");
    const std::string notDatabase = m_folder.write("text.dll", "Key,Link,Names\nMoon,u:moon,astro\n");

    for (const std::string& update : {otherPassword, otherTable, notDatabase, m_folder.file("missing.dll")}) {
        const MergeOutcome outcome = merged(update, local);
        EXPECT_EQ(outcome.kind, Kind::NothingToUpdate) << update;
        EXPECT_EQ(outcome.added, 0);
        EXPECT_FALSE(outcome.reason.isEmpty());
        // The reason is text meant for people, so the password must not turn up in it.
        EXPECT_FALSE(outcome.reason.contains(QString::fromStdString(testfiles::kPassword)));
    }
    EXPECT_EQ(testsupport::readFile(local), before);
}

// The file opens and has the right table, which sets it apart from the updates above. A missing
// Names column is treated like a wrong marker in the first row.
TEST_P(Merge, AnUpdateWithoutAMarkerColumnIsTheWrongFile)
{
    const std::string local = m_folder.file("local.dll");
    ASSERT_EQ(testfiles::makeDictionary(local, GetParam(), {}), "");
    const std::string update = m_folder.file("nomarker.dll");
    ASSERT_EQ(testfiles::makeTable(update, GetParam(), testfiles::kPassword, "astro", {"Key", "Link"},
                                   {{"Moon", "u:moon"}}),
              "");
    const MergeOutcome outcome = merged(update, local);
    EXPECT_EQ(outcome.kind, Kind::WrongFile);
    EXPECT_EQ(outcome.added, 0);
}

// The counterpart to an unreadable update: trouble with the local dictionary is an error of the
// call itself.
TEST_P(Merge, ADictionaryThatCannotBeOpenedIsAnErrorNotASuccess)
{
    const std::string update = m_folder.file("update.dll");
    ASSERT_EQ(testfiles::makeDictionary(update, GetParam(), {row("Moon", L("u:moon"))}), "");
    const std::string absent = m_folder.file("absent.dll");
    const jet::Result<MergeOutcome> outcome =
        MergeUpdate(QString::fromStdString(update), QString::fromStdString(absent));
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().message.find(absent), std::string::npos) << outcome.error().message;
    // A failed merge must not leave a new file behind at the path it was given.
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_P(Merge, TablesPastTheOldSixteenBitLimitMergeWhole)
{
    // More than 32767, the largest value of a signed 16-bit number, so a row count kept in one
    // would overflow. It is even, which makes the halves below exact.
    const int kRows = 33000;
    std::vector<DictionaryRecord> local;
    std::vector<DictionaryRecord> update;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        // The c_str() pointers come from temporary strings that live until the end of the
        // statement; row has copied the text into QStrings by then.
        local.push_back(row(("Local " + n).c_str(), L(("u:local/" + n).c_str())));
        // Every other update row is new; the rest repeat a local link.
        update.push_back(i % 2 ? row(("New " + n).c_str(), L(("u:new/" + n).c_str()))
                               : row(("Old " + n).c_str(), L(("u:local/" + n).c_str())));
    }
    const std::string localPath = m_folder.file("big.dll");
    const std::string updatePath = m_folder.file("bigupdate.dll");
    ASSERT_EQ(testfiles::makeDictionary(localPath, GetParam(), local), "");
    ASSERT_EQ(testfiles::makeDictionary(updatePath, GetParam(), update), "");

    const MergeOutcome outcome = merged(updatePath, localPath);
    EXPECT_EQ(outcome.kind, Kind::Merged);
    // The odd numbers are new, 16500 of 33000, and the even ones repeat a local link. The table
    // grows to 49500 rows.
    EXPECT_EQ(outcome.added, kRows / 2);
    EXPECT_EQ(outcome.skipped, kRows / 2);
    EXPECT_EQ(testsupport::mdbCount(localPath, "astro"), kRows + kRows / 2);
    // From here on the name merged stands for these rows and hides the helper function, so another
    // merge in this test would have to come before this line.
    const auto merged = testfiles::readDictionary(localPath);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), static_cast<std::size_t>(kRows + kRows / 2));
    // The last update row is number 32999, which is odd and therefore new, so it must also be the
    // last row of the table.
    EXPECT_EQ(merged->back(), row(("New " + std::to_string(kRows - 1)).c_str(),
                                  L(("u:new/" + std::to_string(kRows - 1)).c_str())));
}

// A dictionary made in Access often has a unique index on Key: the merge keeps it, and a key it
// holds refuses the whole update, reported as an error, with the dictionary as it was.
TEST_P(Merge, AnIndexedDictionaryKeepsItsIndexAndRefusesARepeatedKeyWhole)
{
    const std::string localPath = m_folder.file("indexed.dll");
    // Spelled out by hand because makeTable creates its columns without an index.
    jet::TableSpec spec{"astro",
                        {{"Key", jet::ColumnType::Text, 255},
                         {"Link", jet::ColumnType::Text, 255},
                         {"Names", jet::ColumnType::Text, 255}},
                        {{std::string("Aries"), std::string("u:aries"), std::string("astro")}}};
    spec.columns[0].indexed = true;
    spec.columns[0].unique = true;
    ASSERT_TRUE(jet::createDatabase(localPath, GetParam(), testfiles::kPassword, {spec}).ok());
    const std::string good = m_folder.file("good.dll");
    const std::string clash = m_folder.file("clash.dll");
    ASSERT_EQ(
        testfiles::makeDictionary(good, GetParam(), {row("Taurus", L("u:taurus")), row("Leo", L("u:leo"))}),
        "");
    // The second key differs from Aries only in case and a trailing blank, which the index treats
    // as the same key. Its link is new, so the merge does try to add it. Moon comes first and
    // would fit, so a merge that kept it would be noticed.
    ASSERT_EQ(
        testfiles::makeDictionary(clash, GetParam(), {row("Moon", L("u:moon")), row("ARIES ", L("u:other"))}),
        "");

    const jet::Result<MergeOutcome> merged =
        MergeUpdate(QString::fromStdString(good), QString::fromStdString(localPath));
    ASSERT_TRUE(merged) << merged.error().message;
    EXPECT_EQ(merged.value().added, 2);
    auto db = jet::Database::open(localPath, testfiles::kPassword);
    ASSERT_TRUE(db.ok());
    // The index has to cover the added rows as well; checkIndexes lists whatever does not agree.
    EXPECT_TRUE((*db)->table("astro").value()->checkIndexes().problems.empty());
    // Gives up the open database before the file is read and merged into again.
    db.value().reset();

    const auto before = testsupport::readFile(localPath);
    const jet::Result<MergeOutcome> refused =
        MergeUpdate(QString::fromStdString(clash), QString::fromStdString(localPath));
    ASSERT_FALSE(refused);
    // The message has to point to the unique index, so that this failure is not mistaken for some
    // other one.
    EXPECT_NE(refused.error().message.find("unique"), std::string::npos) << refused.error().message;
    EXPECT_EQ(testsupport::readFile(localPath), before);

    // Left out for Jet 3, whose text could not hold the glyph, so the update file itself could not
    // be made.
    if (GetParam() == jet::Version::Jet4) {
        // A key the index's sort order has no place for: the whole update fails, whichever row it is.
        const std::string lion = m_folder.file("lion.dll");
        ASSERT_EQ(testfiles::makeDictionary(lion, GetParam(), {row("Leo \xF0\x9F\xA6\x81", L("u:lion"))}),
                  "");
        const jet::Result<MergeOutcome> unplaced =
            MergeUpdate(QString::fromStdString(lion), QString::fromStdString(localPath));
        ASSERT_FALSE(unplaced);
        // The four bytes in the key are the UTF-8 form of U+1F981, and the message must name that
        // character.
        EXPECT_NE(unplaced.error().message.find("U+1F981"), std::string::npos) << unplaced.error().message;
    }
    // Still compared with the state before the first refusal, so neither failed merge may have
    // written anything.
    EXPECT_EQ(testsupport::readFile(localPath), before);
}

// Runs every TEST_P of this fixture once with Jet 3 and once with Jet 4 files.
INSTANTIATE_TEST_SUITE_P(Formats, Merge, ::testing::Values(jet::Version::Jet3, jet::Version::Jet4),
                         versionName);

TEST(MergeWhole, ARowTheDictionaryRefusesKeepsEveryRowOut)
{
    // A Jet 3 dictionary holds Windows-1252 text: the glyph of the second row has no place in it.
    testfiles::usePassword(testfiles::kPassword);
    TempFolder folder;
    // The update is made as Jet 4, which can hold the glyph; only the local dictionary is Jet 3.
    // The refusal thus comes from adding the row and not from reading it.
    const std::string update = folder.file("update.dll");
    ASSERT_EQ(testfiles::makeDictionary(update, jet::Version::Jet4,
                                        {row("Moon", L("u:moon")), row("\xE2\x98\x89", L("u:sun"))}),
              "");
    const std::string local = folder.file("local.dll");
    ASSERT_EQ(testfiles::makeDictionary(local, jet::Version::Jet3, {row("Mars", L("u:mars"))}), "");
    const std::string before = testsupport::readFile(local);
    // Taken before the first merge, so the two kinds of merge are compared from the same starting
    // point.
    const std::string copy = folder.write("copy.dll", before);

    // A refused row is no error of the call: the outcome counts it in failed and explains it in
    // failure. Moon would fit, but is kept out with it.
    const MergeOutcome whole = mergedWhole(update, local);
    EXPECT_EQ(whole.added, 0);
    EXPECT_EQ(whole.failed, 1);
    EXPECT_FALSE(whole.failure.isEmpty());
    EXPECT_EQ(testsupport::readFile(local), before);

    // The update command keeps the rows that fit.
    const MergeOutcome partial = merged(update, copy);
    // Moon goes in, and the glyph's row is counted as failed without stopping the merge.
    EXPECT_EQ(partial.added, 1);
    EXPECT_EQ(partial.failed, 1);
}

TEST(MergeDamage, AnUpdateDamagedPartWayHasNothingToUpdateAndAddsNothing)
{
    testfiles::usePassword(testfiles::kPassword);
    TempFolder folder;
    std::vector<DictionaryRecord> rows;
    // Enough rows to fill many pages, so that good ones come before the damaged last page.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(row(("Key " + std::to_string(i)).c_str(), L(("u:new/" + std::to_string(i)).c_str())));
    const std::string update = folder.file("update.dll");
    const std::string local = folder.file("local.dll");
    ASSERT_EQ(testfiles::makeDictionary(update, jet::Version::Jet4, rows), "");
    ASSERT_EQ(testfiles::makeDictionary(local, jet::Version::Jet4, {row("Sun", L("u:sun"))}), "");

    // The last data page of the update claims more rows than a page can hold: the rows before it
    // read well, then the scan fails.
    std::string bytes = testsupport::readFile(update);
    // The page size of a Jet 4 file; it has to fit the version the update was made with.
    const std::size_t page = 4096;
    std::size_t last = 0;
    // Page 0 is left out, so last stays 0 when no data page is found, which the check below turns
    // into a failure.
    for (std::size_t p = 1; p * page < bytes.size(); ++p)
        if (bytes[p * page] == 0x01)
            last = p;
    ASSERT_GT(last, 0u);
    // The two bytes form a little-endian number, low byte first: 0x7fff, a claim of 32767 rows.
    bytes[last * page + 12] = '\xff';
    bytes[last * page + 13] = '\x7f';
    folder.write("update.dll", bytes);
    {
        // Proves that the damage lies further on: if the file did not open at all, the test would
        // pass without reaching the failing scan. The braces close the record set and the
        // connection before the merge opens the file.
        auto connection = dictionary::OpenConnection(QString::fromStdString(update));
        ASSERT_TRUE(connection);
        auto rs = dictionary::OpenRecordset(**connection, "select * from astro");
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs.value()->Field("Key"), t("Key 0")) << "the first rows still read";
    }

    const std::string before = testsupport::readFile(local);
    const MergeOutcome outcome = merged(update, local);
    // The rows before the damage are readable and new, yet none may be added: the failed scan
    // counts against the whole update.
    EXPECT_EQ(outcome.kind, Kind::NothingToUpdate);
    EXPECT_EQ(outcome.added, 0);
    // The reason names the file that is damaged, so that it can be told from the local one.
    EXPECT_TRUE(outcome.reason.contains("update.dll")) << outcome.reason.toStdString();
    EXPECT_EQ(testsupport::readFile(local), before);
}

// A Key, Link or Names the engine cannot read is an error of the file it is in, never a null: the
// update has nothing to update, a dictionary that cannot be read is not updated, and nothing is added.
TEST(MergeUnreadable, AFieldThatCannotBeReadIsAnErrorNotANull)
{
    // The flag inUpdate picks the file to damage and with it the expected kind of answer. On the
    // dictionary's side only Link is damaged, the column that update rows are compared with.
    struct Case {
        const char* name;
        bool inUpdate;
        int column; // 0 Key, 1 Link, 2 Names
    } cases[] = {
        {"update Key", true, 0},
        {"update Link", true, 1},
        {"update Names", true, 2},
        {"dictionary Link", false, 1},
    };
    testfiles::usePassword(testfiles::kPassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string update = folder.file("update.dll");
        const std::string local = folder.file("local.dll");
        ASSERT_EQ(testfiles::makeDictionary(update, jet::Version::Jet4, {row("Moon", L("u:moon"))}), "");
        ASSERT_EQ(testfiles::makeDictionary(local, jet::Version::Jet4, {row("Sun", L("u:sun"))}), "");
        // Done after both files are complete, since it overwrites one byte in the finished file.
        testfiles::makeColumnUnreadable(c.inUpdate ? update : local, jet::Version::Jet4, c.column);
        const std::string before = testsupport::readFile(local);
        // Both runs can share the same files because neither may write; the bytes are compared
        // once after the two.
        for (bool dryRun : {false, true}) {
            const jet::Result<MergeOutcome> outcome =
                MergeUpdate(QString::fromStdString(update), QString::fromStdString(local), dryRun);
            std::string why;
            // A damaged update is a normal outcome with a reason, a damaged dictionary an error
            // with a message. Both texts go into why for the shared check below.
            if (c.inUpdate) {
                ASSERT_TRUE(outcome.ok()) << outcome.error().message;
                EXPECT_EQ(outcome->kind, Kind::NothingToUpdate);
                EXPECT_EQ(outcome->added, 0);
                why = outcome->reason.toStdString();
            } else {
                ASSERT_FALSE(outcome.ok()) << "a dictionary that cannot be read is an error";
                why = outcome.error().message;
            }
            // 0x46 is the type byte that makeColumnUnreadable wrote, so finding it shows that the
            // merge failed on the damaged column and not on something else.
            EXPECT_NE(why.find("0x46"), std::string::npos) << why;
        }
        EXPECT_EQ(testsupport::readFile(local), before);
    }
}
