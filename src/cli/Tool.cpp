#include "cli/Tool.h"

#include "cli/CsvReader.h"
#include "cli/CsvWriter.h"
#include "config/Configuration.h"
#include "dictionary/Matching.h"
#include "dictionary/Merge.h"
#include "dictionary/Store.h"
#include "jet/Database.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: zorvik-dict COMMAND [ARGUMENTS] [--password-file PATH]\n"
    "\n"
    "  info FILE                      format, page size, code page, password set, tables, rows, indexes\n"
    "  tables FILE                    the user tables, one a line\n"
    "  export FILE [TABLE]            TABLE (default astro) as CSV on standard output\n"
    "  create FILE [--format jet4|jet3] [--from CSV]\n"
    "                                 a new dictionary with table astro (Key, Link, Names)\n"
    "  search FILE TERM [--wildcard]  the keys the Exact (or WildCard) search lists\n"
    "  lookup FILE TERM               the Link of the first row whose Key is TERM\n"
    "  append FILE TABLE CSV          appends the CSV's rows to TABLE, all or none\n"
    "  merge FILE UPDATE [--dry-run]  merges the update file into the dictionary FILE\n"
    "\n"
    "The database password is the configured one, or the first line of --password-file PATH, or\n"
    "$ZORVIK_DB_PASSWORD. It is never given as an argument.\n"
    "Exit status: 0 success, 1 usage error or nothing matched, 2 a file cannot be opened or is damaged.\n";

const std::vector<jet::ColumnSpec> kDictionaryColumns = {
    {"Key", jet::ColumnType::Text, 255},
    {"Link", jet::ColumnType::Text, 255},
    {"Names", jet::ColumnType::Text, 255},
};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// "index Key (Key, Date descending): unique, ignore nulls"
std::string indexLine(const jet::IndexInfo& index)
{
    std::string line = "index " + index.name + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += index.columns[i].column;
        if (!index.columns[i].ascending)
            line += " descending";
    }
    line += ")";
    std::vector<const char*> traits;
    if (index.primaryKey)
        traits.push_back("primary key");
    if (index.foreignKey)
        traits.push_back("foreign key");
    if (index.unique)
        traits.push_back("unique");
    if (index.required)
        traits.push_back("required");
    if (index.ignoreNulls)
        traits.push_back("ignore nulls");
    for (std::size_t i = 0; i < traits.size(); ++i)
        line += std::string(i == 0 ? ": " : ", ") + traits[i];
    return line;
}

QString qpath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The whole of a file, or std::nullopt with the reason in error. Pipes are read too when
// allowed, so that a password can come through a process substitution.
std::optional<std::string> readFile(const std::string& path, std::string& error, bool allowPipes = false)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) && !(allowPipes && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))) {
        error = path + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        error = path + ": read error";
        return std::nullopt;
    }
    return std::move(content).str();
}

const char* versionName(jet::Version version)
{
    switch (version) {
    case jet::Version::Jet3:
        return "Jet 3 (Access 97)";
    case jet::Version::Jet4:
        return "Jet 4 (Access 2000-2003)";
    case jet::Version::Ace:
        return "ACE (Access 2007 or later)";
    }
    return "unknown";
}

// A CSV file read whole: its header, mapped onto the columns of a table, and its records.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvRecord> records;
};

std::optional<CsvTable> readCsv(const std::string& path, std::string& error)
{
    const std::optional<std::string> text = readFile(path, error);
    if (!text)
        return std::nullopt;
    if (!isValidUtf8(*text)) {
        error = path + ": not UTF-8 text";
        return std::nullopt;
    }
    CsvTable table;
    CsvReader reader(*text);
    CsvRecord record;
    if (!reader.next(record)) {
        error = path + ": " + (reader.error().empty() ? std::string("no header line") : reader.error());
        return std::nullopt;
    }
    for (const CsvField& name : record) {
        if (!name || name->empty()) {
            error = path + ": the header line has an empty column name";
            return std::nullopt;
        }
        for (const std::string& seen : table.header) {
            if (lowerAscii(seen) == lowerAscii(*name)) {
                error = path + ": the header line names column " + *name + " twice";
                return std::nullopt;
            }
        }
        table.header.push_back(*name);
    }
    while (reader.next(record)) {
        if (record.size() != table.header.size()) {
            error = path + ": line " + std::to_string(reader.line()) + ": " + std::to_string(record.size()) +
                    " fields where the header has " + std::to_string(table.header.size());
            return std::nullopt;
        }
        table.records.push_back(std::move(record));
    }
    if (!reader.error().empty()) {
        error = path + ": " + reader.error();
        return std::nullopt;
    }
    return table;
}

