#pragma once

// The matching rules of the keyword searches, shared by the window and the tool.

#include <QString>
#include <string>
#include <string_view>

namespace dictionary {

// The text with every "*" removed.
QString StripWildcards(const QString& text);

// Exact search term of a box text: trimmed of blanks, lower-cased.
QString ExactTerm(const QString& boxText);
// WildCard pattern of a box text: lower-cased, stars removed, not trimmed.
QString WildCardPattern(const QString& boxText);

// What a key is tested for. Every test but Every compares the key lower-cased as a whole, so a key
// equal to the term always passes, also when lower-casing changes its length ("İ" becomes two
// characters).
enum class KeyTest {
    Every,    // every key passes
    Exact,    // the lower-cased key begins with the term
    Equal,    // the lower-cased key is the term
    WildCard, // the term occurs in the lower-cased key; an empty key never passes
};

// One test against one term (already lower-cased, as ExactTerm and WildCardPattern give it), for
// keys read as UTF-8. An ASCII key is compared as it is read; other keys are decoded and
// lower-cased in buffers the matcher keeps, so a scan allocates nothing per row.
class KeyMatcher {
public:
    KeyMatcher(KeyTest test, const QString& term);

    bool matches(std::string_view key);

private:
    bool matchesDecoded(std::string_view key);

    KeyTest m_test;
    QString m_term;
    std::string m_termUtf8;
    std::string m_lowered; // the last ASCII key lower-cased, for WildCard
    QString m_text;        // the last other key, decoded and lower-cased
};

} // namespace dictionary
