#pragma once

// Public face of the Access (Jet) file engine. Standard library only: no Qt here.

#include "Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

enum class Version { Jet3, Jet4, Ace };

// Column type codes as the table definition stores them.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    OLE = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
    Complex = 0x12,          // a key into the hidden table that holds the column's values
    ExtendedDateTime = 0x14, // Access 2019 and later: years 1 to 9999, seven fraction digits
};

// How a column keeps its values, beyond its type.
enum class ColumnKind {
    Plain,
    FixedText,      // text in the row's fixed area, the whole declared length
    Calculated,     // stored result of an Access expression; `type` is the result's type
    MultiValue,     // several values of one type, kept in a hidden table
    Attachments,    // attached files, read as their file names
    VersionHistory, // the earlier texts of an append-only memo
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    int number = 0; // column number in the definition
    int length = 0; // declared size in bytes (text: bytes of storage)
    bool autonumber = false;
    ColumnKind kind = ColumnKind::Plain;
    // The type as messages and `info` name it: "text", "calculated decimal", "multi-value text",
    // "type 0x46".
    std::string typeName;
    // Why the engine cannot read the column's values; empty when it can. Every value of such a
    // column reads as an error, never as null.
    std::string unreadable;
};

// One decoded field. Null is distinct from the empty text.
class Value {
public:
    enum class Kind {
        Null,
        Boolean,
        Integer,
        Currency,
        Double,
        DateTime,
        Text,
        Binary,
        Guid,
        Decimal,
        ExtendedDateTime
    };

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    // The text form used by the export: UTF-8 text as stored; integers and decimals in decimal;
    // currency with four decimals; date/time as YYYY-MM-DD HH:MM:SS, extended date/time with seven
    // fraction digits (YYYY-MM-DD HH:MM:SS.FFFFFFF); yes/no as true/false;
    // binary and OLE as 0x followed by hex; GUID as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
    // The empty text for null.
    std::string text() const;

    // Raw accessors for the kinds that have them.
    bool boolean() const;
    std::int64_t integer() const; // Integer kinds; Currency as ten-thousandths
    double real() const;          // Single, Double, DateTime (days since 1899-12-30)
    // Text (UTF-8), Binary, OLE, Guid (16 raw bytes), Decimal and ExtendedDateTime (text)
    const std::string& bytes() const;

    static Value null();
    static Value fromBoolean(bool v);
    static Value fromInteger(std::int64_t v);
    static Value fromCurrency(std::int64_t tenThousandths);
    static Value fromDouble(double v);
    static Value fromDateTime(double days);
    static Value fromText(std::string utf8);
    static Value fromBinary(std::string bytes);
    static Value fromGuid(std::string sixteenBytes);
    static Value fromDecimal(std::string decimalText);
    static Value fromExtendedDateTime(std::string isoText);

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_int = 0;
    double m_real = 0;
    std::string m_bytes;
};

class Database;

// One index of a table, as the table definition names it.
struct IndexInfo {
    struct Part {
        std::string column;
        bool ascending = true;
    };
    std::string name;
    std::vector<Part> columns;
    bool primaryKey = false;
    bool foreignKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

// A user table of an open database. Owned by its Database.
class Table {
public:
    virtual ~Table() = default;

    virtual const std::string& name() const = 0;
    virtual const std::vector<Column>& columns() const = 0;
    // Index into columns() of the column with this name, compared case-insensitively as Access does.
    virtual std::optional<std::size_t> columnIndex(std::string_view name) const = 0;
    // The row count kept in the table definition.
    virtual std::uint64_t rowCount() const = 0;
    // The table's logical indexes in definition order.
    virtual std::vector<IndexInfo> indexes() const = 0;
    // Checks every index against the rows: the tree's order and links, the rows it names and their
    // keys, a unique index's keys. One problem per index that has one, naming the index and its
    // first problem; notes say what could not be checked.
    struct IndexCheck {
        std::vector<std::string> problems;
        std::vector<std::string> notes;
    };
    virtual IndexCheck checkIndexes() = 0;

