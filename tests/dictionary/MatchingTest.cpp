#include "dictionary/Matching.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(MatchesExact(key, ExactTerm(box)), c.exact) << c.key << " / " << c.boxText;
        EXPECT_EQ(MatchesWildCard(key, WildCardPattern(box)), c.wildCard) << c.key << " / " << c.boxText;
    }
}

TEST(Matching, StripWildcardsAndTrim)
{
    EXPECT_EQ(StripWildcards("*moon*"), "moon");
    EXPECT_EQ(StripWildcards(""), "");
    EXPECT_EQ(StripWildcards("****"), "");
    EXPECT_EQ(StripWildcards("no stars"), "no stars");
}

// ASCII keys are compared without a lower-cased copy; every answer must be the one lower-casing
// gives, also for keys that turn to non-ASCII text part-way, change length when lower-cased ("İ"
// lower-cases to two characters), or are longer than a short key.
TEST(Matching, AnswersAreThoseOfLowerCasing)
{
    const QString longKey = QString(300, u'X') + QStringLiteral("Tail");
    const QString keys[] = {QStringLiteral("Mars in Leo"),
                            QStringLiteral("MARS"),
                            QStringLiteral("Mars İn"),
                            QStringLiteral("İmum Coeli"),
                            QStringLiteral("Ma"),
                            QStringLiteral("Ödipus"),
                            QStringLiteral("mars [AT] @Z"),
                            longKey,
                            QString()};
    const QString terms[] = {QStringLiteral("mars"), QStringLiteral("mars i̇n"), QStringLiteral("i̇mum"),
                             QStringLiteral("ma"),   QStringLiteral("[at] @z"), QStringLiteral("xtail"),
                             longKey.toLower(),      QStringLiteral("öd"),      QString()};
    for (const QString& key : keys) {
        for (const QString& term : terms) {
            EXPECT_EQ(MatchesExact(key, term),
                      key.size() >= term.size() && key.left(term.size()).toLower() == term)
                << qPrintable(key) << " / " << qPrintable(term);
            EXPECT_EQ(LowerEquals(key, term), key.toLower() == term)
                << qPrintable(key) << " / " << qPrintable(term);
            // (A key that changes length when lower-cased is matched piece by piece.)
            if (key.toLower().size() == key.size()) {
                EXPECT_EQ(MatchesWildCard(key, term), !key.isEmpty() && key.toLower().contains(term))
                    << qPrintable(key) << " / " << qPrintable(term);
            }
        }
    }
}
