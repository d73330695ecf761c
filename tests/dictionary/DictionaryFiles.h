#pragma once

// Small database files for the store's tests, made with the file engine.

#include "dictionary/Store.h"
#include "jet/Database.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dictionary {
inline bool operator==(const DictionaryRecord& a, const DictionaryRecord& b)
{
    return a.Key == b.Key && a.Link == b.Link && a.Names == b.Names;
}
void PrintTo(const DictionaryRecord& r, std::ostream* os);
} // namespace dictionary

namespace testfiles {

inline const std::string kPassword = "Kq7vTm2xLp9dWz4bNs";

using Row = std::vector<std::optional<std::string>>;

// Creates path with one table of text columns and the rows; the empty text on success, else why not.
std::string makeTable(const std::string& path, jet::Version version, const std::string& password,
                      const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<Row>& rows);

// A dictionary: table astro with Key, Link and Names.
std::string makeDictionary(const std::string& path, jet::Version version,
                           const std::vector<dictionary::DictionaryRecord>& rows,
                           const std::string& password = kPassword);

// Gives column `column` (0 Key, 1 Link, 2 Names) of a dictionary made by makeDictionary a type no
// reader knows, so that every value of it reads as an error.
void makeColumnUnreadable(const std::string& path, jet::Version version, int column);

// Every row of astro as the store reads it, or std::nullopt when it cannot be opened.
std::optional<std::vector<dictionary::DictionaryRecord>> readDictionary(const std::string& path);

// Sets the configured password for the store.
void usePassword(const std::string& password);

// The record as a row of text forms, Key, Link, Names.
Row asRow(const dictionary::DictionaryRecord& r);

} // namespace testfiles
