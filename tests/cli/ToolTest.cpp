// zorvik-dict as its users run it: a child process, its outputs and its exit status.

#include "jet/Database.h"
#include "support/MdbTools.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::ProcessResult;
using testsupport::TempFolder;

namespace {

const std::string kPassword = "Kq7vTm2xLp9dWz4bNs";

// The dictionary the tests make with create --from: duplicates, null against empty, quoting.
const char* kDictionaryCsv = "Key,Link,Names\r\n"
                             "Aries,https://en.wikipedia.org/wiki/Aries_(astrology),astro\r\n"
                             "ARIES,https://example.org/aries-upper,astro\r\n"
                             "Mars,https://en.wikipedia.org/wiki/Mars_(astrology),astro\r\n"
                             "Midheaven,https://en.wikipedia.org/wiki/Midheaven,astro\r\n"
                             "MC,https://en.wikipedia.org/wiki/Midheaven,astro\r\n"
                             "Mid heaven,https://example.org/mid-heaven,astro\r\n"
                             "\"Say \"\"trine\"\", then\",\"https://example.org/a,b\",astro\r\n"
                             ",https://example.org/null-key,astro\r\n"
                             "\"\",\"\",astro\r\n"
                             "No link,,astro\r\n";

class Tool : public ::testing::Test {
protected:
    void SetUp() override { m_ini = m_folder.write("tool.ini", "DatabasePassword=" + kPassword + "\n"); }

    ProcessResult tool(std::vector<std::string> args, testsupport::ProcessOptions options = {})
    {
        args.insert(args.begin(), ZORVIK_DICT);
        options.setEnv.emplace_back("ZORVIK_CONFIG", m_ini);
        options.unsetEnv.push_back("ZORVIK_DB_PASSWORD");
        return testsupport::run(args, options);
    }

    std::string makeDictionary(const std::string& name, const std::string& csv,
                               const std::string& format = "jet4")
    {
        const std::string path = m_folder.file(name);
        const ProcessResult made =
            tool({"create", path, "--format", format, "--from", m_folder.write(name + ".csv", csv)});
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }

    TempFolder m_folder;
    std::string m_ini;
};

class ToolFormats : public Tool, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(ToolFormats, CreateInfoTablesAndExportAgreeWithMdbtools)
{
    const std::string path = makeDictionary("d.dll", kDictionaryCsv, GetParam());

    const ProcessResult info = tool({"info", path});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(GetParam() == "jet3" ? "format: Jet 3" : "format: Jet 4"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(GetParam() == "jet3" ? "page size: 2048" : "page size: 4096"), std::string::npos);
    EXPECT_NE(info.out.find("password: set"), std::string::npos);
    EXPECT_NE(info.out.find("astro: 10 rows"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find(kPassword), std::string::npos);

    const ProcessResult tables = tool({"tables", path});
    EXPECT_EQ(tables.status, 0);
    EXPECT_EQ(tables.out, "astro\n");

    const ProcessResult exported = tool({"export", path});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, kDictionaryCsv);
    EXPECT_EQ(tool({"export", path, "ASTRO"}).out, kDictionaryCsv) << "table names ignore case";

    const testsupport::MdbTable mdb = testsupport::mdbExport(path, "astro");
    ASSERT_EQ(mdb.error, "");
    ASSERT_EQ(mdb.rows.size(), 10u);
    EXPECT_EQ(mdb.rows[6], (testsupport::MdbRow{"Say \"trine\", then", "https://example.org/a,b", "astro"}));
    EXPECT_EQ(mdb.rows[7], (testsupport::MdbRow{std::nullopt, "https://example.org/null-key", "astro"}));
    EXPECT_EQ(mdb.rows[8], testsupport::asMdbtoolsShows({"", "", "astro"}));
    EXPECT_EQ(mdb.rows[9], (testsupport::MdbRow{"No link", std::nullopt, "astro"}));
    EXPECT_EQ(testsupport::mdbCount(path, "astro"), 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, ToolFormats, ::testing::Values("jet3", "jet4"));

TEST_F(Tool, CreateWithoutNamesMarksEveryRowAndRefusesToOverwrite)
{
    const std::string path = makeDictionary("n.dll", "Link,Key\nu:sun,Sun\nu:moon,Moon\n");
    EXPECT_EQ(tool({"export", path}).out, "Key,Link,Names\r\nSun,u:sun,astro\r\nMoon,u:moon,astro\r\n");

    const std::string before = testsupport::readFile(path);
    const ProcessResult again = tool({"create", path});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(path), before);