// Appends every record to table, the CSV's columns matched to the table's by name. Returns the
// error of the first row refused; the caller then leaves the writes uncommitted.
std::optional<std::string> appendRecords(jet::Table& table, const CsvTable& csv, const std::string& csvPath)
{
    const std::size_t width = table.columns().size();
    std::vector<std::size_t> target;
    for (const std::string& name : csv.header) {
        const std::optional<std::size_t> column = table.columnIndex(name);
        if (!column)
            return csvPath + ": table " + table.name() + " has no column " + name;
        target.push_back(*column);
    }
    std::vector<std::optional<std::string>> row(width);
    for (std::size_t r = 0; r < csv.records.size(); ++r) {
        std::fill(row.begin(), row.end(), std::nullopt);
        for (std::size_t i = 0; i < target.size(); ++i)
            row[target[i]] = csv.records[r][i];
        const jet::Result<void> result = table.append(row);
        if (!result)
            return "row " + std::to_string(r + 1) + " of " + csvPath + ": " + result.error().message;
    }
    return std::nullopt;
}

// Moves from over to, failing when to exists.
bool renameNoReplace(const std::string& from, const std::string& to, std::string& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // Filesystems without the flag: a hard link fails on an existing name just the same.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
    }
    error =
        to + ": " + (errno == EEXIST ? std::string("already exists; not overwritten") : std::strerror(errno));
    return false;
}

} // namespace

int Tool::usage(const std::string& problem)
{
    if (!problem.empty())
        m_err << "zorvik-dict: " << problem << '\n';
    m_err << kUsage;
    return kUsageOrNoMatch;
}

bool Tool::applyPassword(const std::optional<std::string>& passwordFile)
{
    std::optional<std::string> password;
    if (passwordFile) {
        std::string error;
        std::optional<std::string> text = readFile(*passwordFile, error, true);
        if (!text) {
            m_err << "zorvik-dict: password file " << error << '\n';
            return false;
        }
        // The first line, without its line end.
        const std::size_t end = text->find_first_of("\r\n");
        password = text->substr(0, end);
    } else if (const char* env = std::getenv("ZORVIK_DB_PASSWORD")) {
        password = env;
    }
    if (password) {
        config::Configuration configuration = config::current();
        configuration.DatabasePassword = *password;
        config::set(configuration);
    }
    return true;
}

int Tool::run(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::optional<std::string> passwordFile;
    std::optional<std::string> format;
    std::optional<std::string> from;
    bool wildCard = false;
    bool dryRun = false;
    bool optionsEnded = false;
    std::vector<std::string> given; // options seen, to check them against the command

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            m_out << kUsage;
            return kSuccess;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto takeValue = [&](std::optional<std::string>& into) -> bool {
            if (inlineValue) {
                into = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (name == "--password-file") {
            if (!takeValue(passwordFile))
                return usage("--password-file needs a PATH");
        } else if (name == "--format") {
            if (!takeValue(format))
                return usage("--format needs jet4 or jet3");
        } else if (name == "--from") {
            if (!takeValue(from))
                return usage("--from needs a CSV file");
        } else if (name == "--wildcard" && !inlineValue) {
            wildCard = true;
        } else if (name == "--dry-run" && !inlineValue) {
            dryRun = true;
        } else if (name.rfind("--password", 0) == 0 || name == "-p") {
            return usage("a password is never given as an argument; use --password-file PATH or "
                         "ZORVIK_DB_PASSWORD");
        } else {
            return usage("unknown option " + name);
        }
        given.push_back(name);
    }

    if (positional.empty())
        return usage("no command given");
    const std::string command = positional.front();
    positional.erase(positional.begin());

    struct CommandShape {
        const char* name;
        std::size_t minArgs;
        std::size_t maxArgs;
        std::vector<std::string> options;
    };
    static const std::vector<CommandShape> shapes = {
        {"info", 1, 1, {}},
        {"tables", 1, 1, {}},
        {"export", 1, 2, {}},
        {"create", 1, 1, {"--format", "--from"}},
        {"search", 2, 2, {"--wildcard"}},
        {"lookup", 2, 2, {}},
        {"append", 3, 3, {}},
        {"merge", 2, 2, {"--dry-run"}},
    };
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : shapes)
        if (command == s.name)
            shape = &s;
    if (!shape)
        return usage("unknown command " + command);
    if (positional.size() < shape->minArgs || positional.size() > shape->maxArgs)
        return usage("wrong number of arguments for " + command);
    for (const std::string& option : given) {
        if (option == "--password-file")
            continue;
        if (std::find(shape->options.begin(), shape->options.end(), option) == shape->options.end())
            return usage(option + " does not apply to " + command);
    }
    if (format && *format != "jet4" && *format != "jet3")
        return usage("--format takes jet4 or jet3, not " + *format);

    if (!applyPassword(passwordFile))
        return kFileError;

    int status = kSuccess;
    if (command == "info")
        status = info(positional[0]);
    else if (command == "tables")
        status = tables(positional[0]);
    else if (command == "export")
        status = exportTable(positional[0], positional.size() > 1 ? positional[1] : "astro");
    else if (command == "create")
        status = create(positional[0], format.value_or("jet4"), from);
    else if (command == "search")
        status = search(positional[0], positional[1], wildCard);
    else if (command == "lookup")
        status = lookup(positional[0], positional[1]);
    else if (command == "append")
        status = append(positional[0], positional[1], positional[2]);
    else if (command == "merge")
        status = merge(positional[0], positional[1], dryRun);
    m_out.flush();
    if (!m_out) {
        m_err << "zorvik-dict: cannot write to standard output\n";
        return kFileError;
    }
    return status;
}