    // Walks the rows in storage order: pages in usage-map order, rows in each page's row-offset
    // order, deleted rows skipped, overflow rows followed.
    class Cursor {
    public:
        virtual ~Cursor() = default;
        // Moves to the next row; false at the end or on error (then error() says what).
        virtual bool next() = 0;
        // Field of the current row, by index into columns().
        virtual Result<Value> value(std::size_t column) = 0;
        // The field's text form, as Value::text() gives it, appended to out; false, with nothing
        // appended, for a null field. Scans that write the text out again decode into a buffer of
        // their own this way, without a Value for every field.
        virtual Result<bool> appendText(std::size_t column, std::string& out);
        virtual const std::optional<Error>& error() const = 0;
    };
    virtual std::unique_ptr<Cursor> rows() = 0;

    // Appends one row; values by index into columns(), each a text form as the export writes it
    // (std::nullopt for null). Autonumber columns take their next value whatever is given. A
    // fixed-length text is padded with spaces to the column's length. A table with a calculated or
    // complex column (the engine evaluates no expressions and keeps no hidden tables) or a column it
    // cannot read is refused, naming the column, and nothing is written.
    virtual Result<void> append(const std::vector<std::optional<std::string>>& row) = 0;
    // Refuses, naming the column, a table whose columns rows cannot be appended to, as append does;
    // answers on a read-only connection too.
    virtual Result<void> appendable() const = 0;
};

enum class OpenMode { ReadOnly, ReadWrite };

class Database {
public:
    virtual ~Database() = default;

    // How long a connection opened for writing waits for another writer of the same file to finish.
    static constexpr std::chrono::milliseconds kWriterWait{5000};

    // Opens path with the database password. A file protected with another password is refused;
    // a file without a password opens with any password. Passwords compare exactly. Only regular
    // files are opened.
    // A ReadWrite connection is the file's one writer until it is destroyed: it locks the file (the
    // one a symbolic link names) before reading it, waiting at most writerWait for another writer,
    // and then fails with "PATH is being updated by another program". It refuses a file with other
    // hard links or one this process may not write. Readers take no lock.
    static Result<std::unique_ptr<Database>> open(const std::string& path, const std::string& password,
                                                  OpenMode mode = OpenMode::ReadOnly,
                                                  std::chrono::milliseconds writerWait = kWriterWait);

    virtual const std::string& path() const = 0;
    virtual Version version() const = 0;
    virtual std::uint32_t pageSize() const = 0;
    virtual std::uint16_t codePage() const = 0;
    virtual bool hasPassword() const = 0;

    // User tables only; system tables are hidden.
    virtual std::vector<std::string> tableNames() const = 0;
    // Finds a user table by name, case-insensitively.
    virtual Result<Table*> table(std::string_view name) = 0;

    // Writes of a ReadWrite connection stay with the connection until commit() writes them into a
    // working copy beside the file and makes it durable (flush, fsync, atomic rename over the
    // original, permissions, owner and group kept); it refuses when the file changed on disk
    // meanwhile. The destructor
    // of a connection with uncommitted writes discards them. On a read-only connection, or with
    // nothing written, commit() does nothing and succeeds.
    virtual Result<void> commit() = 0;
};

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    int length = 255; // characters for text columns, bytes for binary; ignored for fixed-size types
    bool autonumber = false;
    int precision = 18; // decimal columns
    int scale = 0;
    // Gives the table a single-column index over this column, named after it; unique refuses a key
    // twice.
    bool indexed = false;
    bool unique = false;
    // A text column kept in the row's fixed area, always its whole length (padded with spaces).
    bool fixedLength = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    // Rows to store at creation, as Table::append takes them.
    std::vector<std::vector<std::optional<std::string>>> rows{};
    // Or rows read one at a time, after the rows above: each call fills row and answers true, or
    // answers false at the end; an error stops the creation and leaves no file. The rows go into
    // the file as they come, so a large table is never held in memory whole.
    std::function<Result<bool>(std::vector<std::optional<std::string>>& row)> rowSource{};
};

struct CreateOptions {
    // Encodes every page but the first with this database key (0: pages stored as they are).
    std::uint32_t databaseKey = 0;
};

// Creates a new database file with the given password and tables (and their rows, if any).
// Refuses to overwrite.
Result<void> createDatabase(const std::string& path, Version version, const std::string& password,
                            const std::vector<TableSpec>& tables);
Result<void> createDatabase(const std::string& path, Version version, const std::string& password,
                            const std::vector<TableSpec>& tables, const CreateOptions& options);

} // namespace jet
