#include "JetTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace jettest {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "jettest.XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string run(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

namespace {

// CSV as mdb-export writes it: quoted fields with doubled quotes; unquoted NULL marks a null.
std::vector<Row> parseCsv(const std::string& text)
{
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false, wasQuoted = false, any = false;
    auto endField = [&] {
        if (!wasQuoted && field == "NULL")
            row.push_back(std::nullopt);
        else
            row.push_back(field);
        field.clear();
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        any = true;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n') {
            endField();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else if (c != '\r') {
            field += c;
        }
    }
    if (any) {
        endField();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<Row> mdbExport(const std::string& path, const std::string& table, bool hexBinary)
{
    int status = 0;
    std::string out =
        run("mdb-export -H -0 NULL -B -T '%Y-%m-%d %H:%M:%S' " + std::string(hexBinary ? "-b hex " : "") +
                quote(path) + " " + quote(table) + " 2>/dev/null",
            &status);
    EXPECT_EQ(status, 0) << "mdb-export failed on " << path;
    return parseCsv(out);
}

long mdbCount(const std::string& path, const std::string& table)
{
    int status = 0;
    std::string out = run("mdb-count " + quote(path) + " " + quote(table) + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "mdb-count failed on " << path;
    return std::strtol(out.c_str(), nullptr, 10);
}

std::vector<Row> readAll(jet::Database& db, const std::string& table)
{
    std::vector<Row> rows;
    auto t = db.table(table);
    EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().message);
    if (!t)
        return rows;
    auto cursor = (*t)->rows();
    while (cursor->next()) {
        Row row;
        for (std::size_t i = 0; i < (*t)->columns().size(); ++i) {
            auto v = cursor->value(i);
            EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error().message);
            if (!v || v->isNull())
                row.push_back(std::nullopt);
            else
                row.push_back(v->text());
            // The text a scan appends to a buffer of its own is the same as the value's.
            std::string appended = "before|";
            auto present = cursor->appendText(i, appended);
            EXPECT_TRUE(present.ok()) << (present.ok() ? "" : present.error().message);
            if (present && v) {
                EXPECT_EQ(present.value() ? std::optional<std::string>(appended.substr(7)) : std::nullopt,
                          row.back())
                    << "column " << i << (present.value() ? "" : ": appended to a null field: " + appended);
            }
        }
        rows.push_back(std::move(row));
    }
    EXPECT_FALSE(cursor->error().has_value()) << (cursor->error() ? cursor->error()->message : "");
    return rows;
}

std::vector<Row> readAll(const std::string& path, const std::string& password, const std::string& table)
{
    auto db = jet::Database::open(path, password);
    EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error().message);
    if (!db)
        return {};
    return readAll(**db, table);
}

std::string versionName(jet::Version v)
{
    return v == jet::Version::Jet3 ? "Jet3" : v == jet::Version::Jet4 ? "Jet4" : "Ace";
}

std::string accessFile(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    int status = 0;
    run("gzip -dc " + quote(std::string(JET_ACCESS_FILES) + "/" + name + ".gz") + " > " + quote(path),
        &status);
    EXPECT_EQ(status, 0) << "cannot unpack " << name;
    return path;
}

} // namespace jettest