    const std::string empty = m_folder.file("empty.dll");
    EXPECT_EQ(tool({"create", empty}).status, 0);
    EXPECT_EQ(tool({"export", empty}).out, "Key,Link,Names\r\n");
    EXPECT_EQ(testsupport::mdbCount(empty, "astro"), 0);
}

// The CSV is read a piece of 16 MiB at a time: a row and a character of two bytes that straddle
// the end of the first piece are read whole, and every row arrives.
TEST_F(Tool, CreateReadsACsvLargerThanOnePiece)
{
    const std::size_t piece = std::size_t(16) << 20;
    std::string csv = "Key,Link\n\"Two\nlines\",u:two\n";
    int rows = 1;
    const auto row = [&](const std::string& key) {
        csv += key + ",https://example.org/" + std::to_string(rows++) + "\n";
    };
    while (csv.size() < piece - 200)
        row("Key " + std::to_string(rows) + std::string(60, 'k'));
    // A key of x's, so that the next row's "é" has its first byte at the end of the piece.
    const std::string filler = ",u:filler\n";
    csv += std::string(piece - std::string("Straddl").size() - 1 - filler.size() - csv.size(), 'x') + filler;
    ++rows;
    row("Straddlé");
    for (int i = 0; i < 1000; ++i)
        row("After " + std::to_string(i));
    const std::string path = m_folder.file("large.dll");
    const ProcessResult made = tool({"create", path, "--from", m_folder.write("large.csv", csv)});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "created " + path + " with " + std::to_string(rows) + " rows\n");
    EXPECT_EQ(tool({"search", path, "straddl"}).out, "Straddlé\n");
    EXPECT_EQ(tool({"search", path, "two"}).out, "Two\nlines\n");
    EXPECT_EQ(tool({"lookup", path, "After 999"}).out,
              "https://example.org/" + std::to_string(rows - 1) + "\n");
}

TEST_F(Tool, CreateFromABadCsvLeavesNothingBehind)
{
    // Enough rows before the bad one that part of the new file has gone to its working copy.
    std::string longCsv = "Key,Link\n";
    for (int i = 0; i < 60000; ++i)
        longCsv += "Key " + std::to_string(i) + ",https://example.org/" + std::string(180, 'l') +
                   std::to_string(i) + "\n";
    const std::pair<const char*, std::string> cases[] = {
        {"short row after 60,000 rows", longCsv + "Sun\n"},
        {"no Link column", "Key,Names\nSun,astro\n"},
        {"unknown column", "Key,Link,Meaning\nSun,u:sun,x\n"},
        {"unclosed quote", "Key,Link\n\"Sun,u:sun\n"},
        {"short row", "Key,Link\nSun\n"},
        {"not UTF-8", "Key,Link\nSon\xE9,u:sun\n"},
        {"key too long", "Key,Link\n" + std::string(300, 'k') + ",u:long\n"},
        {"empty file", ""},
    };
    for (const auto& [what, csv] : cases) {
        const std::string path = m_folder.file("bad.dll");
        const ProcessResult made = tool({"create", path, "--from", m_folder.write("bad.csv", csv)});
        EXPECT_EQ(made.status, 2) << what;
        EXPECT_FALSE(made.err.empty()) << what;
        EXPECT_FALSE(std::filesystem::exists(path)) << what;
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "tool.ini" ? ".ini" : ".csv")
            << "left behind: " << entry.path();
}

