// zorvik-dict beside other programs and odd files: two writers at once, FIFOs and devices, a
// file cut short under its readers, links and permissions, and rows kept in the order added.

#include "jet/Database.h"
#include "support/MdbTools.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::ProcessResult;
using testsupport::TempFolder;
using namespace std::chrono_literals;

namespace {

const std::string kPassword = "Kq7vTm2xLp9dWz4bNs";
const std::string kLocked = " is being updated by another program";

std::string csvOf(const std::string& prefix, int from, int to)
{
    std::string csv = "Key,Link,Names\r\n";
    for (int i = from; i < to; ++i)
        csv += prefix + " " + std::to_string(i) + ",https://example.org/" + prefix + "/" + std::to_string(i) +
               ",astro\r\n";
    return csv;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class OtherPrograms : public ::testing::Test {
protected:
    void SetUp() override { m_ini = m_folder.write("tool.ini", "DatabasePassword=" + kPassword + "\n"); }

    // The tool as a child, ended after ten seconds (status 124) should it hang.
    ProcessResult tool(std::vector<std::string> args, testsupport::ProcessOptions options = {})
    {
        args.insert(args.begin(), {"timeout", "10", ZORVIK_DICT});
        options.setEnv.emplace_back("ZORVIK_CONFIG", m_ini);
        options.unsetEnv.push_back("ZORVIK_DB_PASSWORD");
        return testsupport::run(args, options);
    }

    std::string makeDictionary(const std::string& name, const std::string& csv)
    {
        const std::string path = m_folder.file(name);
        const ProcessResult made = tool({"create", path, "--from", m_folder.write(name + ".csv", csv)});
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }

    TempFolder m_folder;
    std::string m_ini;
};

// Two writers started at random offsets, a merge beside a merge or beside an append: afterwards the
// dictionary holds the rows of every writer that reported success, and one that did not get the
// lock in time says so with status 2.
TEST_F(OtherPrograms, TwoWritersAtOnceLoseNothing)
{
    const std::string base = makeDictionary("base.dll", csvOf("local", 0, 20000));
    const std::string baseBytes = testsupport::readFile(base);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> offset(0, 60);
    for (int round = 0; round < 20; ++round) {
        const std::string dict = m_folder.file("dict.dll");
        std::ofstream(dict, std::ios::binary | std::ios::trunc) << baseBytes;
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        const std::string updateA = makeDictionary(a + ".dll", csvOf(a, 0, 500));
        std::vector<std::string> argsB;
        if (round % 2 == 0)
            argsB = {"merge", dict, makeDictionary(b + ".dll", csvOf(b, 0, 500))};
        else
            argsB = {"append", dict, "astro", m_folder.write(b + ".csv", csvOf(b, 0, 500))};

        ProcessResult first, second;
        const int delay = offset(random);
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            second = tool(argsB);
        });
        first = tool({"merge", dict, updateA});
        other.join();

        const std::string exported = tool({"export", dict}).out;
        long rows = 20000;
        for (const auto& [who, result] : {std::pair{a, &first}, std::pair{b, &second}}) {
            const bool kept = contains(exported, "\r\n" + who + " 499,");
            rows += kept ? 500 : 0;
            if (result->status == 0) {
                EXPECT_TRUE(kept) << "round " << round << ": " << who
                                  << " reported success, its rows are gone";
            } else {
                EXPECT_EQ(result->status, 2) << "round " << round << ": " << result->err;
                EXPECT_TRUE(contains(result->err, dict + kLocked)) << result->err;
                EXPECT_FALSE(kept) << "round " << round;
            }
        }
        EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), rows + 1) << "round " << round;
    }

    // A writer that keeps the lock longer than the wait: the tool gives up with status 2.
    const std::string dict = m_folder.file("dict.dll");
    const int holder = testsupport::start({"flock", "--close", "--exclusive", dict, "sleep", "8"});
    std::this_thread::sleep_for(300ms);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult refused =
        tool({"append", dict, "astro", m_folder.write("late.csv", csvOf("late", 0, 3))});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "zorvik-dict: " + dict + kLocked + "\n");
    EXPECT_EQ(tool({"search", dict, "local 1999"}).status, 0) << "readers need no lock";
    ::kill(holder, SIGKILL);
    testsupport::wait(holder);
}

