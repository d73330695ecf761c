/*
 * Exercises the dictionary store on small database files in the Jet 3 and Jet 4 formats, checking
 * what it reads, appends, counts, commits and refuses. Tests of the Store fixture run once per
 * format, while those under StoreFiles run once. The usual path makes a file through testfiles,
 * opens a connection, opens a recordset on it and compares the rows with the list the file was
 * made from. The password and the configuration are state outside the fixture, so they must be set
 * before a file is opened. Where a test reads a file again after writing, a scope first closes the
 * connection and recordset.
 */
#include "dictionary/Store.h"

#include "DictionaryFiles.h"
#include "config/Configuration.h"
#include "support/MdbTools.h"
#include "support/TempFolder.h"

#include <QHash>
#include <fstream>
#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

using dictionary::Access;
using dictionary::DictionaryRecord;
using testsupport::TempFolder;

namespace {

// Wraps the text as a present value, so t("") is the empty text and compares unequal to null. The
// row lists rely on that difference.
std::optional<QString> t(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
const std::optional<QString> null = std::nullopt;

// The connection or recordset a test goes on with; a failure to open names its error.
std::unique_ptr<dictionary::Connection> connect(const std::string& path, Access access = Access::ReadOnly)
{
    jet::Result<std::unique_ptr<dictionary::Connection>> opened =
        dictionary::OpenConnection(QString::fromStdString(path), access);
    // EXPECT lets the function go on and return null, so a caller asserts the pointer before using
    // it. The streamed message is evaluated only when the check fails, so error() is not asked of
    // a success.
    EXPECT_TRUE(opened) << opened.error().message;
    return opened ? std::move(opened).value() : nullptr;
}

std::unique_ptr<dictionary::Recordset> select(dictionary::Connection& connection, const char* query)
{
    jet::Result<std::unique_ptr<dictionary::Recordset>> opened = dictionary::OpenRecordset(connection, query);
    EXPECT_TRUE(opened) << query << ": " << opened.error().message;
    return opened ? std::move(opened).value() : nullptr;
}

::testing::AssertionResult succeeded(const jet::Result<void>& result)
{
    // Carries the error's message into the assertion; testing the result directly would report
    // only that it was false.
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error().message;
}

// The error of a result that was to fail; "" when it did not fail.
template <typename T> QString errorOf(const jet::Result<T>& result)
{
    // An error with an empty message would look like success here, so a check that this is not
    // empty also demands a message.
    return result ? QString() : QString::fromStdString(result.error().message);
}

// Becomes the suffix of each test's name, as in Formats/Store.<test>/Jet3. Suffixes must be
// unique, and every value but Jet3 is named Jet4, so a third format needs a case of its own.
std::string versionName(const ::testing::TestParamInfo<jet::Version>& info)
{
    return info.param == jet::Version::Jet3 ? "Jet3" : "Jet4";
}

// Rows every format holds: duplicates, nulls, the empty text, quotes, commas, code-page letters.
std::vector<DictionaryRecord> commonRows()
{
    // Order matters: tests compare whole lists in storage order, and some expect "Aries" as the
    // first Key. Each column is null in one row, and the row with empty Key and Link shows that
    // empty text does not turn into null. Counts are taken from size(), so rows can be added at
    // the end.
    return {
        {t("Aries"), t("https://en.wikipedia.org/wiki/Aries_(astrology)"), t("astro")},
        {t("aries"), t("https://en.wikipedia.org/wiki/Aries"), t("astro")},
        {t("Aries"), t("https://example.org/duplicate-key"), t("astro")},
        {null, t("https://example.org/null-key"), t("astro")},
        {t(""), t(""), t("astro")},
        {t("Say \"trine\", then"), t("https://example.org/a,b"), null},
        {t("Zodiac \xC3\x96 \xC3\xA9 \xC3\xB1"), null, t("astro")},
        {t("  spaced  "), t("https://example.org/s"), t("astro")},
        {t(std::string(255, 'k').c_str()), t("https://example.org/long"), t("astro")},
    };
}

// Rows only Jet 4's Unicode text holds.
std::vector<DictionaryRecord> unicodeRows()
{
    // A hex escape swallows every hex digit after it. The space after \x88 keeps the A of "Aries"
    // out of the escape.
    return {
        {t("\xE2\x98\x89"), t("https://en.wikipedia.org/wiki/Sun_(astrology)"), t("astro")},
        {t("\xE2\x99\x88 Aries"), t("https://en.wikipedia.org/wiki/Aries_(astrology)"), t("astro")},
        {t("Nakshatra \xE0\xA4\xA8\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"),
         t("https://en.wikipedia.org/wiki/Nakshatra"), t("astro")},
    };
}

// The parameter is the file format. Googletest builds a new fixture for every test and format, so
// each run has its own m_folder and file names may repeat between tests.
class Store : public ::testing::TestWithParam<jet::Version> {
protected:
    // Puts the usual password back before each test, since the password test leaves a different
    // one in use.
    void SetUp() override { testfiles::usePassword(testfiles::kPassword); }

    // What the format under test can hold: the 9 common rows for Jet 3, and those followed by the
    // 3 Unicode rows, 12 in all, for Jet 4.
    std::vector<DictionaryRecord> rows() const
    {
        std::vector<DictionaryRecord> all = commonRows();
        if (GetParam() != jet::Version::Jet3) {
            const auto more = unicodeRows();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    std::string makeEmpty(const std::string& name)
    {
        const std::string path = m_folder.file(name);
        const std::string error = testfiles::makeDictionary(path, GetParam(), {});
        // ASSERT macros need a function returning void, so this only records the failure and the
        // path is returned regardless.
        EXPECT_EQ(error, "");
        return path;
    }

    TempFolder m_folder;
};

} // namespace

TEST_P(Store, RowsAppendedThroughTheStoreReadBackHereAndInMdbtools)
{
    const std::string path = makeEmpty("round.dll");
    const std::vector<DictionaryRecord> expected = rows();
    {
        // The scope releases recordset and connection before the file is read again below.
        // Committing explicitly lets the test check the result, which a commit on release would
        // not hand back.
        auto connection = connect(path, Access::ReadWrite);
        ASSERT_TRUE(connection);
        auto rs = select(*connection, "select * from astro");
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->RecordCount(), 0);
        EXPECT_TRUE(rs->EOF_());
        for (const DictionaryRecord& r : expected)
            ASSERT_TRUE(succeeded(rs->AddNew(r)));
        EXPECT_EQ(rs->RecordCount(), static_cast<qint64>(expected.size()));
        ASSERT_TRUE(succeeded(connection->commit()));
    }

    EXPECT_EQ(testfiles::readDictionary(path), expected);

    // A second, independent reader: a mistake shared by the store's writing and reading would
    // cancel out in the check above, but shows here.
    const testsupport::MdbTable mdb = testsupport::mdbExport(path, "astro");
    ASSERT_EQ(mdb.error, "");
    EXPECT_EQ(mdb.columns, (std::vector<std::string>{"Key", "Link", "Names"}));
    // The expected rows are converted to the way mdbtools prints them, so the comparison is made
    // in its form and not the store's.
    std::vector<testsupport::MdbRow> expectedRows;
    for (const auto& r : expected)
        expectedRows.push_back(testsupport::asMdbtoolsShows(testfiles::asRow(r)));
    EXPECT_EQ(mdb.rows, expectedRows);
    EXPECT_EQ(testsupport::mdbCount(path, "astro"), static_cast<long>(expected.size()));
}

TEST_P(Store, ReadsWhatTheEngineWroteInStorageOrder)
{
    // Enough rows to fill several pages.
    std::vector<DictionaryRecord> many;
    // Keys repeat while links do not: "Key 0" comes at i = 0, 997, 1994 and 2991, each with its
    // own link. A lost, doubled or swapped row therefore shows even among equal keys.
    for (int i = 0; i < 3000; ++i)
        many.push_back({t(("Key " + std::to_string(i % 997)).c_str()),
                        t(("https://example.org/term/" + std::to_string(i)).c_str()), t("astro")});
    const std::string path = m_folder.file("many.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), many), "");

    auto connection = connect(path);
    ASSERT_TRUE(connection);
    auto rs = select(*connection, "Select * from astro");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 3000);
    EXPECT_EQ(testsupport::mdbCount(path, "astro"), 3000);
    std::vector<DictionaryRecord> read;
    // The walk is bounded by the count, and EOF_() is checked afterwards, so a count too low
    // leaves rows unread and fails.
    rs->MoveFirst();
    for (qint64 i = 0; i < rs->RecordCount(); ++i) {
        read.push_back({rs->Field("Key"), rs->Field("Link"), rs->Field("Names")});
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->EOF_());
    // An unreadable field also ends a walk, so an empty error is what tells a true end from a
    // broken one.
    EXPECT_EQ(rs->error(), "");
    EXPECT_EQ(read, many);
}

TEST_P(Store, PasswordsCompareExactlyAndAWrongOneActsLikeAMissingFile)
{
    const std::string path = m_folder.file("locked.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows(), "Secret42"), "");
    const std::string open = m_folder.file("open.dll");
    ASSERT_EQ(testfiles::makeDictionary(open, GetParam(), commonRows(), ""), "");

    // Near misses: a change of case, a missing last character, a trailing space, no password, and
    // an unrelated one. Each must fail with an error that does not give away the real password.
    for (const char* wrong : {"secret42", "Secret4", "Secret42 ", "", "Kq2wIv9sNb3cXj8wBk"}) {
        testfiles::usePassword(wrong);
        const QString error = errorOf(dictionary::OpenConnection(QString::fromStdString(path)));
        EXPECT_FALSE(error.isEmpty()) << wrong;
        EXPECT_FALSE(error.contains("Secret42")) << error.toStdString();
        EXPECT_EQ(testfiles::readDictionary(path), std::nullopt);
        // A file without a password opens with any.
        EXPECT_EQ(testfiles::readDictionary(open), commonRows()) << wrong;
    }
    testfiles::usePassword("Secret42");
    EXPECT_EQ(testfiles::readDictionary(path), commonRows());
}

TEST_P(Store, RecordCountIsExactFromTheStartAndTakesAppendedRows)
{
    const std::string path = m_folder.file("count.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    const qint64 before = static_cast<qint64>(commonRows().size());

    auto connection = connect(path, Access::ReadWrite);
    ASSERT_TRUE(connection);
    auto rs = select(*connection, "select * from astro");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), before);
    EXPECT_EQ(rs->Field("Key"), t("Aries")) << "positioned on the first row when opened";

    const DictionaryRecord added{t("Added"), t("https://example.org/added"), t("astro")};
    ASSERT_TRUE(rs->AddNew(added));
    EXPECT_EQ(rs->RecordCount(), before + 1);
    EXPECT_EQ(rs->Field("Link"), added.Link) << "the appended row is the current one";
    // The appended row is also the last, so one step from it reaches the end.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());

    // A walk from the first row meets every row, the appended one included.
    std::vector<DictionaryRecord> walked;
    rs->MoveFirst();
    for (qint64 i = 0; i < rs->RecordCount(); ++i, rs->MoveNext())
        walked.push_back({rs->Field("Key"), rs->Field("Link"), rs->Field("Names")});
    EXPECT_TRUE(rs->EOF_());
    std::vector<DictionaryRecord> expected = commonRows();
    expected.push_back(added);
    EXPECT_EQ(walked, expected);

    // Appends made before the first count are counted once, wherever the engine put them.
    auto again = select(*connection, "select * from astro");
    ASSERT_TRUE(again);
    // The row added through rs counts too, though nothing has been committed: 9 rows, that one and
    // these two make before + 3, which is 12.
    ASSERT_TRUE(again->AddNew(added));
    ASSERT_TRUE(again->AddNew(added));
    EXPECT_EQ(again->RecordCount(), before + 3);
    ASSERT_TRUE(again->AddNew(added));
    EXPECT_EQ(again->RecordCount(), before + 4);
}

TEST_P(Store, FieldsByNameIgnoreCaseAndMissingFieldsReadAsNull)
{
    const std::string path = m_folder.file("fields.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    auto connection = connect(path);
    ASSERT_TRUE(connection);
    auto rs = select(*connection, "Select * from astro");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldNames(), (QStringList{"Key", "Link", "Names"}));
    EXPECT_EQ(rs->Field("KEY"), t("Aries"));
    // Indexes start at 0 in column order, so 1 is Link. Index 7 lies past the three columns and
    // reads as null, just like an unknown name.
    EXPECT_EQ(rs->Field(1), rs->Field("link"));
    EXPECT_FALSE(rs->hasField("Definition"));
    EXPECT_EQ(rs->Field("Definition"), null);
    EXPECT_EQ(rs->Field(7), null);
    // The body is empty because only the moves matter: they leave the recordset past its last row.
    for (; !rs->EOF_(); rs->MoveNext()) {
    }
    EXPECT_EQ(rs->Field("Key"), null) << "no current row at the end";
}

#if defined(__x86_64__)
// Whether the upper halves of the AVX registers are in use, as the processor tracks it (XGETBV 1).
// While they are, every SSE instruction waits on them: an export runs at half speed.
bool canTellUpperHalves()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The order of the tests matters: the bit in a means something only once the CPUID query has
    // succeeded. The bit tells whether XGETBV accepts 1, so upperHalvesInUse() may be called only
    // after this returns true.
    return __builtin_cpu_supports("avx") && __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & 4u);
}
// The target attribute allows the AVX instruction in this function without building the whole file
// for AVX. It must not run on a processor without AVX.
__attribute__((target("avx"))) void clearUpperHalves()
{
    __builtin_ia32_vzeroupper();
}
bool upperHalvesInUse()
{
    unsigned low = 0, high = 0;
    // The compiler cannot see the register state change, so volatile keeps it from reusing an
    // earlier reading. The instruction writes EDX as well, so high is declared as an output though
    // its value is not used.
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return low & 4u;
}