TEST_F(Tool, SearchListsWhatEachSearchModeWould)
{
    const std::string path = makeDictionary("s.dll", kDictionaryCsv);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"ar"}, 0, "Aries\nARIES\n"},
        {{"ar", "--wildcard"}, 0, "Aries\nARIES\nMars\n"},
        {{"  MID  "}, 0, "Midheaven\nMid heaven\n"},
        {{"mid*heaven", "--wildcard"}, 0, "Midheaven\n"},
        {{"***", "--wildcard"},
         0,
         "Aries\nARIES\nMars\nMidheaven\nMC\nMid heaven\nSay \"trine\", then\nNo link\n"},
        {{"zz"}, 1, ""},
        {{"   "}, 1, ""},
        {{"--", "-x"}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"search", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult found = tool(args);
        EXPECT_EQ(found.status, c.status) << c.args[0];
        EXPECT_EQ(found.out, c.out) << c.args[0];
        if (c.status != 0) {
            EXPECT_FALSE(found.err.empty());
        }
    }
}

TEST_F(Tool, LookupFindsTheFirstKeyEqualIgnoringCase)
{
    const std::string path = makeDictionary("l.dll", kDictionaryCsv);
    struct Case {
        const char* term;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"aries", 0, "https://en.wikipedia.org/wiki/Aries_(astrology)\n"},
        {"  MC ", 0, "https://en.wikipedia.org/wiki/Midheaven\n"},
        {"Mid", 1, ""},     // a prefix is no key
        {"No link", 1, ""}, // a row without a link has nothing to show
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        const ProcessResult found = tool({"lookup", path, c.term});
        EXPECT_EQ(found.status, c.status) << c.term;
        EXPECT_EQ(found.out, c.out) << c.term;
    }
}

TEST_F(Tool, AppendAddsAllRowsOrNone)
{
    const std::string path = makeDictionary("a.dll", "Key,Link\nSun,u:sun\n");
    const ProcessResult added = tool(
        {"append", path, "astro", m_folder.write("more.csv", "Names,Key,Link\nastro,Moon,u:moon\n,\"\",\n")});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "added 2\n");
    EXPECT_EQ(tool({"export", path}).out,
              "Key,Link,Names\r\nSun,u:sun,astro\r\nMoon,u:moon,astro\r\n\"\",,\r\n");
    EXPECT_EQ(testsupport::mdbCount(path, "astro"), 3);

    const std::string before = testsupport::readFile(path);
    const std::pair<const char*, std::string> refused[] = {
        {"third row too long", "Key,Link\nA,u:a\nB,u:b\n" + std::string(300, 'c') + ",u:c\n"},
        {"unknown column", "Key,Meaning\nA,x\n"},
        {"malformed", "Key,Link\n\"A,u:a\n"},
    };
    for (const auto& [what, csv] : refused) {
        const ProcessResult failed = tool({"append", path, "astro", m_folder.write("bad.csv", csv)});
        EXPECT_EQ(failed.status, 2) << what;
        EXPECT_FALSE(failed.err.empty()) << what;
        EXPECT_EQ(testsupport::readFile(path), before) << what;
    }
    EXPECT_EQ(tool({"append", path, "nosuch", m_folder.write("ok.csv", "Key\nA\n")}).status, 2);
}

TEST_F(Tool, MergeReportsEachOutcome)
{
    const std::string local = makeDictionary("local.dll", "Key,Link\nSun,u:sun\nMoon,u:moon\n");
    const std::string update =
        makeDictionary("update.dll", "Key,Link\nSun,u:sun\nMars,u:mars\nVenus,u:venus\n");
    const std::string before = testsupport::readFile(local);

    const ProcessResult dry = tool({"merge", local, update, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "would add 2\nwould skip 1 already present\n");
    EXPECT_EQ(testsupport::readFile(local), before);

    const ProcessResult merged = tool({"merge", local, update});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "added 2\n");
    EXPECT_EQ(testsupport::mdbCount(local, "astro"), 4);
    EXPECT_EQ(tool({"merge", local, update}).out, "added 0\n");

    const std::string empty = makeDictionary("empty.dll", "Key,Link\n");
    const ProcessResult nothing = tool({"merge", local, empty});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "There is nothing to Update\n");
    EXPECT_EQ(tool({"merge", local, m_folder.write("junk.dll", "junk")}).out, "There is nothing to Update\n");

    const std::string wrong =
        makeDictionary("wrong.dll", "Key,Link,Names\nPluto,u:pluto,astro\nEris,u:eris,Astro\n");
    const ProcessResult stopped = tool({"merge", local, wrong});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.out, "added 1\nThis is the wrong file! Lookup online help\n");
    EXPECT_EQ(testsupport::mdbCount(local, "astro"), 5) << "rows before the wrong one stay";

    EXPECT_EQ(tool({"merge", m_folder.file("absent.dll"), update}).status, 2);
}

