#pragma once

// The data tables of Access's "General" text sort order; SortTables.cpp names their source and
// licence and describes their lines.

namespace jet::sorttables {

extern const char kGeneralLegacyLow[];  // U+0000 to U+00FF, one line each
extern const char kGeneralLegacyHigh[]; // U+0100 to U+FFFF without U+D800 to U+DFFF
extern const char kGeneral97[];         // the single-byte characters
extern const char kGeneral97Mappings[]; // further characters of Jet 3 text onto those

} // namespace jet::sorttables
