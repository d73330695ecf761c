#pragma once

// Keys whose characters change length, or leave or enter ASCII, when lower-cased: "İ" becomes "i"
// and a combining dot, the Kelvin sign becomes "k", "ẞ" and "ǅ" have forms of their own. The
// matching tests and the test that runs the window and the tool over one file share them.

namespace testsupport {

inline const char* const kTrickyKeys[] = {
    "İstanbul",    "İ",          "Mars İn Leo", "ẞtraße",   "ΣΕΛΗΝΗ", "ﬁre Trigon", "Ｆire",
    "\u212Aelvin", "Cafe\u0301", "Café",        "ǅupiter",  "MARS",   "Mars",       "mars [AT] @Z",
    "Ma",          "",           "☉ Sun",       "𐐀Deseret",
};

} // namespace testsupport