TEST_F(Tool, PasswordsComeFromAFileOrTheEnvironmentAndAreNeverShown)
{
    const std::string path = makeDictionary("p.dll", "Key,Link\nSun,u:sun\n");
    const std::string rightFile = m_folder.write("right.txt", kPassword + "\n");
    const std::string wrongFile = m_folder.write("wrong.txt", "Wrong99\r\n");

    // Against a configuration that holds the wrong password, the file or environment wins.
    m_ini = m_folder.write("wrong.ini", "DatabasePassword=Wrong99\n");
    const ProcessResult configured = tool({"lookup", path, "sun"});
    EXPECT_EQ(configured.status, 2);
    EXPECT_EQ(configured.err.find("Wrong99"), std::string::npos) << configured.err;
    EXPECT_EQ(tool({"lookup", path, "sun", "--password-file", rightFile}).status, 0);
    EXPECT_EQ(tool({"--password-file=" + rightFile, "lookup", path, "sun"}).status, 0);
    testsupport::ProcessOptions env;
    env.setEnv.emplace_back("ZORVIK_DB_PASSWORD", kPassword);
    // The tool clears the variable for every other run; set it after that.
    {
        std::vector<std::string> args = {ZORVIK_DICT, "lookup", path, "sun"};
        env.setEnv.emplace_back("ZORVIK_CONFIG", m_ini);
        EXPECT_EQ(testsupport::run(args, env).status, 0);
    }

    // A pipe serves as well, so that the password need not lie in a file.
    const ProcessResult piped =
        tool({"--password-file", "/dev/stdin", "lookup", path, "sun"}, {{}, {}, false, kPassword + "\n"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // So does a named pipe whose writer comes a moment after the tool has opened it.
    const std::string fifo = m_folder.file("password.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int fd = -1;
        while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd >= 0) {
            const std::string line = kPassword + "\n";
            EXPECT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
            ::close(fd);
        }
    });
    const ProcessResult fromFifo = tool({"lookup", path, "sun", "--password-file", fifo});
    writer.join();
    EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;

    m_ini = m_folder.write("right.ini", "DatabasePassword=" + kPassword + "\n");
    const ProcessResult wrong = tool({"export", path, "--password-file", wrongFile});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(tool({"info", path, "--password-file", m_folder.file("none.txt")}).status, 2);

    for (const std::string& arg :
         {std::string("--password"), std::string("--password=") + kPassword, std::string("-p")}) {
        const ProcessResult refused = tool({"info", path, arg, kPassword});
        EXPECT_EQ(refused.status, 1) << arg;
        EXPECT_NE(refused.err.find("never given as an argument"), std::string::npos) << arg;
        EXPECT_EQ(refused.err.find(kPassword), std::string::npos);
        EXPECT_EQ(refused.out, "");
    }
}

