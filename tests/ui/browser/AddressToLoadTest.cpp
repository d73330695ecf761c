#include "ui/browser/AddressToLoad.h"

#include "config/Configuration.h"
#include "ui/browser/SearchFormPage.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* name;
    const char* text;
    const char* expected; // nullptr: nothing is loaded
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressToLoad : public testing::TestWithParam<AddressCase> {
protected:
    void SetUp() override
    {
        auto c = config::Configuration::defaults("/tmp");
        c.WebSearchAddress = "https://search.test/search?q=";
        config::set(c);
    }
};

TEST_P(AddressToLoad, TreatsTheTextAsAnAddressBarDoes)
{
    const AddressCase& c = GetParam();
    const auto url = browser::addressToLoad(QString::fromUtf8(c.text));
    if (!c.expected) {
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toEncoded().toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressToLoad,
    testing::Values(
        AddressCase{"Http", "http://www.zorvik.example/aries.html", "http://www.zorvik.example/aries.html"},
        AddressCase{"HttpsWithQuery", "https://x.test/a?b=c&d=e", "https://x.test/a?b=c&d=e"},
        AddressCase{"SchemeInCapitals", "HTTP://x.test/", "http://x.test/"},
        AddressCase{"SurroundingBlanks", "  http://x.test/  ", "http://x.test/"},
        AddressCase{"File", "file:///tmp/page.html", "file:///tmp/page.html"},
        AddressCase{"AboutBlank", "about:blank", "about:blank"},
        AddressCase{"Term", "Sun sign", "https://search.test/search?q=Sun%20sign"},
        AddressCase{"TermWithReservedCharacters", "a&b=c#d", "https://search.test/search?q=a%26b%3Dc%23d"},
        AddressCase{"TermWithAColon", "Aries: the Ram", "https://search.test/search?q=Aries%3A%20the%20Ram"},
        AddressCase{"DottedName", "www.zorvik.example", "http://www.zorvik.example"},
        AddressCase{"DottedNameWithPath", "www.example.org/def/aries.html",
                    "http://www.example.org/def/aries.html"},
        AddressCase{"DottedNameWithPortAndQuery", "example.org:8080?q=a b",
                    "http://example.org:8080?q=a%20b"},
        AddressCase{"Ipv4WithPortAndPath", "127.0.0.1:8080/def/x", "http://127.0.0.1:8080/def/x"},
        AddressCase{"Localhost", "localhost", "http://localhost"},
        AddressCase{"LocalhostWithPort", "localhost:8080/x", "http://localhost:8080/x"},
        AddressCase{"Ipv6", "[::1]:8080/x", "http://[::1]:8080/x"},
        AddressCase{"InternationalName",
                    "b\xC3\xBC"
                    "cher.example/a",
                    "http://xn--bcher-kva.example/a"},
        AddressCase{"NumberIsATerm", "1.5", "https://search.test/search?q=1.5"},
        AddressCase{"AbbreviationIsATerm", "e.g", "https://search.test/search?q=e.g"},
        AddressCase{"FiveNumbersAreATerm", "1.2.3.4.5", "https://search.test/search?q=1.2.3.4.5"},
        AddressCase{"OctetTooLargeIsATerm", "127.0.0.256", "https://search.test/search?q=127.0.0.256"},
        AddressCase{"NameWithABlankIsATerm", "St. Lucia", "https://search.test/search?q=St.%20Lucia"},
        AddressCase{"EmailIsATerm", "ads@zorvik.example",
                    "https://search.test/search?q=ads%40zorvik.example"},
        AddressCase{"PortNotANumberIsATerm", "example.org:abc",
                    "https://search.test/search?q=example.org%3Aabc"},
        AddressCase{"WordIsATerm", "Aries", "https://search.test/search?q=Aries"},
        AddressCase{"Empty", "", nullptr}, AddressCase{"Blanks", "  \t ", nullptr},
        AddressCase{"JavaScript", "javascript:alert(1)", nullptr},
        AddressCase{"JavaScriptInOtherCase", "JaVaScRiPt:alert(1)", nullptr},
        AddressCase{"JavaScriptAfterControlCharacters", "\x01 javascript:alert(1)", nullptr},
        AddressCase{"JavaScriptSplitByLineBreaks", "java\nscr\tipt:alert(1)", nullptr},
        AddressCase{"VbScript", "vbscript:msgbox(1)", nullptr}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(JavaScriptStringLiteral, EscapesEverythingButLettersDigitsAndSpaces)
{
    EXPECT_EQ(browser::javaScriptStringLiteral("Sun sign 7").toStdString(), "\"Sun sign 7\"");
    EXPECT_EQ(browser::javaScriptStringLiteral(QString::fromUtf8("\"'\\<\n\u2028é")).toStdString(),
              "\"\\u0022\\u0027\\u005c\\u003c\\u000a\\u2028\\u00e9\"");
}

TEST(SearchFormPage, EscapesConfiguredValuesAsHtml)
{
    auto c = config::Configuration::defaults("/tmp");
    c.SearchPublisherAccount = "pub\"><script>";
    const QString page = browser::SearchFormPage(c);
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(page.contains("value=\"pub&quot;&gt;&lt;script&gt;\""));
}

} // namespace
