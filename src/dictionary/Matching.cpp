#include "dictionary/Matching.h"

#include "common/Text.h"

#include <QVarLengthArray>
#include <optional>

namespace dictionary {

QString StripWildcards(const QString& text)
{
    QString result = text;
    result.remove(u'*');
    return result;
}

QString ExactTerm(const QString& boxText)
{
    return common::TrimBlanks(boxText).toLower();
}

QString WildCardPattern(const QString& boxText)
{
    return StripWildcards(boxText.toLower());
}

namespace {

// Lower-casing changes an ASCII character only from A to Z, one for one: a key of ASCII text can be
// compared as it is read, with no lower-cased copy of it. Other text goes through toLower, whose
// result may differ in length.
constexpr char16_t kFirstNonAscii = 0x80;

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether text, lower-cased, equals lowered; std::nullopt when a character that is not ASCII comes
// before the answer. The ASCII characters before it keep their places when lower-cased.
std::optional<bool> asciiLowerEquals(QStringView text, QStringView lowered)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= kFirstNonAscii)
            return std::nullopt;
        if (i >= lowered.size() || asciiLower(c) != lowered[i].unicode())
            return false;
    }
    return text.size() == lowered.size();
}

} // namespace

bool MatchesExact(const QString& key, const QString& term)
{
    if (key.size() < term.size())
        return false;
    if (const std::optional<bool> equal = asciiLowerEquals(QStringView(key).left(term.size()), term))
        return *equal;
    return key.left(term.size()).toLower() == term;
}

bool LowerEquals(const QString& key, const QString& lowered)
{
    if (const std::optional<bool> equal = asciiLowerEquals(key, lowered))
        return *equal;
    return key.toLower() == lowered;
}

bool MatchesWildCard(const QString& key, const QString& pattern)
{
    const qsizetype n = key.size();
    if (n == 0)
        return false;
    if (pattern.isEmpty())
        return true;
    QVarLengthArray<char16_t, 256> ascii(n);
    qsizetype i = 0;
    for (; i < n && key[i].unicode() < kFirstNonAscii; ++i)
        ascii[i] = asciiLower(key[i].unicode());
    if (i == n)
        return QStringView(ascii.constData(), n).contains(pattern);
    // Lower-casing the whole key once gives the same pieces as lower-casing each piece, unless
    // some character changes length when lower-cased; then compare piece by piece.
    const QString lowered = key.toLower();
    if (lowered.size() == n)
        return lowered.contains(pattern);
    for (qsizetype start = 0; start < n; ++start) {
        if (key.mid(start, pattern.size()).toLower() == pattern)
            return true;
    }
    return false;
}

} // namespace dictionary