int Tool::info(const std::string& file)
{
    auto opened = jet::Database::open(file, config::current().DatabasePassword);
    if (!opened) {
        m_err << "zorvik-dict: " << opened.error().message << '\n';
        return kFileError;
    }
    jet::Database& db = *opened.value();
    std::ostringstream text;
    text << "file: " << file << '\n'
         << "format: " << versionName(db.version()) << '\n'
         << "page size: " << db.pageSize() << '\n'
         << "code page: " << db.codePage() << '\n'
         << "password: " << (db.hasPassword() ? "set" : "not set") << '\n'
         << "tables:\n";
    for (const std::string& name : db.tableNames()) {
        auto table = db.table(name);
        if (!table) {
            m_err << "zorvik-dict: " << table.error().message << '\n';
            return kFileError;
        }
        std::uint64_t rows = 0;
        const auto cursor = table.value()->rows();
        while (cursor->next())
            ++rows;
        if (cursor->error()) {
            m_err << "zorvik-dict: " << cursor->error()->message << '\n';
            return kFileError;
        }
        text << "  " << name << ": " << rows << (rows == 1 ? " row" : " rows") << '\n';
        for (const jet::IndexInfo& index : table.value()->indexes())
            text << "    " << indexLine(index) << '\n';
    }
    m_out << text.str();
    return kSuccess;
}

int Tool::tables(const std::string& file)
{
    auto opened = jet::Database::open(file, config::current().DatabasePassword);
    if (!opened) {
        m_err << "zorvik-dict: " << opened.error().message << '\n';
        return kFileError;
    }
    for (const std::string& name : opened.value()->tableNames())
        m_out << name << '\n';
    return kSuccess;
}

