#include "config/Configuration.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace config {
namespace {

constexpr const char* kFileName = "ZorvikFreeAstrologyDictionary.ini";
constexpr const char* kMakerSite = "https://www.zorvik.example";

// Member table: one place that ties INI key names to the struct's fields.
using Field = std::string Configuration::*;
const std::map<std::string, Field>& fields()
{
    static const std::map<std::string, Field> table = {
        {"DatabasePassword", &Configuration::DatabasePassword},
        {"DictionaryPath", &Configuration::DictionaryPath},
        {"HomeSiteAddress", &Configuration::HomeSiteAddress},
        {"HelpPageAddress", &Configuration::HelpPageAddress},
        {"DonatePageAddress", &Configuration::DonatePageAddress},
        {"CoBrandPageAddress", &Configuration::CoBrandPageAddress},
        {"FullBrandPageAddress", &Configuration::FullBrandPageAddress},
        {"DownloadPageAddress", &Configuration::DownloadPageAddress},
        {"SoftwareSiteAddress", &Configuration::SoftwareSiteAddress},
        {"ReferAFriendAddress", &Configuration::ReferAFriendAddress},
        {"ProductPageAddress", &Configuration::ProductPageAddress},
        {"CommunitySiteName", &Configuration::CommunitySiteName},
        {"SearchEngineAddress", &Configuration::SearchEngineAddress},
        {"CustomSearchAddress", &Configuration::CustomSearchAddress},
        {"SearchPublisherAccount", &Configuration::SearchPublisherAccount},
        {"WebSearchAddress", &Configuration::WebSearchAddress},
        {"BrowserHomePage", &Configuration::BrowserHomePage},
        {"BrowserSearchPage", &Configuration::BrowserSearchPage},
        {"MakerHostName", &Configuration::MakerHostName},
        {"AdvertisingEmail", &Configuration::AdvertisingEmail},
        {"SiblingProgramName", &Configuration::SiblingProgramName},
    };
    return table;
}

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A file:// address of an absolute path, its bytes outside the unreserved set and '/' percent-encoded.
std::string fileAddress(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            address += ch;
        } else {
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 0xF];
        }
    }
    return address;
}

std::mutex g_mutex;
std::unique_ptr<Configuration> g_current;

} // namespace

Configuration Configuration::defaults(const std::string& appDir)
{
    const std::string site = kMakerSite;
    Configuration c;
    c.DictionaryPath = appDir + "/astrology.dll";
    // The start and help pages ship beside the program.
    c.HomeSiteAddress = fileAddress(appDir + "/" + kStartPage);
    c.HelpPageAddress = fileAddress(appDir + "/" + kHelpPage);
    c.DonatePageAddress = site + "/donate.html";
    c.CoBrandPageAddress = site + "/co-brand.html";
    c.FullBrandPageAddress = site + "/full-brand.html";
    c.DownloadPageAddress = site + "/download/astrology-dictionary.html";
    c.SoftwareSiteAddress = site + "/software/";
    c.ReferAFriendAddress = site + "/zorvel-refer-a-friend.php";
    c.ProductPageAddress = site + "/software/astrology-dictionary.html";
    c.CommunitySiteName = "www.zorvik.example";
    c.SearchEngineAddress = "https://www.google.com/";
    c.CustomSearchAddress = "https://www.google.com/custom";
    c.SearchPublisherAccount = "";
    c.WebSearchAddress = "https://www.google.com/search?q=";
    c.BrowserHomePage = "https://www.google.com/";
    c.BrowserSearchPage = "https://www.google.com/advanced_search";
    c.MakerHostName = "www.zorvik.example";
    c.AdvertisingEmail = "ads@zorvik.example";
    c.SiblingProgramName = "Zorvik Love Compatibility Test";
    return c;
}

std::string applicationFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string configurationFilePath()
{
    if (const char* env = std::getenv("ZORVIK_CONFIG"); env && *env)
        return env;
    return applicationFolder() + "/" + kFileName;
}

LoadResult loadFrom(const std::string& iniPath, const std::string& appDir)
{
    LoadResult result{Configuration::defaults(appDir), {}};
    struct stat st {};
    if (::stat(iniPath.c_str(), &st) != 0 && errno == ENOENT)
        return result;
    // A folder opens as a stream but reads as an empty file; report it like any unreadable file.
    std::ifstream in;
    if (S_ISREG(st.st_mode))
        in.open(iniPath, std::ios::binary);
    if (!in.is_open()) {
        result.warnings.push_back(iniPath + ": cannot be read; using the built-in configuration");
        return result;
    }
    std::string line;
    int lineNumber = 0;
    bool inSection = false;
    // Keys stand at the top level; a section header ends them. The keys of a section are ignored,
    // and named (never their values) so that a file written with a header does not fail unseen.
    std::string section;
    int sectionLine = 0;
    std::vector<std::string> ignored;
    const auto reportIgnored = [&] {
        if (ignored.empty())
            return;
        std::string keys;
        for (const std::string& key : ignored)
            keys += (keys.empty() ? "" : ", ") + key;
        result.warnings.push_back(iniPath + ":" + std::to_string(sectionLine) +
                                  ": keys under the section header " + section +
                                  " are ignored (keys stand at the top level, before any header): " + keys);
        ignored.clear();
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[') {
            reportIgnored();
            if (t.back() != ']')
                result.warnings.push_back(iniPath + ":" + std::to_string(lineNumber) +
                                          ": malformed section header");
            inSection = true;
            section = t.size() > 64 ? t.substr(0, 64) + "..." : t;
            sectionLine = lineNumber;
            continue;
        }
        if (inSection) {
            if (const auto eq = t.find('='); eq != std::string::npos && !trim(t.substr(0, eq)).empty())
                ignored.push_back(trim(t.substr(0, eq)));
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos) {
            result.warnings.push_back(iniPath + ":" + std::to_string(lineNumber) + ": expected Key=Value");
            continue;
        }
        const std::string key = trim(t.substr(0, eq));
        std::string value = trim(t.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const auto it = fields().find(key);
        if (it == fields().end()) {
            result.warnings.push_back(iniPath + ":" + std::to_string(lineNumber) + ": unknown key " + key);
            continue;
        }
        if (key == "DictionaryPath" && !value.empty() && value.front() != '/')
            value = appDir + "/" + value; // a relative dictionary path is relative to the program
        result.configuration.*(it->second) = value;
    }
    reportIgnored();
    if (in.bad())
        result.warnings.push_back(iniPath + ": read error; using what was read before it");
    return result;
}

const Configuration& current()
{
    std::lock_guard lock(g_mutex);
    if (!g_current) {
        LoadResult loaded = loadFrom(configurationFilePath(), applicationFolder());
        for (const auto& w : loaded.warnings)
            std::cerr << "configuration: " << w << '\n';
        g_current = std::make_unique<Configuration>(std::move(loaded.configuration));
    }
    return *g_current;
}

void set(const Configuration& configuration)
{
    std::lock_guard lock(g_mutex);
    // In place, so that references current() handed out stay valid and see the new values.
    if (g_current)
        *g_current = configuration;
    else
        g_current = std::make_unique<Configuration>(configuration);
}

} // namespace config
