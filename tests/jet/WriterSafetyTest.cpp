// Other programs and odd files: one writer at a time, no hang on a FIFO or a device, no crash when
// the file shrinks under a reader, links and permissions kept.

#include "JetTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace jet;
using namespace jettest;
using namespace std::chrono_literals;

namespace {

const uid_t kNobody = 65534;

TableSpec dictionary(int rows)
{
    TableSpec t{"astro", {{"Key", ColumnType::Text, 100}, {"Notes", ColumnType::Memo}}, {}};
    for (int i = 0; i < rows; ++i)
        t.rows.push_back({"key " + std::to_string(i), std::string(i % 7 == 0 ? 5000 : 10, 'n')});
    return t;
}

Row row(const std::string& key)
{
    return {key, std::string("note")};
}

// Appends one row through a connection of its own and commits; the first error, or "".
std::string appendOne(const std::string& path, const std::string& key, std::chrono::milliseconds wait = 200ms)
{
    auto db = Database::open(path, "", OpenMode::ReadWrite, wait);
    if (!db)
        return db.error().message;
    if (auto done = (*db)->table("astro").value()->append(row(key)); !done)
        return done.error().message;
    if (auto done = (*db)->commit(); !done)
        return done.error().message;
    return "";
}

std::vector<std::string> keys(const std::string& path)
{
    std::vector<std::string> out;
    for (const Row& r : readAll(path, "", "astro"))
        out.push_back(r[0].value_or("(null)"));
    return out;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs fn in a child process as the unprivileged user nobody; its exit status, or -1.
template <typename F> int asNobody(F fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(100);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WriterSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.file("astrology.dll");
        ASSERT_TRUE(createDatabase(m_path, Version::Jet4, "", {dictionary(300)}).ok());
    }
    TempDir m_dir;
    std::string m_path;
};

TEST_F(WriterSafety, ASecondWriterWaitsThenFailsWhileReadersGoOn)
{
    auto first = Database::open(m_path, "", OpenMode::ReadWrite);
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_TRUE((*first)->table("astro").value()->append(row("first")).ok());

    auto started = std::chrono::steady_clock::now();
    std::string refused = appendOne(m_path, "second", 300ms);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(refused, m_path + " is being updated by another program");
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(keys(m_path).size(), 300u) << "a reader needs no lock";

    // The lock passes to the file the commit put in place, and stays until the connection closes.
    ASSERT_TRUE((*first)->commit().ok());
    EXPECT_EQ(appendOne(m_path, "second", 100ms), m_path + " is being updated by another program");
    first->reset();
    EXPECT_EQ(appendOne(m_path, "second"), "");
    std::vector<std::string> all = keys(m_path);
    ASSERT_EQ(all.size(), 302u);
    EXPECT_EQ(all[300], "first");
    EXPECT_EQ(all[301], "second");
}

// Writers that wait for each other in turn: each one that waited takes the lock of the file its
// predecessor renamed into place, and no writer's row is lost.
TEST_F(WriterSafety, WritersInTurnLoseNothing)
{
    const int writers = 8;
    std::vector<std::string> errors(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i)
        threads.emplace_back([&, i] { errors[i] = appendOne(m_path, "writer " + std::to_string(i), 20s); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < writers; ++i)
        EXPECT_EQ(errors[i], "") << "writer " << i;
    std::vector<std::string> all = keys(m_path);
    ASSERT_EQ(all.size(), 300u + writers);
    for (int i = 0; i < writers; ++i)
        EXPECT_EQ(std::count(all.begin(), all.end(), "writer " + std::to_string(i)), 1) << i;
}

TEST_F(WriterSafety, OnlyRegularFilesAreOpenedAndNothingBlocks)
{
    std::string fifo = m_dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {fifo, "is a FIFO"},
        {"/dev/zero", "is a device"},
        {"/dev/null", "is a device"},
        {m_dir.path(), "is a folder"},
    };
    for (const Case& c : cases) {
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            auto started = std::chrono::steady_clock::now();
            auto db = Database::open(c.path, "", mode);
            EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.path; // not waited on
            ASSERT_FALSE(db.ok()) << c.path;
            EXPECT_TRUE(contains(db.error().message, c.path + ": " + c.says)) << db.error().message;
        }
    }
}

