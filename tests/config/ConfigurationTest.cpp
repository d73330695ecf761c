/*
 * Writes small ini files into a temporary folder, loads them and checks both the resulting values
 * and the warnings. Most tests go through loadFrom, which takes the file path and the program
 * folder and returns its result without touching shared state. The last two tests use the
 * ZORVIK_CONFIG environment variable, and the last one also the process-wide configuration behind
 * current() and set(). Across the warning tests one rule holds: a warning may name a key or a
 * header, but must not reveal a configured value.
 */
#include "config/Configuration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

class ConfigurationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        m_dir = fs::temp_directory_path() / ("zorvik-config-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that ended before TearDown may have left files here.
        // Removing a folder that does not exist is not an error.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = m_dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Binary mode keeps the line endings as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path m_dir;
};

// True if at least one warning contains the text, at whatever position; an empty list gives false.
bool mentions(const std::vector<std::string>& warnings, const std::string& what)
{
    for (const auto& w : warnings)
        if (w.find(what) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(ConfigurationFile, MissingFileGivesTheDefaultsSilently)
{
    // Nothing creates absent.ini, and SetUp has emptied the folder. Unlike a file that exists but
    // can't be read, a missing one gives no warning.
    const config::LoadResult loaded = config::loadFrom((m_dir / "absent.ini").string(), "/opt/zorvik");
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.configuration.DictionaryPath, "/opt/zorvik/astrology.dll");
    EXPECT_EQ(loaded.configuration.DatabasePassword, "");
    // The start and help pages beside the program are the first page and the help.
    EXPECT_EQ(loaded.configuration.HomeSiteAddress, "file:///opt/zorvik/start.html");
    EXPECT_EQ(loaded.configuration.HelpPageAddress, "file:///opt/zorvik/help.html");
    // The folder is percent-encoded in the file address: the space becomes %20 and the percent
    // sign %25, so z%1 turns into z%251.
    EXPECT_EQ(config::Configuration::defaults("/opt/my apps/z%1").HomeSiteAddress,
              "file:///opt/my%20apps/z%251/start.html");
    EXPECT_EQ(config::Configuration::defaults("/opt/z").DonatePageAddress,
              "https://www.zorvik.example/donate.html");
}

TEST_F(ConfigurationFile, ValuesOverTheDefaults)
{
    // One file covers several tolerated forms: a UTF-8 byte order mark before the first comment,
    // CRLF line ends, blanks around the equals sign and a quoted value. None of them may end up in
    // a value or cause a warning.
    const std::string ini = write("z.ini", "\xEF\xBB\xBF; comment\r\n"
                                           "DatabasePassword = Secret99\r\n"
                                           "HomeSiteAddress=\"https://home.example/\"\r\n"
                                           "DictionaryPath=data/dict.dll\r\n");
    const config::LoadResult loaded = config::loadFrom(ini, "/opt/zorvik");
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.configuration.DatabasePassword, "Secret99");
    EXPECT_EQ(loaded.configuration.HomeSiteAddress, "https://home.example/");
    // A relative dictionary path is taken from the program's folder.
    EXPECT_EQ(loaded.configuration.DictionaryPath, "/opt/zorvik/data/dict.dll");
    // The file doesn't set this key, so the default stays. Comparing with another folder's
    // defaults also shows that it doesn't depend on the program folder.
    EXPECT_EQ(loaded.configuration.MakerHostName, config::Configuration::defaults("/x").MakerHostName);
}