TEST_P(Store, FindingFieldsByNameLeavesTheVectorRegistersAsTheyWere)
{
    if (!canTellUpperHalves())
        GTEST_SKIP() << "the processor does not say which register state is in use";
    // Qt's string hash leaves the upper halves in use on processors where it takes 256-bit steps.
    QHash<QString, int> hashed;
    // A trial run: clear, hash once, look. If hashing leaves no trace on this processor, the real
    // check below would pass without proving anything, so the test is skipped.
    clearUpperHalves();
    hashed.insert(QStringLiteral("Key"), 0);
    if (!upperHalvesInUse())
        GTEST_SKIP() << "Qt's string hash leaves the registers clean here";

    const std::string path = m_folder.file("registers.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    // Making the file and the trial hash may have left the upper halves in use, so they are
    // cleared again just before the calls under test.
    clearUpperHalves();
    auto connection = connect(path);
    ASSERT_TRUE(connection);
    auto rs = select(*connection, "Select * from astro");
    ASSERT_TRUE(rs);
    // The answers are stored first and compared after the register check, so that no comparison
    // runs in between and disturbs the state.
    const int key = rs->fieldIndex(QStringLiteral("Key"));
    const bool missing = rs->hasField(QStringLiteral("Definition"));
    const std::optional<QString> link = rs->Field(QStringLiteral("link"));
    EXPECT_FALSE(upperHalvesInUse()) << "the export and search scans that follow would run at half speed";
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(link, rs->Field(1));
}
#endif

TEST_P(Store, AcceptsOnlySelectStarFromATable)
{
    const std::string path = m_folder.file("query.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    auto connection = connect(path);
    ASSERT_TRUE(connection);
    for (const char* query : {"Select * from astro", "select * from astro", "SELECT * FROM ASTRO",
                              "  select\t*  from   Astro  ", "select * from [astro]"}) {
        auto rs = select(*connection, query);
        ASSERT_TRUE(rs) << query;
        EXPECT_EQ(rs->RecordCount(), static_cast<qint64>(commonRows().size())) << query;
    }
    // Column lists, conditions, ordering, a second statement or table, and missing or unclosed
    // parts must all fail with the same message, and not open astro while ignoring the rest.
    for (const char* query :
         {"select Key from astro", "select * from astro where Key = 'x'", "select * from astro order by Key",
          "select * from astro; delete from astro", "delete from astro", "select * from", "select * astro",
          "", "astro", "select * from astro, astro", "select * from [astro"}) {
        const QString error = errorOf(dictionary::OpenRecordset(*connection, query));
        EXPECT_TRUE(error.contains("only \"select * from <table>\"")) << query << ": " << error.toStdString();
    }
    // The form of this query is accepted, so the error must come from the table itself and name
    // it.
    const QString error = errorOf(dictionary::OpenRecordset(*connection, "select * from nosuch"));
    EXPECT_TRUE(error.contains("nosuch")) << error.toStdString();
}

TEST_P(Store, WritesCommitOnReleaseAndNotAfterRollback)
{
    const std::string path = m_folder.file("release.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), {}), "");
    const DictionaryRecord kept{t("Kept"), t("https://example.org/kept"), t("astro")};
    {
        // Nothing calls commit() in this block. The row is written when rs, the last to hold the
        // file, goes at the closing brace, so the file is read only after it.
        auto connection = connect(path, Access::ReadWrite);
        ASSERT_TRUE(connection);
        auto rs = select(*connection, "select * from astro");
        ASSERT_TRUE(rs);
        ASSERT_TRUE(rs->AddNew(kept));
        // The connection goes first; the recordset keeps the file open until it goes too.
        connection.reset();
        EXPECT_EQ(rs->RecordCount(), 1);
    }
    EXPECT_EQ(testfiles::readDictionary(path), (std::vector<DictionaryRecord>{kept}));
    {
        auto connection = connect(path, Access::ReadWrite);
        ASSERT_TRUE(connection);
        auto rs = select(*connection, "select * from astro");
        ASSERT_TRUE(rs->AddNew({t("Dropped"), t("https://example.org/dropped"), t("astro")}));
        connection->rollback();
        // After a rollback the connection is finished for writing: appends and commits both fail,
        // and its release must not write the dropped row.
        EXPECT_FALSE(rs->AddNew(kept));
        EXPECT_FALSE(connection->commit());
    }
    EXPECT_EQ(testfiles::readDictionary(path), (std::vector<DictionaryRecord>{kept}));
}

TEST_P(Store, AReadOnlyConnectionRefusesToAppendAndChangesNothing)
{
    const std::string path = m_folder.file("ro.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    // Comparing the file's bytes catches changes the rows would not show. The second reading comes
    // after the scope, so anything written on release would be caught too.
    const std::string before = testsupport::readFile(path);
    {
        auto connection = connect(path);
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->access(), Access::ReadOnly);
        auto rs = select(*connection, "select * from astro");
        const QString error = errorOf(rs->AddNew({t("x"), t("y"), t("astro")}));
        EXPECT_TRUE(error.contains("reading only")) << error.toStdString();
        EXPECT_EQ(rs->RecordCount(), static_cast<qint64>(commonRows().size()));
    }
    EXPECT_EQ(testsupport::readFile(path), before);
}

TEST_P(Store, EachConnectionSeesWhatWasCommittedBeforeIt)
{
    const std::string path = m_folder.file("fresh.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, GetParam(), commonRows()), "");
    // This read comes before the append on purpose: if its rows were kept and served again, the
    // last check would see 9 rows and not 10.
    ASSERT_EQ(testfiles::readDictionary(path)->size(), commonRows().size());
    {
        auto connection = connect(path, Access::ReadWrite);
        auto rs = select(*connection, "select * from astro");
        ASSERT_TRUE(rs->AddNew({t("Later"), t("https://example.org/later"), t("astro")}));
        ASSERT_TRUE(connection->commit());
    }
    EXPECT_EQ(testfiles::readDictionary(path)->size(), commonRows().size() + 1);
}

// A format added here also needs a name in versionName and a look at rows(), which gives the
// Unicode rows to all but Jet 3.
INSTANTIATE_TEST_SUITE_P(Formats, Store, ::testing::Values(jet::Version::Jet3, jet::Version::Jet4),
                         versionName);

TEST(StoreFiles, FilesThatAreNoDictionaryAreRefusedNamingTheFile)
{
    // A plain TEST has no fixture to set the password, so each one that opens files does it here.
    testfiles::usePassword(testfiles::kPassword);
    TempFolder folder;
    std::string noise(8192, '\0');
    // The bytes look random but are the same on every run. For i = 1 the shift gives 324027, whose
    // low byte is 187.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::pair<std::string, std::string> cases[] = {
        {"missing", folder.file("missing.dll")},
        {"empty file", folder.write("empty.dll", "")},
        {"random bytes", folder.write("noise.dll", noise)},
        {"folder", folder.path().string()},
        {"no name", ""},
    };
    for (const auto& [what, path] : cases) {
        const QString error = errorOf(dictionary::OpenConnection(QString::fromStdString(path)));
        EXPECT_FALSE(error.isEmpty()) << what;
        // Any text contains the empty string, so for the case without a name this check would
        // prove nothing.
        if (!path.empty()) {
            EXPECT_TRUE(error.contains(QString::fromStdString(path))) << what << ": " << error.toStdString();
        }
    }
}

TEST(StoreFiles, AFieldThatCannotBeReadEndsTheWalkWhereANullDoesNot)
{
    testfiles::usePassword(testfiles::kPassword);
    TempFolder folder;
    const std::string path = folder.file("astro.dll");
    ASSERT_EQ(testfiles::makeDictionary(path, jet::Version::Jet4,
                                        {{std::nullopt, QString("u:sun"), QString("astro")},
                                         {QString("Moon"), QString("u:moon"), QString("astro")}}),
              "");
    // Column 1, counted from 0, is Link; Key stays readable.
    testfiles::makeColumnUnreadable(path, jet::Version::Jet4, 1);
    auto connection = dictionary::OpenConnection(QString::fromStdString(path));
    ASSERT_TRUE(connection);
    auto opened = dictionary::OpenRecordset(**connection, "select * from astro");
    ASSERT_TRUE(opened);
    dictionary::Recordset* rs = opened.value().get();
    EXPECT_EQ(rs->Field("Key"), std::nullopt) << "a null Key";
    // Must be checked before Link is read, because that read is what ends the walk. Both fields
    // come back as nullopt, and only EOF_() and error() tell the null from the failure.
    EXPECT_FALSE(rs->EOF_());
    EXPECT_TRUE(rs->error().isEmpty());
    EXPECT_EQ(rs->Field("Link"), std::nullopt);
    EXPECT_TRUE(rs->EOF_()) << "an unreadable Link ends the walk";
    EXPECT_TRUE(rs->error().contains("column Link")) << rs->error().toStdString();
    // Moving on does not resume the walk at the "Moon" row.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    // Reading the whole file gives no list at all, not the rows met before the failure.
    EXPECT_EQ(testfiles::readDictionary(path), std::nullopt);
}

TEST(StoreFiles, DictionaryPathIsTheConfiguredOne)
{
    // Starts from a copy of the current configuration, so set() changes the path and leaves the
    // other settings as they were. Only the path's text is compared.
    config::Configuration c = config::current();
    c.DictionaryPath = "/srv/zorvik/astrology.dll";
    config::set(c);
    EXPECT_EQ(dictionary::DictionaryPath(), "/srv/zorvik/astrology.dll");
}