// A FIFO, a device or a folder as the dictionary, the update file or the password file is refused
// at once, never waited on.
TEST_F(OtherPrograms, FifosDevicesAndFoldersFailAtOnce)
{
    const std::string dict = makeDictionary("d.dll", csvOf("local", 0, 3));
    const std::string fifo = m_folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_folder.path().string();
    std::vector<std::vector<std::string>> cases;
    for (const std::string& odd : {fifo, std::string("/dev/zero"), folder}) {
        cases.push_back({"info", odd});
        cases.push_back({"export", odd});
        cases.push_back({"merge", odd, dict});
        cases.push_back({"merge", dict, odd});
        cases.push_back({"append", odd, "astro", m_folder.write("rows.csv", csvOf("x", 0, 1))});
        cases.push_back({"info", dict, "--password-file", odd});
    }
    cases.push_back({"info", dict, "--password-file", "/dev/urandom"});
    const std::string before = testsupport::readFile(dict);
    for (const auto& args : cases) {
        const auto started = std::chrono::steady_clock::now();
        const ProcessResult r = tool(args);
        const auto took = std::chrono::steady_clock::now() - started;
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        // The answer comes at once; the bound only tells that from waiting on the file, with room
        // for a busy machine.
        EXPECT_LT(took, 3s) << shown;
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_NE(r.err, "") << shown;
    }
    EXPECT_EQ(testsupport::readFile(dict), before);
    EXPECT_TRUE(contains(tool({"info", dict, "--password-file", "/dev/zero"}).err, "longer than 4096 bytes"));
}

// A dictionary replaced in place (cp truncates, then writes) while exports and searches read it:
// each run reports an error or reads the file, and none dies of a signal.
TEST_F(OtherPrograms, AFileCutShortUnderItsReadersNeverCrashesThem)
{
    const std::string dict = makeDictionary("big.dll", csvOf("term", 0, 30000));
    const std::string full = testsupport::readFile(dict);
    std::atomic<bool> done{false};
    std::vector<int> statuses;
    std::mutex lock;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            while (!done) {
                const ProcessResult result =
                    r == 2 ? tool({"search", dict, "term 29999", "--wildcard"}) : tool({"export", dict});
                std::lock_guard<std::mutex> guard(lock);
                statuses.push_back(result.status);
            }
        });
    }
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        std::filesystem::resize_file(dict, random() % full.size());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        std::ofstream(dict, std::ios::binary | std::ios::trunc) << full;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    ASSERT_FALSE(statuses.empty());
    for (int status : statuses)
        EXPECT_TRUE(status == 0 || status == 2) << "a reader ended with status " << status;
}