TEST_F(ConfigurationFile, KeysUnderASectionHeaderAreReportedByName)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> warnings; // each one's text after the file's path
        std::string homeSite;              // "" for the built-in value
    };
    const std::vector<Case> cases = {
        {"header on the first line",
         "[Zorvik]\nDatabasePassword=Secret8\nHomeSiteAddress=https://h.example/\n",
         {":1: keys under the section header [Zorvik] are ignored (keys stand at the top level, before any "
          "header): DatabasePassword, HomeSiteAddress"},
         ""},
        {"top-level keys, then a section",
         "HomeSiteAddress=https://top.example/\n[Later]\nMakerHostName=m.example\n",
         {":2: keys under the section header [Later] are ignored (keys stand at the top level, before any "
          "header): MakerHostName"},
         "https://top.example/"},
        {"two sections, one of them empty",
         "[Empty]\n; nothing\n[Two]\nA=1\nB=2\n",
         {":3: keys under the section header [Two] are ignored (keys stand at the top level, before any "
          "header): A, B"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = write("s.ini", c.text);
        const config::LoadResult loaded = config::loadFrom(ini, "/opt/z");
        std::vector<std::string> expected;
        for (const std::string& w : c.warnings)
            expected.push_back(ini + w);
        // Comparing whole lists also catches extra, missing or reordered warnings.
        EXPECT_EQ(loaded.warnings, expected);
        EXPECT_EQ(loaded.configuration.HomeSiteAddress,
                  c.homeSite.empty() ? config::Configuration::defaults("/opt/z").HomeSiteAddress
                                     : c.homeSite);
        EXPECT_EQ(loaded.configuration.DatabasePassword, "");
        for (const auto& w : loaded.warnings)
            EXPECT_EQ(w.find("Secret8"), std::string::npos) << w;
    }
}

TEST_F(ConfigurationFile, AbsoluteDictionaryPathStays)
{
    const config::LoadResult loaded =
        config::loadFrom(write("z.ini", "DictionaryPath=/srv/a.dll\n"), "/opt/z");
    EXPECT_EQ(loaded.configuration.DictionaryPath, "/srv/a.dll");
}

TEST_F(ConfigurationFile, MalformedLinesAreReportedWithoutTheirText)
{
    const std::string ini = write("z.ini", "DatabasePassword Hidden1\n"
                                           "DatabasePasword=Hidden2\n"
                                           "[Broken\n"
                                           "HomeSiteAddress=https://still.example/\n");
    const config::LoadResult loaded = config::loadFrom(ini, "/opt/z");
    ASSERT_EQ(loaded.warnings.size(), 4u);
    EXPECT_TRUE(mentions(loaded.warnings, ":1:"));
    EXPECT_TRUE(mentions(loaded.warnings, "unknown key DatabasePasword"));
    EXPECT_TRUE(mentions(loaded.warnings, ":3: malformed section header"));
    EXPECT_TRUE(mentions(loaded.warnings, ":3: keys under the section header [Broken are ignored"));
    // Both values begin with Hidden, so one search covers the two.
    for (const auto& w : loaded.warnings) {
        EXPECT_EQ(w.find("Hidden"), std::string::npos) << w;
    }
    EXPECT_EQ(loaded.configuration.DatabasePassword, "");
    // The section header ends the top-level keys.
    EXPECT_EQ(loaded.configuration.HomeSiteAddress,
              config::Configuration::defaults("/opt/z").HomeSiteAddress);
}

TEST_F(ConfigurationFile, UnreadableFileIsReportedAndTheDefaultsUsed)
{
    // A folder where the file should be cannot be read, even by root.
    fs::create_directories(m_dir / "folder.ini");
    const config::LoadResult loaded = config::loadFrom((m_dir / "folder.ini").string(), "/opt/z");
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_TRUE(mentions(loaded.warnings, "cannot be read"));
    EXPECT_EQ(loaded.configuration.DictionaryPath, "/opt/z/astrology.dll");
}

TEST_F(ConfigurationFile, EnvironmentNamesTheFile)
{
    const std::string ini = write("env.ini", "DatabasePassword=FromEnv\n");
    ::setenv("ZORVIK_CONFIG", ini.c_str(), 1);
    // The path is worked out on each call: once the variable is removed, the next call gives the
    // file in the application folder.
    EXPECT_EQ(config::configurationFilePath(), ini);
    ::unsetenv("ZORVIK_CONFIG");
    EXPECT_EQ(config::configurationFilePath(),
              config::applicationFolder() + "/ZorvikFreeAstrologyDictionary.ini");
}

TEST_F(ConfigurationFile, CurrentLoadsOnceAndReportsOnStandardError)
{
    const std::string ini = write("cur.ini", "DatabasePassword=Loaded7\nnonsense\n");
    ::setenv("ZORVIK_CONFIG", ini.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // The variable and the capture must be in place before this call, because the file is read and
    // its warnings are written during it.
    const config::Configuration& loaded = config::current();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ZORVIK_CONFIG");
    EXPECT_EQ(loaded.DatabasePassword, "Loaded7");
    // The second line, nonsense, has no equals sign and so causes this message.
    EXPECT_NE(err.find("expected Key=Value"), std::string::npos) << err;
    EXPECT_EQ(err.find("Loaded7"), std::string::npos);

    // This is a copy, so changing it leaves the current configuration alone until set() is called.
    config::Configuration changed = loaded;
    changed.DatabasePassword = "Other";
    config::set(changed);
    EXPECT_EQ(config::current().DatabasePassword, "Other");
    // Set in place: the reference taken before reads the new value.
    EXPECT_EQ(&loaded, &config::current());
    EXPECT_EQ(loaded.DatabasePassword, "Other");
}
