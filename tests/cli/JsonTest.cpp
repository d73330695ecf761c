#include "cli/Json.h"

#include <gtest/gtest.h>

using cli::Json;

TEST(Json, TextIsEscapedAndBadBytesBecomeTheReplacementCharacter)
{
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "Aries", R"("Aries")"},
        {"quote and backslash", R"(say "C:\x")", R"("say \"C:\\x\"")"},
        {"line ends and tab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        {"other control characters", std::string("\x01\x1f", 2) + std::string(1, '\0'),
         R"("\u0001\u001f\u0000")"},
        {"UTF-8 kept as it is", "\xE2\x98\x89 S\xC3\xBBrya", "\"\xE2\x98\x89 S\xC3\xBBrya\""},
        {"a Windows-1252 byte", "caf\xE9", R"("caf\ufffd")"},
        {"a sequence cut short", "\xE2\x98", R"("\ufffd\ufffd")"},
        {"an encoded surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"an overlong slash", "\xC0\xAF", R"("\ufffd\ufffd")"},
    };
    for (const Case& c : cases) {
        Json json;
        json.value(c.text);
        EXPECT_EQ(json.text(), std::string(c.expected) + "\n") << c.name;
    }
}

TEST(Json, MembersAndElementsAreSeparatedAtEveryDepth)
{
    Json json;
    json.beginObject()
        .key("file")
        .value("a.dll")
        .key("rows")
        .value(3LL)
        .key("password")
        .value(true)
        .key("link")
        .value(std::optional<std::string>{})
        .key("tables")
        .beginArray()
        .beginObject()
        .key("name")
        .value("astro")
        .endObject()
        .beginObject()
        .endObject()
        .endArray()
        .key("keys")
        .beginArray()
        .endArray()
        .endObject();
    EXPECT_EQ(
        json.text(),
        R"({"file":"a.dll","rows":3,"password":true,"link":null,"tables":[{"name":"astro"},{}],"keys":[]})"
        "\n");
}