int Tool::exportTable(const std::string& file, const std::string& table)
{
    QString error;
    const auto connection = dictionary::OpenConnection(qpath(file), &error);
    if (!connection) {
        m_err << "zorvik-dict: " << utf8(error) << '\n';
        return kFileError;
    }
    // Access names hold no brackets, so a name with one names no table.
    if (table.find(']') != std::string::npos) {
        m_err << "zorvik-dict: " << file << ": no table named " << table << '\n';
        return kFileError;
    }
    const QString query = QStringLiteral("select * from [%1]").arg(QString::fromStdString(table));
    const auto rows = dictionary::OpenRecordset(*connection, query, &error);
    if (!rows) {
        m_err << "zorvik-dict: " << utf8(error) << '\n';
        return kFileError;
    }
    const QStringList names = rows->fieldNames();
    std::string buffer;
    buffer.reserve(1u << 17);
    CsvWriter csv(buffer);
    for (const QString& name : names)
        csv.field(utf8(name));
    csv.endRecord();
    for (; !rows->EOF_(); rows->MoveNext()) {
        for (int i = 0; i < names.size(); ++i)
            csv.field(rows->FieldUtf8(i));
        csv.endRecord();
        if (buffer.size() >= (1u << 16)) {
            m_out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    m_out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (!rows->error().isEmpty()) {
        m_err << "zorvik-dict: " << utf8(rows->error()) << '\n';
        return kFileError;
    }
    return kSuccess;
}

int Tool::create(const std::string& file, const std::string& format,
                 const std::optional<std::string>& csvPath)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        m_err << "zorvik-dict: " << file << ": already exists; not overwritten\n";
        return kFileError;
    }
    std::optional<CsvTable> csv;
    if (csvPath) {
        std::string error;
        csv = readCsv(*csvPath, error);
        if (!csv) {
            m_err << "zorvik-dict: " << error << '\n';
            return kFileError;
        }
        bool hasKey = false;
        bool hasLink = false;
        for (const std::string& name : csv->header) {
            const std::string lower = lowerAscii(name);
            hasKey |= lower == "key";
            hasLink |= lower == "link";
            if (lower != "key" && lower != "link" && lower != "names") {
                m_err << "zorvik-dict: " << *csvPath << ": unknown column " << name
                      << " (the columns are Key, Link and Names)\n";
                return kFileError;
            }
        }
        if (!hasKey || !hasLink) {
            m_err << "zorvik-dict: " << *csvPath << ": the header line must name Key and Link\n";
            return kFileError;
        }
    }

    // Build the file under a temporary folder beside it and move it into place at the end, so
    // that a failure leaves nothing behind and an existing file is never replaced.
    const std::filesystem::path target(file);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string scratchTemplate = (folder / ".zorvik-dict-create-XXXXXX").string();
    if (!::mkdtemp(scratchTemplate.data())) {
        m_err << "zorvik-dict: " << folder.string() << ": cannot create a file here: " << std::strerror(errno)
              << '\n';
        return kFileError;
    }
    const std::filesystem::path scratch(scratchTemplate);
    const std::string building = (scratch / target.filename()).string();
    auto cleanUp = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    };

    // The rows go in with the table, in the column order of the dictionary.
    jet::TableSpec spec{"astro", kDictionaryColumns, {}};
    if (csv) {
        std::vector<std::optional<std::size_t>> source(kDictionaryColumns.size());
        for (std::size_t i = 0; i < csv->header.size(); ++i) {
            for (std::size_t c = 0; c < kDictionaryColumns.size(); ++c)
                if (lowerAscii(csv->header[i]) == lowerAscii(kDictionaryColumns[c].name))
                    source[c] = i;
        }
        spec.rows.reserve(csv->records.size());
        for (const CsvRecord& record : csv->records) {
            std::vector<std::optional<std::string>> row(kDictionaryColumns.size());
            for (std::size_t c = 0; c < kDictionaryColumns.size(); ++c) {
                if (source[c])
                    row[c] = record[*source[c]];
                else if (kDictionaryColumns[c].name == "Names")
                    row[c] = "astro";
            }
            spec.rows.push_back(std::move(row));
        }
    }
    const std::size_t added = spec.rows.size();
    const jet::Version version = format == "jet3" ? jet::Version::Jet3 : jet::Version::Jet4;
    const jet::Result<void> made =
        jet::createDatabase(building, version, config::current().DatabasePassword, {std::move(spec)});
    if (!made) {
        // Name the file asked for, not the one under the temporary folder.
        std::string message = made.error().message;
        for (std::size_t at = message.find(building); at != std::string::npos;
             at = message.find(building, at))
            message.replace(at, building.size(), file);
        m_err << "zorvik-dict: " << message << '\n';
        cleanUp();
        return kFileError;
    }
    std::string error;
    if (!renameNoReplace(building, file, error)) {
        m_err << "zorvik-dict: " << error << '\n';
        cleanUp();
        return kFileError;
    }
    cleanUp();
    m_out << "created " << file << " with " << added << (added == 1 ? " row" : " rows") << '\n';
    return kSuccess;
}

std::unique_ptr<dictionary::Recordset> Tool::openDictionary(const std::string& file)
{
    QString error;
    const auto connection = dictionary::OpenConnection(qpath(file), &error);
    std::unique_ptr<dictionary::Recordset> rows;
    if (connection)
        rows = dictionary::OpenRecordset(*connection, QStringLiteral("Select * from astro"), &error);
    if (!rows)
        m_err << "zorvik-dict: " << utf8(error) << '\n';
    return rows; // the recordset keeps the file open once the connection is released
}

