// Commits are all or nothing: the original stays as it was until the working copy is complete and
// renamed over it, whatever fails and whenever the process dies.

#include "JetTestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jet;
using namespace jettest;

namespace {

const int kBatch = 400;

TableSpec dictionary(int rows)
{
    TableSpec t{
        "astro",
        {{"Key", ColumnType::Text, 100}, {"Link", ColumnType::Text, 200}, {"Notes", ColumnType::Memo}},
        {}};
    t.columns[0].indexed = true; // the commit writes the index's pages with the rows
    for (int i = 0; i < rows; ++i)
        t.rows.push_back({"key " + std::to_string(i), "https://example.org/" + std::to_string(i),
                          std::string(i % 50, 'n')});
    return t;
}

// Appends a batch of rows and commits; the error of the first step that fails.
std::optional<std::string> appendBatch(const std::string& path)
{
    auto db = Database::open(path, "", OpenMode::ReadWrite);
    if (!db)
        return db.error().message;
    auto table = (*db)->table("astro");
    if (!table)
        return table.error().message;
    for (int i = 0; i < kBatch; ++i)
        if (auto done =
                (*table)->append({"batch " + std::to_string(i), std::string("link"), std::string(3000, 'm')});
            !done)
            return done.error().message;
    if (auto done = (*db)->commit(); !done)
        return done.error().message;
    return std::nullopt;
}

// Runs fn in a child process and returns its exit status (fn's return value), or -1.
template <typename F> int inChild(F fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> folderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Commit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.file("astrology.dll");
        ASSERT_TRUE(createDatabase(m_path, Version::Jet4, "", {dictionary(50)}).ok());
    }
    TempDir m_dir;
    std::string m_path;
};

TEST_F(Commit, KeepsThePermissionsOfTheOriginal)
{
    ASSERT_EQ(chmod(m_path.c_str(), 0640), 0);
    ASSERT_FALSE(appendBatch(m_path).has_value());
    struct stat st {};
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"astrology.dll"})
        << "no working copy is left";
    EXPECT_EQ(readAll(m_path, "", "astro").size(), 50u + kBatch);
}

TEST_F(Commit, RefusesWhenTheFileWasReplacedMeanwhile)
{
    auto db = Database::open(m_path, "", OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(
        (*db)->table("astro").value()->append({std::string("mine"), std::nullopt, std::nullopt}).ok());
    std::string other = m_dir.file("other.dll");
    ASSERT_TRUE(createDatabase(other, Version::Jet4, "", {dictionary(3)}).ok());
    ASSERT_EQ(rename(other.c_str(), m_path.c_str()), 0);
    auto replacement = readBytes(m_path);

    auto done = (*db)->commit();
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().message.find("changed on disk"), std::string::npos) << done.error().message;
    EXPECT_EQ(readBytes(m_path), replacement);
}

// As root, folder permissions do not stop writes; the child drops to an unprivileged user first, so
// the working copy really cannot be created in the read-only folder.
TEST_F(Commit, FailsCleanlyInAReadOnlyFolder)
{
    auto original = readBytes(m_path);
    // The file itself is the user's to write; only the folder stands in the way.
    ASSERT_EQ(chown(m_path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0555), 0);
    int status = inChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 3;
        auto error = appendBatch(m_path);
        if (!error)
            return 1;
        return error->find("working copy") != std::string::npos && error->find(m_path) != std::string::npos
                   ? 0
                   : 2;
    });
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(m_path), original);
    EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"astrology.dll"});
}

// A full disk, stood in for by a file size limit: writing the working copy fails part way.
TEST_F(Commit, FailsCleanlyWhenTheDiskIsFull)
{
    auto original = readBytes(m_path);
    int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = original.size() + 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
        auto error = appendBatch(m_path);
        if (!error)
            return 1;
        return error->find("cannot write") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(m_path), original);
    EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"astrology.dll"});
}

// A process appending and committing is killed at random moments; every time, the file opens and
// holds either all of that batch or none of it.
TEST_F(Commit, AKillAtAnyMomentLeavesTheOldOrTheNewFile)
{
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(inChild([&] { return appendBatch(m_path) ? 1 : 0; }), 0);
    auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::size_t rows = 50 + kBatch;

    std::mt19937 random(12345);
    // Most of a run is appending in memory; the kills cluster around its end, where the commit writes.
    std::uniform_int_distribution<long> delay(long(span.count() / 2), long(span.count() * 3 / 2));
    int completed = 0, interrupted = 0;
    for (int round = 0; round < 60; ++round) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(appendBatch(m_path) ? 1 : 0);
        usleep(useconds_t(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        auto db = Database::open(m_path, "");
        ASSERT_TRUE(db.ok()) << "round " << round << ": " << db.error().message;
        std::vector<Row> all = readAll(**db, "astro");
        ASSERT_TRUE(all.size() == rows || all.size() == rows + kBatch)
            << "round " << round << ": " << all.size();
        ASSERT_EQ((*db)->table("astro").value()->rowCount(), all.size());
        ASSERT_EQ((*db)->table("astro").value()->checkIndexes().problems, std::vector<std::string>{})
            << "round " << round;
        if (all.size() == rows + kBatch) {
            rows += kBatch;
            ++completed;
        } else {
            ++interrupted;
        }
        // A killed commit may leave its working copy behind; it never replaces the file.
        for (const std::string& name : folderEntries(m_dir.path()))
            if (name != "astrology.dll")
                std::filesystem::remove(m_dir.file(name));
    }
    EXPECT_GT(interrupted, 0);
    RecordProperty("completed", completed);
    EXPECT_EQ(mdbCount(m_path, "astro"), long(rows));
}

} // namespace

// A writer starts its working copy as it opens the file; one that ends without committing, with or
// without rows appended, removes it and leaves the file as it was.
TEST_F(Commit, AWriterThatEndsWithoutCommittingLeavesNothingBeside)
{
    const std::vector<std::uint8_t> original = readBytes(m_path);
    for (const int appended : {0, kBatch}) {
        SCOPED_TRACE(appended);
        {
            auto db = Database::open(m_path, "", OpenMode::ReadWrite);
            ASSERT_TRUE(db.ok()) << db.error().message;
            auto table = (*db)->table("astro");
            ASSERT_TRUE(table.ok());
            for (int i = 0; i < appended; ++i)
                ASSERT_TRUE(
                    (*table)->append({"late " + std::to_string(i), std::string("link"), std::string()}).ok());
        }
        EXPECT_EQ(readBytes(m_path), original);
        EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"astrology.dll"});
    }
}

// The first commit of a connection completes the copy begun at the opening; a later one writes its
// copy whole. Both keep every row.
TEST_F(Commit, EachOfTwoCommitsOfOneWriterKeepsItsRows)
{
    auto db = Database::open(m_path, "", OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok()) << db.error().message;
    auto table = (*db)->table("astro");
    ASSERT_TRUE(table.ok());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kBatch; ++i)
            ASSERT_TRUE((*table)
                            ->append({"round " + std::to_string(round) + " " + std::to_string(i),
                                      std::string("link"), std::string(3000, 'm')})
                            .ok());
        ASSERT_TRUE((*db)->commit().ok());
        EXPECT_EQ(readAll(m_path, "", "astro").size(), 50u + kBatch * (round + 1)) << round;
        EXPECT_EQ(folderEntries(m_dir.path()), std::vector<std::string>{"astrology.dll"}) << round;
    }
}