TEST_F(OtherPrograms, LinksAndPermissionsAreKept)
{
    const std::string update = makeDictionary("update.dll", csvOf("new", 0, 2));

    // A symbolic link stays a link, and the file it names takes the rows.
    std::filesystem::create_directory(m_folder.file("real"));
    const std::string real = makeDictionary("real/dict.dll", csvOf("local", 0, 2));
    const std::string link = m_folder.file("link.dll");
    std::filesystem::create_symlink("real/dict.dll", link);
    EXPECT_EQ(tool({"merge", link, update}).out, "added 2\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::mdbCount(real, "astro"), 4);

    // A second hard link is not split from the first in silence.
    const std::string twin = m_folder.file("twin.dll");
    ASSERT_EQ(::link(real.c_str(), twin.c_str()), 0);
    const std::string before = testsupport::readFile(real);
    const ProcessResult refused = tool({"merge", twin, makeDictionary("more.dll", csvOf("more", 0, 1))});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err, "2 hard links")) << refused.err;
    EXPECT_EQ(testsupport::readFile(real), before);
    std::filesystem::remove(twin);

    // A new dictionary honours the umask, password or not.
    const mode_t old = ::umask(077);
    const std::string secret = makeDictionary("secret.dll", csvOf("s", 0, 1));
    ::umask(old);
    struct stat made {};
    ASSERT_EQ(::stat(secret.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);

    // A read-only file in a folder the user may write is refused as the window refuses it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rest needs root to hand files to nobody";
    const std::filesystem::path mine = m_folder.path() / "nobody";
    std::filesystem::create_directory(mine);
    const std::string readOnly = (mine / "dict.dll").string();
    std::filesystem::copy_file(real, readOnly);
    for (const std::string& p : {mine.string(), readOnly})
        ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string readOnlyBefore = testsupport::readFile(readOnly);
    testsupport::ProcessOptions nobody;
    nobody.asNobody = true;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"merge", readOnly, update}, {"append", readOnly, "astro", update + ".csv"}}) {
        const ProcessResult r = tool(args, nobody);
        EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, readOnly + ": the file is read-only")) << r.err;
    }
    EXPECT_EQ(testsupport::readFile(readOnly), readOnlyBefore);
    struct stat st {};
    ASSERT_EQ(::stat(readOnly.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// create --from keeps the CSV's order exactly, and append puts every new row after every existing
// one, rows of very different lengths notwithstanding; mdbtools reads the same order.
TEST_F(OtherPrograms, RowsStayInTheOrderTheyWereAdded)
{
    auto key = [](int i) {
        return "Key " + std::to_string(i) + std::string(std::size_t(i * 7919 % 240), 'k');
    };
    auto rows = [&](int from, int to) {
        std::string csv;
        for (int i = from; i < to; ++i)
            csv += key(i) + ",https://example.org/" + std::to_string(i) +
                   std::string(std::size_t(i * 104729 % 230), 'l') + ",astro\r\n";
        return csv;
    };
    const std::string header = "Key,Link,Names\r\n";
    const std::string dict = makeDictionary("order.dll", header + rows(0, 3000));
    EXPECT_TRUE(tool({"export", dict}).out == header + rows(0, 3000))
        << "create --from lists the CSV's order";
    const ProcessResult added =
        tool({"append", dict, "astro", m_folder.write("more.csv", header + rows(3000, 5000))});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(tool({"export", dict}).out == header + rows(0, 5000))
        << "appended rows come after the others";
    const testsupport::MdbTable theirs = testsupport::mdbExport(dict, "astro");
    ASSERT_EQ(theirs.rows.size(), 5000u) << theirs.error;
    for (std::size_t i = 0; i < theirs.rows.size(); ++i)
        ASSERT_EQ(theirs.rows[i][0], key(int(i))) << "mdb-export, row " << i;
}

// What export writes, append takes back as the same stored value, at the limits of each type.
TEST_F(OtherPrograms, ExportedExtremesAppendBack)
{
    const std::string path = m_folder.file("extremes.dll");
    using jet::ColumnType;
    const jet::TableSpec spec{
        "Limits",
        {{"Single", ColumnType::Single},
         {"Double", ColumnType::Double},
         {"Money", ColumnType::Currency},
         {"When", ColumnType::DateTime},
         {"Id", ColumnType::Guid},
         {"Name", ColumnType::Text, 10}},
        {{"3.4028235e+38", "1.7976931348623157e+308", "922337203685477.5807", "9999-12-31 23:59:59",
          "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", ""},
         {"-3.4028235e+38", "-1.7976931348623157e+308", "-922337203685477.5808", "0100-01-01 00:00:00",
          "{00000000-0000-0000-0000-000000000000}", std::nullopt},
         {"1e-45", "5e-324", "0.0001", "1899-12-30 00:00:00", std::nullopt, "x"}}};
    ASSERT_TRUE(jet::createDatabase(path, jet::Version::Jet4, kPassword, {spec}));
    const ProcessResult exported = tool({"export", path, "Limits"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const ProcessResult added = tool({"append", path, "Limits", m_folder.write("limits.csv", exported.out)});
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string header = exported.out.substr(0, exported.out.find('\n') + 1);
    EXPECT_EQ(tool({"export", path, "Limits"}).out, exported.out + exported.out.substr(header.size()));
}

TEST_F(OtherPrograms, ArgumentsThatMayHoldAPasswordAreNeverEchoed)
{
    const std::string dict = makeDictionary("d.dll", csvOf("local", 0, 1));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-p" + kPassword, "info", dict},
                                               {"--pw=" + kPassword, "info", dict},
                                               {"-x" + kPassword, "info", dict},
                                               {kPassword, dict},
                                               {"create", m_folder.file("n.dll"), "--format", kPassword}}) {
        const ProcessResult r = tool(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_FALSE(contains(r.err, kPassword)) << r.err;
    }
    EXPECT_TRUE(contains(tool({"frobnicate", dict}).err, "unknown command frobnicate"));
}

TEST_F(OtherPrograms, AnUpdateFileThatCannotBeReadIsAFileError)
{
    const std::string dict = makeDictionary("d.dll", csvOf("local", 0, 1));
    const std::string empty = makeDictionary("empty.dll", "Key,Link\r\n");
    struct Case {
        std::string update;
        int status;
    } cases[] = {
        {m_folder.file("absent.dll"), 2},
        {m_folder.write("junk.dll", std::string(8192, 'j')), 2},
        {empty, 1},
    };
    for (const Case& c : cases) {
        const ProcessResult r = tool({"merge", dict, c.update});
        EXPECT_EQ(r.status, c.status) << c.update << ": " << r.err;
        EXPECT_EQ(r.out, "There is nothing to Update\n");
    }
}

} // namespace