// A file truncated and rewritten in place (as cp does) under readers that scan it and under a
// writer about to commit: each sees the old contents or an error, and none dies of a signal.
TEST_F(WriterSafety, AFileThatShrinksUnderItsReadersGivesErrorsNotSignals)
{
    const std::vector<std::uint8_t> full = readBytes(m_path);
    ASSERT_GT(full.size(), 40000u);
    pid_t pid = fork();
    if (pid == 0) {
        int outcome = 0;
        for (int round = 0; round < 40; ++round) {
            auto db = Database::open(m_path, "");
            if (!db)
                continue; // caught while short: refused, which is fine
            auto table = (*db)->table("astro");
            if (!table)
                continue;
            // Shrink it under the open connection, then read everything.
            std::filesystem::resize_file(m_path, round % 2 ? 8192 : full.size() / 2);
            auto cursor = (*table)->rows();
            while (cursor->next())
                for (std::size_t c = 0; c < 2; ++c)
                    (void)cursor->value(c);
            if (!cursor->error())
                outcome = 1; // the reader must notice that pages are missing
            writeBytes(m_path, full);
        }
        _exit(outcome);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a shrunk file read to its end without an error";

    // A writer whose file shrinks before it commits refuses; the file keeps what it holds.
    auto db = Database::open(m_path, "", OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)->table("astro").value()->append(row("late")).ok());
    std::filesystem::resize_file(m_path, full.size() / 2);
    auto done = (*db)->commit();
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(std::filesystem::file_size(m_path), full.size() / 2);
}

// A writer killed during its commit leaves its working copy behind (as big as the dictionary); the
// next writer, holding the lock, removes it, and leaves every other file alone.
TEST_F(WriterSafety, AWorkingCopyLeftByAKilledWriterIsRemovedByTheNext)
{
    const std::string stale = m_dir.file(".astrology.dll.Ab3xY9.working");
    std::filesystem::copy_file(m_path, stale);
    const std::vector<std::string> others = {".astrology.dll.backup", ".astrology.dll.Ab3xY9",
                                             ".astrology.dll.Ab3xY9z.working", ".other.dll.Ab3xY9.working",
                                             "astrology.dll.Ab3xY9.working"};
    for (const std::string& name : others)
        std::filesystem::copy_file(m_path, m_dir.file(name));

    auto reader = Database::open(m_path, "");
    ASSERT_TRUE(reader.ok());
    EXPECT_TRUE(std::filesystem::exists(stale)) << "a reader removes nothing";
    EXPECT_EQ(appendOne(m_path, "after the kill"), "");
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(m_dir.file(name))) << name;
    EXPECT_EQ(keys(m_path).back(), "after the kill");
}

TEST_F(WriterSafety, AWriteThroughASymbolicLinkUpdatesTheFileItNames)
{
    std::filesystem::create_directory(m_dir.file("real"));
    std::string real = m_dir.file("real/dict.dll");
    std::filesystem::rename(m_path, real);
    std::string link = m_dir.file("link.dll");
    std::filesystem::create_symlink("real/dict.dll", link);

    EXPECT_EQ(appendOne(link, "through the link"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "real/dict.dll");
    EXPECT_EQ(keys(real).back(), "through the link");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.file("real")),
                            std::filesystem::directory_iterator()),
              1)
        << "no working copy is left beside the file";
}

TEST_F(WriterSafety, AFileWithOtherHardLinksIsRefusedUnchanged)
{
    std::string other = m_dir.file("other.dll");
    ASSERT_EQ(link(m_path.c_str(), other.c_str()), 0);
    auto original = readBytes(m_path);
    std::string error = appendOne(m_path, "split");
    EXPECT_TRUE(contains(error, m_path + ": the file has 2 hard links")) << error;
    EXPECT_EQ(readBytes(m_path), original);
    struct stat a {
    }, b{};
    ASSERT_EQ(stat(m_path.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "both names still name one file";
}

// Root may write anything, so these run as nobody in a child.
TEST_F(WriterSafety, ReadOnlyFilesAreRefusedAndOwnersAndGroupsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to nobody";
    ASSERT_EQ(chown(m_dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(m_path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
    auto original = readBytes(m_path);
    EXPECT_EQ(asNobody([&] {
                  std::string error = appendOne(m_path, "read-only");
                  return contains(error, m_path + ": the file is read-only") ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(m_path), original);

    // A file of another owner that this user may write is not taken over by a replacement.
    ASSERT_EQ(chown(m_path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0666), 0);
    EXPECT_EQ(asNobody([&] {
                  std::string error = appendOne(m_path, "taken over");
                  return contains(error, "belongs to another user or group") ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(m_path), original);

    // Root's writes keep the owner and group too.
    ASSERT_EQ(chown(m_path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(m_path.c_str(), 0640), 0);
    EXPECT_EQ(appendOne(m_path, "kept"), "");
    struct stat st {};
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriterSafety, NewFilesHonourTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    } cases[] = {{077, 0600}, {022, 0644}, {002, 0664}};
    for (const Case& c : cases) {
        std::string path = m_dir.file("new" + std::to_string(c.umask) + ".dll");
        mode_t old = umask(c.umask);
        auto done = createDatabase(path, Version::Jet4, "secret", {dictionary(1)});
        umask(old);
        ASSERT_TRUE(done.ok()) << done.error().message;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask;
    }
}

} // namespace
