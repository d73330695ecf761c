#pragma once

#include <string>
#include <vector>

namespace config {

// The pages the program ships beside its executables: the built-in home and help pages.
inline constexpr const char* kStartPage = "start.html";
inline constexpr const char* kHelpPage = "help.html";

// Every configurable value of the program. Keys of the INI file carry the member names.
struct Configuration {
    std::string DatabasePassword;
    std::string DictionaryPath;
    std::string HomeSiteAddress;
    std::string HelpPageAddress;
    std::string DonatePageAddress;
    std::string CoBrandPageAddress;
    std::string FullBrandPageAddress;
    std::string DownloadPageAddress;
    std::string SoftwareSiteAddress;
    std::string ReferAFriendAddress;
    std::string ProductPageAddress;
    std::string CommunitySiteName;
    std::string SearchEngineAddress;
    std::string CustomSearchAddress;
    std::string SearchPublisherAccount;
    std::string WebSearchAddress;
    std::string BrowserHomePage;
    std::string BrowserSearchPage;
    std::string MakerHostName;
    std::string AdvertisingEmail;
    std::string SiblingProgramName;

    // The built-in values, with the dictionary and the start and help pages in appDir (the pages
    // as file addresses). The database password has no built-in value: the shipped INI file
    // carries it.
    static Configuration defaults(const std::string& appDir);
};

// The folder of the running executable, without a trailing separator.
std::string applicationFolder();

// The configuration file in use: $ZORVIK_CONFIG when set, else ZorvikFreeAstrologyDictionary.ini
// in the application folder.
std::string configurationFilePath();

struct LoadResult {
    Configuration configuration;
    std::vector<std::string> warnings; // unreadable file, malformed lines, unknown keys
};

// Reads an INI file over the defaults. A missing file gives the defaults without a warning.
LoadResult loadFrom(const std::string& iniPath, const std::string& appDir);

// The process-wide configuration. The first call loads it from configurationFilePath() and
// reports warnings on standard error; set() replaces its values (tests, the tool's password, and
// the update's copy of a read-only dictionary). A reference from current() stays valid and reads
// the values set last.
const Configuration& current();
void set(const Configuration& configuration);

} // namespace config
