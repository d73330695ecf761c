#pragma once

// The matching rules of the keyword searches, shared by the window and the tool.

#include <QString>

namespace dictionary {

// The text with every "*" removed.
QString StripWildcards(const QString& text);

// Exact search term of a box text: trimmed of blanks, lower-cased.
QString ExactTerm(const QString& boxText);
// WildCard pattern of a box text: lower-cased, stars removed, not trimmed.
QString WildCardPattern(const QString& boxText);

// key, cut to the term's length and lower-cased, equals term (already lower-cased).
bool MatchesExact(const QString& key, const QString& term);
// key lower-cased equals lowered (already lower-cased).
bool LowerEquals(const QString& key, const QString& lowered);
// pattern (already lower-cased) occurs in key ignoring case; an empty key never matches.
bool MatchesWildCard(const QString& key, const QString& pattern);

} // namespace dictionary
