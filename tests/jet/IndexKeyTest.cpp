// Index keys: the bytes Access wrote for known values, the order keys give, and what text keys fold.

#include "jet/IndexKey.h"

#include "IndexKeyGolden.h"
#include "jet/Bytes.h"
#include "jet/Format.h"
#include "jet/Text.h"
#include "jet/Values.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace jet;
using namespace jettest;

namespace {

std::string hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A value in its export text form as a key field; the strings keep what the field points into.
struct Field {
    KeyField field;
    std::string bytes;
    std::u16string units;
};

Field fieldOf(ColumnType type, const char* text)
{
    Field f;
    if (type == ColumnType::Boolean) {
        f.field.null = false;
        f.field.truth = text && values::parseBoolean(text).value_or(false);
        return f;
    }
    if (!text)
        return f;
    f.field.null = false;
    auto fixed = [&](std::size_t n) {
        f.bytes.assign(n, '\0');
        return reinterpret_cast<std::uint8_t*>(f.bytes.data());
    };
    switch (type) {
    case ColumnType::Text:
        f.units = text::utf8ToUtf16(text).value();
        f.field.text = f.units;
        return f;
    case ColumnType::Byte:
        fixed(1)[0] = std::uint8_t(*values::parseInteger(text));
        break;
    case ColumnType::Integer:
        put16(fixed(2), std::uint32_t(*values::parseInteger(text)));
        break;
    case ColumnType::LongInteger:
        put32(fixed(4), std::uint32_t(*values::parseInteger(text)));
        break;
    case ColumnType::Currency:
        put64(fixed(8), std::uint64_t(*values::parseCurrency(text)));
        break;
    case ColumnType::Single:
        putFloat(fixed(4), float(*values::parseDouble(text)));
        break;
    case ColumnType::Double:
        putDouble(fixed(8), *values::parseDouble(text));
        break;
    case ColumnType::DateTime:
        putDouble(fixed(8), *values::parseDateTime(text));
        break;
    case ColumnType::Guid:
        f.bytes = *values::parseGuid(text);
        break;
    default:
        ADD_FAILURE() << "no such golden type";
    }
    f.field.stored = f.bytes;
    return f;
}

TextOrder orderOf(Version v)
{
    return v == Version::Jet3 ? TextOrder::General97 : TextOrder::GeneralLegacy;
}

std::string key(ColumnType type, Version v, bool ascending, const char* text)
{
    Field f = fieldOf(type, text);
    std::string out;
    char32_t bad = 0;
    EXPECT_TRUE(appendKeyPart(type, orderOf(v), ascending, f.field, out, &bad)) << text;
    return out;
}

TEST(IndexKey, MatchesTheKeysAccessWrote)
{
    int checked = 0;
    for (const GoldenKey& g : kGoldenKeys) {
        EXPECT_EQ(hex(key(g.type, g.version, g.ascending, g.value)), g.key)
            << "type " << int(g.type) << (g.ascending ? " ascending " : " descending ")
            << (g.version == Version::Jet3 ? "Jet 3 " : "Jet 4 ") << (g.value ? g.value : "null");
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

// Keys compare as bytes in the order of the values (reversed descending), nulls first (last).
TEST(IndexKey, KeysSortAsTheirValues)
{
    struct Case {
        ColumnType type;
        std::vector<const char*> ascending; // in order, null first
    };
    const Case cases[] = {
        {ColumnType::Integer, {nullptr, "-32768", "-2", "-1", "0", "1", "255", "256", "32767"}},
        {ColumnType::LongInteger, {nullptr, "-2147483648", "-65536", "-1", "0", "7", "65536", "2147483647"}},
        {ColumnType::Currency, {nullptr, "-922337203685477.5808", "-1.5", "-0.0001", "0", "0.0001", "12.34"}},
        {ColumnType::Double, {nullptr, "-1e300", "-2.5", "-1e-300", "0", "1e-300", "0.5", "3", "1e300"}},
        {ColumnType::Single, {nullptr, "-3e38", "-1", "-0.25", "0", "0.25", "1", "3e38"}},
        {ColumnType::DateTime,
         {nullptr, "1753-01-01 00:00:00", "1899-12-29 12:00:00", "1899-12-30 00:00:00", "1900-01-01 06:00:00",
          "2026-12-18 17:53:00", "9999-12-31 23:59:59"}},
        {ColumnType::Byte, {nullptr, "0", "1", "127", "128", "255"}},
        {ColumnType::Guid,
         {nullptr, "{00000000-0000-0000-0000-000000000000}", "{00000001-0000-0000-0000-000000000000}",
          "{00000100-0000-0000-0000-000000000000}", "{FFFFFFFF-0000-0000-0000-000000000001}"}},
        {ColumnType::Boolean, {"true", "false"}},
    };
    for (const Case& c : cases) {
        for (Version v : {Version::Jet3, Version::Jet4}) {
            for (bool ascending : {true, false}) {
                std::vector<std::string> keys;
                for (const char* value : c.ascending)
                    keys.push_back(key(c.type, v, ascending, value));
                for (std::size_t i = 1; i < keys.size(); ++i) {
                    bool before = keys[i - 1] < keys[i];
                    EXPECT_EQ(before, ascending)
                        << "type " << int(c.type) << ": "
                        << (c.ascending[i - 1] ? c.ascending[i - 1] : "null") << " and " << c.ascending[i];
                }
            }
        }
    }
}

TEST(IndexKey, TextIsFoldedToItsFirst255CharactersWithoutTrailingBlanks)
{
    std::string long255(255, 'x');
    struct Case {
        const char* a;
        std::string b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"Aries", "aries", true}, {"Aries", "ARIES   ", true},    {"Aries", "Ari es", false},
        {"Aries", "Arie", false}, {"caf\xC3\xA9", "cafe", false}, // the accent counts
        {"x", "x\t", false},
    };
    for (Version v : {Version::Jet3, Version::Jet4}) {
        for (const Case& c : cases)
            EXPECT_EQ(key(ColumnType::Text, v, true, c.a) == key(ColumnType::Text, v, true, c.b.c_str()),
                      c.same)
                << c.a << " / " << c.b;
        EXPECT_EQ(key(ColumnType::Text, v, true, (long255 + "yz").c_str()),
                  key(ColumnType::Text, v, true, long255.c_str()));
        EXPECT_LT(key(ColumnType::Text, v, true, "Aries"), key(ColumnType::Text, v, true, "Taurus"));
        EXPECT_LT(key(ColumnType::Text, v, true, "Aries"), key(ColumnType::Text, v, true, "aries2"));
        EXPECT_GT(key(ColumnType::Text, v, false, "Aries"), key(ColumnType::Text, v, false, "Taurus"));
    }
}

TEST(IndexKey, ACharacterOutsideTheTablesIsNamed)
{
    Field f = fieldOf(ColumnType::Text, "Leo \xF0\x9F\xA6\x81 sign"); // U+1F981, outside the BMP
    for (Version v : {Version::Jet3, Version::Jet4}) {
        std::string out;
        char32_t bad = 0;
        EXPECT_FALSE(appendKeyPart(ColumnType::Text, orderOf(v), true, f.field, out, &bad));
        EXPECT_EQ(bad, char32_t(0x1F981));
    }
}

TEST(IndexKey, TheSortOrderOfAColumnDecidesWhetherKeysCanBeMade)
{
    EXPECT_EQ(textOrder(jet4Format(), 1033, 0), TextOrder::GeneralLegacy);
    EXPECT_EQ(textOrder(jet4Format(), 1033, 1), TextOrder::None) << "Access 2010's General order";
    EXPECT_EQ(textOrder(jet4Format(), 1031, 0), TextOrder::None);
    EXPECT_EQ(textOrder(jet3Format(), 1033, 0), TextOrder::General97);
}

} // namespace
