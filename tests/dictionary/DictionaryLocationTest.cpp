/*
 * Checks which dictionary file is read and written when the installed one cannot be replaced, and
 * how a user's own copy takes over rows from a newer installed file. The tests lay out an
 * installed folder and a data folder, lock one by its permissions and run the store in a forked
 * child without root's rights. The child reports through its exit status, where 0 is success and
 * other numbers name the step that failed. The upgrade tests share UpgradeFiles, whose stamp file
 * decides whether the installed rows are still to be taken.
 */
#include "dictionary/DictionaryLocation.h"

#include "DictionaryFiles.h"
#include "config/Configuration.h"
#include "dictionary/Store.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dictionary;
using dictionary::DictionaryRecord;

// All four combinations of the two flags: the copy is chosen only when the configured file cannot
// be replaced and a copy exists.
TEST(DictionaryLocation, UserCopyIsReadOnlyWhenTheConfiguredFileCannotBeReplaced)
{
    struct Case {
        bool replaceable;
        bool userCopyExists;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, "configured"},
        {true, true, "configured"},
        {false, false, "configured"},
        {false, true, "copy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveDictionaryPath("configured", "copy", c.replaceable, c.userCopyExists), c.expected)
            << c.replaceable << c.userCopyExists;
}

namespace {

// Runs body in a child that cannot write the installed folder: as root, permissions do not
// apply, so the child drops to the unprivileged user first. Returns the child's exit status.
template <typename Body> int inUnprivilegedChild(Body body)
{
    // The fork gives the child its own environment, umask, user and configuration, so what the
    // body changes there does not reach later tests.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to go first: once the user is no longer root, the process may not change
        // its group. Status 90 lies outside the small numbers the bodies return, so a failed drop
        // is told apart from a failed step.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus the signal's number, for example 139 for signal 11,
    // so a crash cannot look like the 0 of a success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(DictionaryLocation, FirstUpdateCopiesAReadOnlyDictionaryIntoTheUserFolder)
{
    testsupport::TempFolder temp;
    const auto installed = temp.path() / "installed";
    const auto data = temp.path() / "data";
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(data);
    const std::string dictionary = (installed / "astrology.dll").string();
    temp.write("installed/astrology.dll", "the installed dictionary");
    // Without write permission on the folder no file can be created or renamed in it, so the
    // dictionary there cannot be replaced. The file has to be written before this.
    std::filesystem::permissions(installed, std::filesystem::perms(0555));
    // The child may run as another user than the one who made the folder, so everybody gets write
    // access.
    std::filesystem::permissions(data, std::filesystem::perms(0777));

    const int status = inUnprivilegedChild([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        auto c = config::Configuration::defaults(installed.string());
        config::set(c);
        if (DictionaryPath() != QString::fromStdString(dictionary))
            return 1; // no copy yet: the installed file is read
        ::umask(077);
        // This call makes the copy; the checks below depend on it having run, and the one above on
        // it not having run.
        const jet::Result<QString> made = WritableDictionaryPath();
        const QString writable = made ? made.value() : QString();
        // A failed result leaves writable empty, which fails here too. The second half shows that
        // the copy really lands below the folder given in XDG_DATA_HOME.
        if (writable != UserDictionaryPath() || !writable.startsWith(QString::fromStdString(data.string())))
            return 2;
        struct stat st {};
        // The mask 07777 drops the file type bits and keeps the permissions. With umask 077 a file
        // asked for with 0666 ends up as 0600.
        if (::stat(QFile::encodeName(writable).constData(), &st) != 0 || (st.st_mode & 07777) != 0600)
            return 6; // the new copy (which may hold a password) honours the umask
        QFile copy(writable);
        if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != "the installed dictionary")
            return 3;
        if (DictionaryPath() != writable)
            return 4; // from now on the user's copy is the dictionary
        if (const jet::Result<QString> again = WritableDictionaryPath(); !again || again.value() != writable)
            return 5; // a second update writes into the same copy
        return 0;
    });
    // Restored before the check, since an owner other than root cannot delete a file from a folder
    // without write permission.
    std::filesystem::permissions(installed, std::filesystem::perms(0755));
    EXPECT_EQ(status, 0);
}

// Each case has an installed dictionary holding only Sun. An update that brings nothing new must
// succeed without leaving a copy behind; one with Mars makes a copy of two rows.
TEST(DictionaryLocation, UpdateOfAReadOnlyDictionaryWritesOnlyTheUserCopyAndOnlyWhenItAddsRows)
{
    using Kind = MergeOutcome::Kind;
    const DictionaryRecord sun{QStringLiteral("Sun"), QStringLiteral("u:sun"), QStringLiteral("astro")};
    const DictionaryRecord mars{QStringLiteral("Mars"), QStringLiteral("u:mars"), QStringLiteral("astro")};
    struct Case {
        const char* name;
        std::vector<DictionaryRecord> update; // empty: a file that is no database at all
        Kind kind;
        bool copyMade;
    };
    const Case cases[] = {
        {"not a dictionary", {}, Kind::NothingToUpdate, false},
        {"nothing new", {sun}, Kind::Merged, false},
        {"one new row", {sun, mars}, Kind::Merged, true},
    };
    // Set in the parent as well, because the parent itself reads the installed dictionary at the
    // end of each case.
    testfiles::usePassword(testfiles::kPassword);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        const auto installed = temp.path() / "installed";
        const auto data = temp.path() / "data";
        std::filesystem::create_directories(installed);
        std::filesystem::create_directories(data);
        std::filesystem::permissions(data, std::filesystem::perms(0777));
        const std::string dictionary = (installed / "astrology.dll").string();
        ASSERT_EQ(testfiles::makeDictionary(dictionary, jet::Version::Jet4, {sun}), "");
        const std::string update = temp.file("update.mdb");
        if (c.update.empty())
            temp.write("update.mdb", "not a database");
        else
            ASSERT_EQ(testfiles::makeDictionary(update, jet::Version::Jet4, c.update), "");
        // Locked only now, because creating the dictionary needs a writable folder.
        std::filesystem::permissions(installed, std::filesystem::perms(0555));

        const int status = inUnprivilegedChild([&] {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            auto configuration = config::Configuration::defaults(installed.string());
            // The defaults replace the whole configuration, so the password has to be put in again
            // before the store opens a file.
            configuration.DatabasePassword = testfiles::kPassword;
            config::set(configuration);
            const jet::Result<MergeOutcome> outcome = MergeIntoUserDictionary(QString::fromStdString(update));
            if (!outcome || outcome->kind != c.kind)
                return 1;
            // The copy must exist exactly when rows were added, so a copy left by a merge that
            // added nothing fails here.
            if (QFileInfo::exists(UserDictionaryPath()) != c.copyMade)
                return 2;
            if (c.copyMade) {
                // Two rows are Sun from the installed file and Mars from the update. The copy must
                // also have become the dictionary that is read.
                const auto rows = testfiles::readDictionary(UserDictionaryPath().toStdString());
                if (!rows || rows->size() != 2 || DictionaryPath() != UserDictionaryPath())
                    return 3;
            }
            return 0;
        });
        std::filesystem::permissions(installed, std::filesystem::perms(0755));
        EXPECT_EQ(status, 0);
        const auto original = testfiles::readDictionary(dictionary);
        // Stops the test on a failed read, as the next line dereferences the result.
        ASSERT_TRUE(original);
        EXPECT_EQ(original->size(), 1u); // the installed dictionary is never written
    }
}

namespace {

// The links differ, and it is by link that a merge tells known rows from new ones. The Names text
// is the marker a merge expects in each row.
const DictionaryRecord kSun{QStringLiteral("Sun"), QStringLiteral("u:sun"), QStringLiteral("astro")};
const DictionaryRecord kMoon{QStringLiteral("Moon"), QStringLiteral("u:moon"), QStringLiteral("astro")};
const DictionaryRecord kMars{QStringLiteral("Mars"), QStringLiteral("u:mars"), QStringLiteral("astro")};
const DictionaryRecord kVenus{QStringLiteral("Venus"), QStringLiteral("u:venus"), QStringLiteral("astro")};
const DictionaryRecord kMine{QStringLiteral("Mine"), QStringLiteral("u:mine"), QStringLiteral("astro")};

// An installed dictionary and a user's copy that took it and gained a row of its own.
struct UpgradeFiles {
    // Has to stay the first member: the paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    testsupport::TempFolder temp;
    std::string installed = temp.file("installed.dll");
    std::string copy = temp.file("data/astrology.dll");
    // Absent until the first successful take, which writes it to remember the installed
    // dictionary.
    std::string stamp = temp.file("data/installed-dictionary");

    UpgradeFiles()
    {
        testfiles::usePassword(testfiles::kPassword);
        std::filesystem::create_directories(temp.path() / "data");
        // Folder and copy are open to everybody, so that in the child a take fails because of the
        // damage under test and not because the files belong to another user.
        std::filesystem::permissions(temp.path() / "data", std::filesystem::perms(0777));
        EXPECT_EQ(testfiles::makeDictionary(installed, jet::Version::Jet4, {kSun, kMoon}), "");
        EXPECT_EQ(testfiles::makeDictionary(copy, jet::Version::Jet4, {kSun, kMoon, kMine}), "");
        std::filesystem::permissions(copy, std::filesystem::perms(0666));
    }
    // A new package's dictionary: a new file in place of the old one.
    void install(const std::vector<DictionaryRecord>& rows)
    {
        // Removing the old file first makes this a new file rather than an overwritten one, as a
        // package would install it.
        std::filesystem::remove(installed);
        EXPECT_EQ(testfiles::makeDictionary(installed, jet::Version::Jet4, rows), "");
    }
    jet::Result<UpgradeOutcome> take() const
    {
        return TakeInstalledRows(QString::fromStdString(installed), QString::fromStdString(copy),
                                 QString::fromStdString(stamp));
    }
};

// What a start did, in one word.
enum class Took { Nothing, Merged, Failed };
Took took(const jet::Result<UpgradeOutcome>& outcome)
{
    // The failure is tested first, because merged can only be read from an outcome that exists.
    // Merged means that a merge ran, even one that added no rows.
    return !outcome ? Took::Failed : outcome->merged ? Took::Merged : Took::Nothing;
}

} // namespace

// Follows one copy through several starts: the first take without a stamp, a new installed file,
// and repeated takes that must change nothing.
TEST(DictionaryUpgrade, ANewInstalledDictionaryReachesTheCopyOnceAndTheUsersRowsStay)
{
    UpgradeFiles files;
    // A copy made before installed dictionaries were remembered: a dry run finds nothing new.
    const std::string before = testsupport::readFile(files.copy);
    // Sun and Moon are already in the copy, so the merge runs but adds nothing, and the bytes stay
    // the same.
    EXPECT_EQ(took(files.take()), Took::Merged);
    EXPECT_EQ(testsupport::readFile(files.copy), before);
    EXPECT_TRUE(std::filesystem::exists(files.stamp));
    EXPECT_EQ(took(files.take()), Took::Nothing);

    files.install({kSun, kMoon, kMars, kVenus});
    const jet::Result<UpgradeOutcome> upgraded = files.take();
    ASSERT_EQ(took(upgraded), Took::Merged);
    // Of the four installed rows Sun and Moon are known by their links, which leaves Mars and
    // Venus.
    EXPECT_EQ(upgraded->added, 2);
    // New rows go to the end, so the user's own row keeps its place before them.
    EXPECT_EQ(testfiles::readDictionary(files.copy),
              (std::vector<DictionaryRecord>{kSun, kMoon, kMine, kMars, kVenus}));

    // Taken once: the next starts leave the copy alone, also when a reinstall touches the file.
    const std::string merged = testsupport::readFile(files.copy);
    EXPECT_EQ(took(files.take()), Took::Nothing);
    // Only the time changes, not the contents. A take that went by the time alone would merge
    // again and answer Merged.
    std::filesystem::last_write_time(files.installed,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_EQ(took(files.take()), Took::Nothing);
    EXPECT_EQ(testsupport::readFile(files.copy), merged);
}

// Each case breaks one thing after a good first take. The failed take must leave both the copy and
// the stamp untouched, since a stamp written too early would keep the rows from being tried again.
TEST(DictionaryUpgrade, AFailedUpgradeLeavesTheCopyAsItWasAndIsTriedAgain)
{
    struct Case {
        const char* name;
        std::function<void(UpgradeFiles&)> breakIt;
    };
    const Case cases[] = {
        {"a row of the installed file is not a dictionary row",
         [](UpgradeFiles& f) {
             // The capital letter makes the marker wrong. Mars comes before this row and is new,
             // so a merge that kept the rows read so far would change the copy and be noticed.
             DictionaryRecord odd = kVenus;
             odd.Names = QStringLiteral("Astro");
             f.install({kSun, kMars, odd});
         }},
        {"the installed file is not a dictionary",
         [](UpgradeFiles& f) {
             std::filesystem::remove(f.installed);
             f.temp.write("installed.dll", "not a database");
         }},
        {"the copy's folder cannot be written",
         [](UpgradeFiles& f) {
             // Mars gives the take something to write; with no new row the locked folder might not
             // matter.
             f.install({kSun, kMoon, kMars});
             std::filesystem::permissions(f.temp.path() / "data", std::filesystem::perms(0555));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeFiles files;
        // The first take writes the stamp, so that there is one to compare and the later take is a
        // true upgrade.
        ASSERT_EQ(took(files.take()), Took::Merged);
        const std::string stampBefore = testsupport::readFile(files.stamp);
        c.breakIt(files);
        const std::string before = testsupport::readFile(files.copy);
        // The child cannot write what its permissions forbid, as root could.
        const int status = inUnprivilegedChild([&] {
            const jet::Result<UpgradeOutcome> outcome = files.take();
            // Here 0 means that the take failed as it should and said why.
            return !outcome && !outcome.error().message.empty() ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(testsupport::readFile(files.copy), before);
        EXPECT_EQ(testsupport::readFile(files.stamp), stampBefore);

        // Once the cause is gone, the next start takes the rows.
        std::filesystem::permissions(files.temp.path() / "data", std::filesystem::perms(0777));
        // A fresh file also repairs the two cases that spoiled the installed one.
        files.install({kSun, kMoon, kMars});
        const jet::Result<UpgradeOutcome> retried = files.take();
        ASSERT_EQ(took(retried), Took::Merged);
        // Only Mars is new. A 0 here would mean that the failed take had left rows behind.
        EXPECT_EQ(retried->added, 1);
    }
}

// Runs one user through three stages: no copy yet, the first update, and the next start after it.
TEST(DictionaryUpgrade, OnlyAUserWhoseCopyIsTheDictionaryIsUpgraded)
{
    testsupport::TempFolder temp;
    const auto installed = temp.path() / "installed";
    const auto data = temp.path() / "data";
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(data);
    std::filesystem::permissions(data, std::filesystem::perms(0777));
    const std::string dictionary = (installed / "astrology.dll").string();
    testfiles::usePassword(testfiles::kPassword);
    ASSERT_EQ(testfiles::makeDictionary(dictionary, jet::Version::Jet4, {kSun}), "");
    const std::string update = temp.file("update.dll");
    ASSERT_EQ(testfiles::makeDictionary(update, jet::Version::Jet4, {kMine}), "");
    std::filesystem::permissions(installed, std::filesystem::perms(0555));

    const int status = inUnprivilegedChild([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        auto configuration = config::Configuration::defaults(installed.string());
        configuration.DatabasePassword = testfiles::kPassword;
        config::set(configuration);
        // A user who never updated reads the installed file: nothing is made.
        if (took(UpgradeUserDictionary()) != Took::Nothing || QFileInfo::exists(InstalledStampPath()))
            return 1;
        // The first update makes the copy and remembers the installed dictionary it came from.
        const jet::Result<MergeOutcome> merged = MergeIntoUserDictionary(QString::fromStdString(update));
        // Mine is the one row the installed dictionary lacks. The stamp has to be written together
        // with the copy, or the next start would take the installed rows once more.
        if (!merged || merged->added != 1 || !QFileInfo::exists(InstalledStampPath()))
            return 2;
        // The stamp already matches the installed dictionary, so there is nothing to take.
        if (took(UpgradeUserDictionary()) != Took::Nothing)
            return 3;
        return 0;
    });
    std::filesystem::permissions(installed, std::filesystem::perms(0755));
    EXPECT_EQ(status, 0);
}

// A symbolic link is replaceable only where the file it names is: the commit writes beside that file.
TEST(DictionaryLocation, ALinkIsAsReplaceableAsTheFileItNames)
{
    // Only root may give files to another user with chown, and the test needs folders with
    // different owners.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to nobody";
    testsupport::TempFolder temp;
    const auto locked = temp.path() / "locked";
    const auto open = temp.path() / "open";
    std::filesystem::create_directories(locked);
    std::filesystem::create_directories(open);
    const std::string file = (locked / "astrology.dll").string();
    {
        std::ofstream(file) << "dictionary";
    }
    // The link lies in the open folder and names a file in the locked one, so the two folders can
    // give different answers.
    std::filesystem::create_symlink(file, open / "astrology.dll");
    ::chown(open.c_str(), 65534, 65534);
    ::chown(file.c_str(), 65534, 65534);
    ::chmod(locked.c_str(), 0555);
    const QString link = QString::fromStdString((open / "astrology.dll").string());
    // The child's user owns the file itself but may not write to its folder, so CanReplace must
    // say no. The body returns 0 for the expected answer, and a failed drop to the unprivileged
    // user (90) fails the check as well.
    EXPECT_EQ(inUnprivilegedChild([&] { return CanReplace(link) ? 1 : 0; }), 0)
        << "the link's folder is writable, the file's is not";
    ::chmod(locked.c_str(), 0755);
    ::chown(locked.c_str(), 65534, 65534);
    // The file's folder now belongs to the child's user with mode 0755, so the same link has
    // become replaceable.
    EXPECT_EQ(inUnprivilegedChild([&] { return CanReplace(link) ? 0 : 1; }), 0);
}
