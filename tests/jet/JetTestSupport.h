#pragma once

// Helpers shared by the engine's tests: temporary folders, file bytes, mdbtools as an independent
// reader, and a full read of a table through our own reader.

#include "jet/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jettest {

using Row = std::vector<std::optional<std::string>>;

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command and returns its standard output; exit status in *status.
std::string run(const std::string& command, int* status = nullptr);
std::string quote(const std::string& s);

// mdb-export of a table, parsed: nulls as nullopt (exported as the marker NULL).
std::vector<Row> mdbExport(const std::string& path, const std::string& table, bool hexBinary = true);
long mdbCount(const std::string& path, const std::string& table);

// Every row of a table through our reader, values in their text form; fails the test on an error.
std::vector<Row> readAll(jet::Database& db, const std::string& table);
std::vector<Row> readAll(const std::string& path, const std::string& password, const std::string& table);

std::string versionName(jet::Version v);

// An Access-made file of tests/jet/access-files, unpacked into dir; fails the test when it cannot be.
std::string accessFile(const TempDir& dir, const std::string& name);

} // namespace jettest
