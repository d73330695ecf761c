#include "dictionary/Matching.h"

#include "support/TrickyKeys.h"

#include <gtest/gtest.h>
#include <vector>

using namespace dictionary;

namespace {

struct MatchCase {
    const char* key;
    const char* boxText;
    bool exact;
    bool wildCard;
};

// Box texts as typed; ExactTerm and WildCardPattern derive what each search compares.
const MatchCase kCases[] = {
    {"Aries", "ar", true, true},
    {"Mars", "ar", false, true}, // contained further in: WildCard only
    {"ARIES", "aR", true, true}, // case ignored on both sides
    {"Aries", "Aries", true, true},
    {"Aries Point", "aries", true, true}, // longer key beginning with the term
    {"Ari", "aries", false, false},       // shorter key never matches
    {"Sun", "  sun  ", true, false},      // Exact trims; WildCard keeps the blanks
    {"Midheaven", "mid*heaven", false, true},
    {"Mid heaven", "mid*heaven", false, false}, // a star stands for nothing
    {"Taurus", "***", false, true},             // stars only: every non-empty key
    {"", "***", false, false},                  // empty key: shorter than the term; WildCard never
    {"Node", "", true, true},
    {"Trine", "\tTrine", false, false}, // only blanks are trimmed
    {"☉ Sun", "☉", true, true},
    {"Ödipus", "öd", true, true},
};

} // namespace

TEST(Matching, ExactAndWildCardRules)
{
    for (const auto& c : kCases) {
        const QString key = QString::fromUtf8(c.key);
        const QString box = QString::fromUtf8(c.boxText);
        KeyMatcher exact(KeyTest::Exact, ExactTerm(box));
        KeyMatcher wildCard(KeyTest::WildCard, WildCardPattern(box));
        EXPECT_EQ(exact.matches(c.key), c.exact) << c.key << " / " << c.boxText;
        EXPECT_EQ(wildCard.matches(c.key), c.wildCard) << c.key << " / " << c.boxText;
    }
}

TEST(Matching, StripWildcardsAndTrim)
{
    EXPECT_EQ(StripWildcards("*moon*"), "moon");
    EXPECT_EQ(StripWildcards(""), "");
    EXPECT_EQ(StripWildcards("****"), "");
    EXPECT_EQ(StripWildcards("no stars"), "no stars");
}

// ASCII keys are compared as read, others decoded; every answer must be the one lower-casing the
// whole key gives: a key equal to the term always matches, a key that lower-cases to text
// beginning with the term matches Exact.
TEST(Matching, AnswersAreThoseOfLowerCasingTheWholeKey)
{
    const QString longKey = QString(300, u'X') + QStringLiteral("Tail");
    std::vector<QString> keys = {longKey, QString(QChar(0x212A)) + QStringLiteral("Elvin")};
    for (const char* key : testsupport::kTrickyKeys)
        keys.push_back(QString::fromUtf8(key));
    std::vector<QString> terms = {QStringLiteral("mars"),  QStringLiteral("i"),       QStringLiteral("i̇"),
                                  QStringLiteral("xtail"), longKey.toLower(),         QStringLiteral("k"),
                                  QStringLiteral("ma"),    QStringLiteral("[at] @z"), QString()};
    for (const QString& key : keys) {
        terms.push_back(key.toLower());
        terms.push_back(key.left(2).toLower());
    }
    for (const QString& key : keys) {
        const std::string utf8 = key.toStdString();
        const QString lowered = key.toLower();
        for (const QString& term : terms) {
            KeyMatcher exact(KeyTest::Exact, term);
            KeyMatcher equal(KeyTest::Equal, term);
            KeyMatcher wildCard(KeyTest::WildCard, term);
            EXPECT_EQ(exact.matches(utf8), lowered.startsWith(term))
                << qPrintable(key) << " / " << qPrintable(term);
            EXPECT_EQ(equal.matches(utf8), lowered == term) << qPrintable(key) << " / " << qPrintable(term);
            EXPECT_EQ(wildCard.matches(utf8), !key.isEmpty() && lowered.contains(term))
                << qPrintable(key) << " / " << qPrintable(term);
        }
        // The key itself, typed into the box, always finds it.
        EXPECT_TRUE(KeyMatcher(KeyTest::Exact, ExactTerm(key)).matches(utf8) || key.trimmed() != key)
            << qPrintable(key);
    }
}

// One matcher serves a whole scan: its buffers carry nothing from one key to the next.
TEST(Matching, OneMatcherForManyKeys)
{
    KeyMatcher matcher(KeyTest::WildCard, QStringLiteral("i̇"));
    EXPECT_TRUE(matcher.matches("İstanbul"));
    EXPECT_FALSE(matcher.matches("Ödipus"));
    EXPECT_FALSE(matcher.matches("istanbul"));
    EXPECT_TRUE(matcher.matches("Mars İn"));
    EXPECT_FALSE(matcher.matches(""));
}