TEST_F(Tool, UsageErrorsAndUnreadableFilesHaveTheirOwnStatus)
{
    const std::string path = makeDictionary("u.dll", "Key,Link\nSun,u:sun\n");
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"frobnicate", path},
        {"tables"},
        {"info", path, "extra"},
        {"search"},
        {"help", "frobnicate"},
        {"frobnicate", "--help"},
        {"tables", path, "--json"},
        {"search", path, "sun", "--dry-run"},
        {"merge", path, path, "--wildcard"},
        {"create", m_folder.file("x.dll"), "--format", "jet5"},
        {"export", path, "--bogus"},
    };
    for (const auto& args : usage) {
        const ProcessResult r = tool(args);
        EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("x.dll")));
    EXPECT_EQ(tool({"--help"}).status, 0);

    const std::string junk = m_folder.write("junk.dll", std::string(4096, 'j'));
    for (const std::string& file : {m_folder.file("missing.dll"), junk, m_folder.path().string()}) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"info", file},
                                                   {"tables", file},
                                                   {"export", file},
                                                   {"search", file, "sun"},
                                                   {"lookup", file, "sun"}}) {
            const ProcessResult r = tool(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << file;
            EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(tool({"export", path, "nosuch"}).status, 2);
}

TEST_F(Tool, ACommitIntoAReadOnlyFolderFailsCleanly)
{
    const std::filesystem::path folder = m_folder.path() / "readonly";
    std::filesystem::create_directories(folder);
    const std::string local = (folder / "local.dll").string();
    ASSERT_EQ(tool({"create", local, "--from", m_folder.write("l.csv", "Key,Link\nSun,u:sun\n")}).status, 0);
    const std::string update = makeDictionary("update.dll", "Key,Link\nMars,u:mars\n");
    ::chmod(folder.c_str(), 0555);
    for (const std::string& file : {local, update, update + ".csv", m_ini})
        ::chmod(file.c_str(), 0644);
    const std::string before = testsupport::readFile(local);

    // Root writes anywhere; the child runs as an unprivileged user so the folder's mode holds.
    testsupport::ProcessOptions options;
    options.asNobody = true;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"merge", local, update}, {"append", local, "astro", update + ".csv"}}) {
        const ProcessResult r = tool(args, options);
        EXPECT_EQ(r.status, 2) << args[0] << ": " << r.out << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one report, no retry: " << r.err;
        EXPECT_EQ(testsupport::readFile(local), before);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "nothing left in the folder but the dictionary";
    EXPECT_EQ(tool({"export", local}).out, "Key,Link,Names\r\nSun,u:sun,astro\r\n");
}

