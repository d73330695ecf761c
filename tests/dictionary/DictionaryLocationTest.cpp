#include "dictionary/DictionaryLocation.h"

#include "DictionaryFiles.h"
#include "config/Configuration.h"
#include "dictionary/Store.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dictionary;
using dictionary::DictionaryRecord;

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
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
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
    std::filesystem::permissions(installed, std::filesystem::perms(0555));
    std::filesystem::permissions(data, std::filesystem::perms(0777));

    const int status = inUnprivilegedChild([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        auto c = config::Configuration::defaults(installed.string());
        config::set(c);
        if (DictionaryPath() != QString::fromStdString(dictionary))
            return 1; // no copy yet: the installed file is read
        const jet::Result<QString> made = WritableDictionaryPath();
        const QString writable = made ? made.value() : QString();
        if (writable != UserDictionaryPath() || !writable.startsWith(QString::fromStdString(data.string())))
            return 2;
        QFile copy(writable);
        if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != "the installed dictionary")
            return 3;
        if (DictionaryPath() != writable)
            return 4; // from now on the user's copy is the dictionary
        if (const jet::Result<QString> again = WritableDictionaryPath(); !again || again.value() != writable)
            return 5; // a second update writes into the same copy
        return 0;
    });
    std::filesystem::permissions(installed, std::filesystem::perms(0755));
    EXPECT_EQ(status, 0);
}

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
        std::filesystem::permissions(installed, std::filesystem::perms(0555));

        const int status = inUnprivilegedChild([&] {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            auto configuration = config::Configuration::defaults(installed.string());
            configuration.DatabasePassword = testfiles::kPassword;
            config::set(configuration);
            const jet::Result<MergeOutcome> outcome = MergeIntoUserDictionary(QString::fromStdString(update));
            if (!outcome || outcome->kind != c.kind)
                return 1;
            if (QFileInfo::exists(UserDictionaryPath()) != c.copyMade)
                return 2;
            if (c.copyMade) {
                const auto rows = testfiles::readDictionary(UserDictionaryPath().toStdString());
                if (!rows || rows->size() != 2 || DictionaryPath() != UserDictionaryPath())
                    return 3;
            }
            return 0;
        });
        std::filesystem::permissions(installed, std::filesystem::perms(0755));
        EXPECT_EQ(status, 0);
        const auto original = testfiles::readDictionary(dictionary);
        ASSERT_TRUE(original);
        EXPECT_EQ(original->size(), 1u); // the installed dictionary is never written
    }
}