int Tool::search(const std::string& file, const std::string& term, bool wildCard)
{
    const QString box = QString::fromStdString(term);
    if (dictionary::ExactTerm(box).isEmpty()) {
        m_err << "zorvik-dict: Please Enter Search Term\n";
        return kUsageOrNoMatch;
    }
    const auto rows = openDictionary(file);
    if (!rows)
        return kFileError;
    const QString exact = dictionary::ExactTerm(box);
    const QString pattern = dictionary::WildCardPattern(box);
    std::string found;
    std::size_t matches = 0;
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::optional<QString> key = rows->Field(QStringLiteral("Key"));
        if (!key)
            continue;
        if (wildCard ? dictionary::MatchesWildCard(*key, pattern) : dictionary::MatchesExact(*key, exact)) {
            found += utf8(*key);
            found += '\n';
            ++matches;
        }
    }
    if (!rows->error().isEmpty()) {
        m_err << "zorvik-dict: " << utf8(rows->error()) << '\n';
        return kFileError;
    }
    m_out << found;
    if (matches == 0) {
        m_err << "zorvik-dict: Keyword not found\n";
        return kUsageOrNoMatch;
    }
    return kSuccess;
}

int Tool::lookup(const std::string& file, const std::string& term)
{
    const QString wanted = dictionary::ExactTerm(QString::fromStdString(term));
    if (wanted.isEmpty()) {
        m_err << "zorvik-dict: Please Enter Search Term\n";
        return kUsageOrNoMatch;
    }
    const auto rows = openDictionary(file);
    if (!rows)
        return kFileError;
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::optional<QString> key = rows->Field(QStringLiteral("Key"));
        if (!key || key->toLower() != wanted)
            continue;
        const std::optional<QString> link = rows->Field(QStringLiteral("Link"));
        if (!link) {
            m_err << "zorvik-dict: " << term << ": the entry has no link\n";
            return kUsageOrNoMatch;
        }
        m_out << utf8(*link) << '\n';
        return kSuccess;
    }
    if (!rows->error().isEmpty()) {
        m_err << "zorvik-dict: " << utf8(rows->error()) << '\n';
        return kFileError;
    }
    m_err << "zorvik-dict: Keyword not found\n";
    return kUsageOrNoMatch;
}

int Tool::append(const std::string& file, const std::string& tableName, const std::string& csvPath)
{
    std::string error;
    const std::optional<CsvTable> csv = readCsv(csvPath, error);
    if (!csv) {
        m_err << "zorvik-dict: " << error << '\n';
        return kFileError;
    }
    auto opened = jet::Database::open(file, config::current().DatabasePassword, jet::OpenMode::ReadWrite);
    if (!opened) {
        m_err << "zorvik-dict: " << opened.error().message << '\n';
        return kFileError;
    }
    auto table = opened.value()->table(tableName);
    if (!table) {
        m_err << "zorvik-dict: " << table.error().message << '\n';
        return kFileError;
    }
    // A refused row leaves the writes uncommitted: the connection discards them.
    if (const auto failure = appendRecords(*table.value(), *csv, csvPath)) {
        m_err << "zorvik-dict: " << *failure << "; nothing was added\n";
        return kFileError;
    }
    if (!csv->records.empty()) {
        const jet::Result<void> committed = opened.value()->commit();
        if (!committed) {
            m_err << "zorvik-dict: " << committed.error().message << "; nothing was added\n";
            return kFileError;
        }
    }
    m_out << "added " << csv->records.size() << '\n';
    return kSuccess;
}

int Tool::merge(const std::string& file, const std::string& update, bool dryRun)
{
    const dictionary::MergeOutcome outcome = dictionary::MergeUpdate(qpath(update), qpath(file), dryRun);
    using Kind = dictionary::MergeOutcome::Kind;
    if (outcome.kind == Kind::NothingToUpdate) {
        m_out << utf8(dictionary::kNothingToUpdateMessage) << '\n';
        if (!outcome.reason.isEmpty())
            m_err << "zorvik-dict: " << utf8(outcome.reason) << '\n';
        return kUsageOrNoMatch;
    }
    if (!outcome.error.isEmpty()) {
        m_err << "zorvik-dict: " << utf8(outcome.error) << "; nothing was added\n";
        return kFileError;
    }
    if (outcome.failed > 0) {
        m_err << "zorvik-dict: " << outcome.failed << (outcome.failed == 1 ? " row" : " rows")
              << " of the update could not be added; the first: " << utf8(outcome.failure) << '\n';
    }
    if (dryRun) {
        m_out << "would add " << outcome.added << '\n'
              << "would skip " << outcome.skipped << " already present\n";
    } else {
        m_out << "added " << outcome.added << '\n';
    }
    if (outcome.kind == Kind::WrongFile) {
        m_out << utf8(dictionary::kWrongFileMessage) << '\n';
        return kUsageOrNoMatch;
    }
    return outcome.failed > 0 ? kFileError : kSuccess;
}

} // namespace cli