TEST_F(Tool, ExportAndAppendCarryEveryKindOfColumnAsText)
{
    const std::string path = m_folder.file("types.dll");
    using jet::ColumnType;
    const jet::TableSpec spec{"Kinds",
                              {{"Count", ColumnType::LongInteger},
                               {"Small", ColumnType::Integer},
                               {"Price", ColumnType::Currency},
                               {"Ratio", ColumnType::Double},
                               {"When", ColumnType::DateTime},
                               {"Done", ColumnType::Boolean},
                               {"Raw", ColumnType::Binary, 8},
                               {"Notes", ColumnType::Memo},
                               {"Name", ColumnType::Text, 50}},
                              {{"42", "-7", "12.3400", "0.5", "2024-02-29 13:45:10", "true", "0x00ff10",
                                std::string(3000, 'm'), "Moon"},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "false",
                                std::nullopt, std::nullopt, std::nullopt}}};
    ASSERT_TRUE(jet::createDatabase(path, jet::Version::Jet4, kPassword, {spec}));

    const std::string header = "Count,Small,Price,Ratio,When,Done,Raw,Notes,Name\r\n";
    const std::string first =
        "42,-7,12.3400,0.5,2024-02-29 13:45:10,true,0x00FF10," + std::string(3000, 'm') + ",Moon\r\n";
    const std::string second = ",,,,,false,,,\r\n";
    const ProcessResult exported = tool({"export", path, "Kinds"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out == header + first + second) << exported.out.substr(0, 200);

    const ProcessResult added = tool({"append", path, "kinds", m_folder.write("kinds.csv", header + first)});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(tool({"export", path, "Kinds"}).out == header + first + second + first);
    EXPECT_EQ(testsupport::mdbCount(path, "Kinds"), 3);

    const std::string before = testsupport::readFile(path);
    const ProcessResult refused =
        tool({"append", path, "Kinds", m_folder.write("bad.csv", "Count,Name\n1,a\nmany,b\n")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("row 2"), std::string::npos) << refused.err;
    EXPECT_EQ(testsupport::readFile(path), before);
}

// A dictionary with an index on Key, as Access makes one: info lists it, check walks it, appends
// keep it, and a key the unique index holds refuses the whole append.
TEST_P(ToolFormats, CreateWithAnIndexThatInfoListsCheckWalksAndAppendsKeep)
{
    const std::string path = m_folder.file("indexed.dll");
    const std::string csv = m_folder.write("rows.csv", "Key,Link\r\nAries,u:aries\r\nTaurus,u:taurus\r\n");
    ProcessResult made =
        tool({"create", path, "--format", GetParam(), "--from", csv, "--index", "Key", "--unique"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult info = tool({"info", path});
    EXPECT_NE(info.out.find("    index Key (Key): unique\n"), std::string::npos) << info.out;

    const std::string more =
        m_folder.write("more.csv", "Key,Link,Names\r\nGemini,u:gemini,astro\r\nLeo,u:leo,astro\r\n");
    EXPECT_EQ(tool({"append", path, "astro", more}).status, 0);
    ProcessResult checked = tool({"check", path});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("1 index holds"), std::string::npos) << checked.out;

    const std::string before = testsupport::readFile(path);
    const std::string clash =
        m_folder.write("clash.csv", "Key,Link,Names\r\nVirgo,u:virgo,astro\r\nleo ,u:x,astro\r\n");
    const ProcessResult refused = tool({"append", path, "astro", clash});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("index Key: row 2"), std::string::npos) << refused.err;
    EXPECT_EQ(testsupport::readFile(path), before);

    EXPECT_EQ(tool({"create", m_folder.file("x.dll"), "--index", "Nope"}).status, 1);
    EXPECT_EQ(tool({"create", m_folder.file("y.dll"), "--unique"}).status, 1);
}

TEST_F(Tool, CheckNamesTheIndexAndItsProblem)
{
    const std::string path = m_folder.file("damaged.dll");
    const std::string csv = m_folder.write("rows.csv", "Key,Link\r\nAries,u:aries\r\nTaurus,u:taurus\r\n");
    ASSERT_EQ(tool({"create", path, "--from", csv, "--index", "Key"}).status, 0);
    // The entries of the index's one leaf hold the keys' letters; change one of them.
    std::string bytes = testsupport::readFile(path);
    bool changed = false;
    for (std::size_t page = 0; page + 4096 <= bytes.size() && !changed; page += 4096) {
        if (bytes[page] != 0x04)
            continue;
        bytes[page + 0x1E0 + 1] ^= 0x01;
        changed = true;
    }
    ASSERT_TRUE(changed);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const ProcessResult checked = tool({"check", path});
    EXPECT_EQ(checked.status, 2);
    EXPECT_NE(checked.out.find("table astro, index Key: "), std::string::npos) << checked.out;
}

namespace {

// An Access-made file of tests/jet/access-files, unpacked into the test's folder.
std::string accessFile(const TempFolder& folder, const std::string& name)
{
    const ProcessResult unpacked =
        testsupport::run({"gzip", "-dc", std::string(ACCESS_FILES) + "/" + name + ".gz"});
    EXPECT_EQ(unpacked.status, 0) << unpacked.err;
    return folder.write(name, unpacked.out);
}

} // namespace

TEST_F(Tool, ExportStopsBeforeAnyRowAtColumnsItCannotReadAndLeavesThemOutOnRequest)
{
    const std::string path = accessFile(m_folder, "unsupportedFieldsTestV2007.accdb");
    const std::string named = "column UnknownVar (type 0x46), column UnknownFix (type 0x47), column "
                              "UnknownComplex (multi-value type 0x48)";
    const ProcessResult refused = tool({"export", path, "Test"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "") << "not a row, not even the header";
    EXPECT_NE(refused.err.find(named), std::string::npos) << refused.err;

    const ProcessResult skipped = tool({"export", path, "Test", "--skip-unreadable"});
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "ID\r\n1\r\n2\r\n3\r\n");
    EXPECT_NE(skipped.err.find("left out " + named), std::string::npos) << skipped.err;
}

// A value that cannot be read part way: the rows before it are written whole, its own row not at all.
TEST_F(Tool, ExportEndsAtAValueItCannotReadWithoutWritingItAsAnEmptyField)
{
    const std::string path = m_folder.file("notes.mdb");
    const jet::TableSpec spec{"Notes",
                              {{"Name", jet::ColumnType::Text, 20}, {"Text", jet::ColumnType::Memo}},
                              {{"first", "short"}, {"second", std::string(3000, 'm')}, {"third", "after"}}};
    ASSERT_TRUE(jet::createDatabase(path, jet::Version::Jet4, "", {spec}));
    // The long value page of the second row's memo stops being a data page.
    std::string bytes = testsupport::readFile(path);
    for (std::size_t page = 4096; page + 4096 <= bytes.size(); page += 4096)
        if (bytes[page] == 0x01 && bytes.compare(page + 4, 4, "LVAL") == 0)
            bytes[page] = 0x00;
    m_folder.write("notes.mdb", bytes);
    const ProcessResult exported = tool({"export", path, "Notes"});
    EXPECT_EQ(exported.status, 2);
    EXPECT_EQ(exported.out, "Name,Text\r\nfirst,short\r\n");
    EXPECT_NE(exported.err.find("column Text"), std::string::npos) << exported.err;
}

TEST_F(Tool, ExportAndInfoShowAccessColumnsAsAccessDoes)
{
    const std::string complex = accessFile(m_folder, "complexDataTestV2010.accdb");
    const ProcessResult exported = tool({"export", complex, "Table1"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(
        exported.out,
        "id,VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880,memo-data,append-memo-data,multi-value-data,"
        "attach-data\r\n"
        "row1,,,,,\r\n"
        "row2,row2-memo,row2-memo,row2-memo,value1; value4,test_data.txt; test_data2.txt\r\n"
        "row3,row3-memo-again; row3-memo-revised; row3-memo,row3-memo,row3-memo-again,value1; value2; "
        "value3; "
        "value4,\r\n"
        "row4,row4-memo,row4-memo,row4-memo,,test_data2.txt\r\n");
    const ProcessResult info = tool({"info", complex});
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* line :
         {"  Table1: 4 rows\n", "    multi-value-data: multi-value text\n", "    attach-data: attachments\n",
          "    VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880: version history of "
          "append-memo-data\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    EXPECT_EQ(info.out.find("memo-data: memo"), std::string::npos) << "plain columns are not listed";

    const ProcessResult dates = tool({"export", accessFile(m_folder, "extDateTestV2019.accdb"), "Table1"});
    EXPECT_EQ(dates.status, 0) << dates.err;
    EXPECT_NE(dates.out.find("6,row6,2021-06-14 22:45:12.3456789,2021-06-14 22:45:12,"), std::string::npos)
        << dates.out;
}

TEST_F(Tool, AppendIntoATableWithCalculatedOrComplexColumnsIsRefusedAndChangesNoByte)
{
    struct Case {
        const char* file;
        const char* column;
    } cases[] = {
        {"calcFieldTestV2010.accdb", "column LastFirst is calculated"},
        {"complexDataTestV2010.accdb",
         "column VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880 is a version "
         "history of append-memo-data column"},
    };
    const std::string csv = m_folder.write("row.csv", "ID\n9\n");
    for (const Case& c : cases) {
        const std::string path = accessFile(m_folder, c.file);
        const std::string before = testsupport::readFile(path);
        const ProcessResult refused = tool({"append", path, "Table1", csv});
        EXPECT_EQ(refused.status, 2) << c.file;
        EXPECT_NE(refused.err.find(c.column), std::string::npos) << refused.err;
        EXPECT_TRUE(testsupport::readFile(path) == before) << c.file;
    }
}
