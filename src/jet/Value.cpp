/*
 * Builds tagged values and renders them as text. Each typed factory sets the kind and the one
 * field that kind uses: m_int for Boolean, Integer and Currency, m_real for Double and DateTime,
 * m_bytes for the rest. The factories check nothing, and integer and real return their field
 * whatever the kind, so callers must look at the kind first. The text method switches on the kind
 * and leaves dates to values::formatDateTime.
 */
#include "jet/Database.h"
#include "jet/Values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace jet {

namespace {
// Lives as long as the program, so bytes can return a reference to it for kinds that hold no
// bytes.
const std::string kEmpty;
const char* kHex = "0123456789ABCDEF";
} // namespace

Value Value::null()
{
    return Value();
}

Value Value::fromBoolean(bool v)
{
    Value x;
    x.m_kind = Kind::Boolean;
    x.m_int = v ? 1 : 0;
    return x;
}

Value Value::fromInteger(std::int64_t v)
{
    Value x;
    x.m_kind = Kind::Integer;
    x.m_int = v;
    return x;
}

// The integer counts ten-thousandths: 15000 is rendered as 1.5000.
Value Value::fromCurrency(std::int64_t v)
{
    Value x;
    x.m_kind = Kind::Currency;
    x.m_int = v;
    return x;
}

Value Value::fromDouble(double v)
{
    Value x;
    x.m_kind = Kind::Double;
    x.m_real = v;
    return x;
}

Value Value::fromDateTime(double days)
{
    Value x;
    x.m_kind = Kind::DateTime;
    x.m_real = days;
    return x;
}

Value Value::fromText(std::string utf8)
{
    Value x;
    x.m_kind = Kind::Text;
    x.m_bytes = std::move(utf8);
    return x;
}

Value Value::fromBinary(std::string bytes)
{
    Value x;
    x.m_kind = Kind::Binary;
    x.m_bytes = std::move(bytes);
    return x;
}

Value Value::fromGuid(std::string sixteenBytes)
{
    Value x;
    x.m_kind = Kind::Guid;
    x.m_bytes = std::move(sixteenBytes);
    return x;
}

Value Value::fromDecimal(std::string decimalText)
{
    Value x;
    x.m_kind = Kind::Decimal;
    x.m_bytes = std::move(decimalText);
    return x;
}

Value Value::fromExtendedDateTime(std::string isoText)
{
    Value x;
    x.m_kind = Kind::ExtendedDateTime;
    x.m_bytes = std::move(isoText);
    return x;
}

// There is no conversion from other kinds: an Integer of 1 gives false here.
bool Value::boolean() const
{
    return m_kind == Kind::Boolean && m_int != 0;
}
std::int64_t Value::integer() const
{
    return m_int;
}
double Value::real() const
{
    return m_real;
}
const std::string& Value::bytes() const
{
    return (m_kind == Kind::Text || m_kind == Kind::Binary || m_kind == Kind::Guid ||
            m_kind == Kind::Decimal || m_kind == Kind::ExtendedDateTime)
               ? m_bytes
               : kEmpty;
}

std::string Value::text() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Boolean:
        return m_int ? "true" : "false";
    case Kind::Integer:
        return std::to_string(m_int);
    case Kind::Currency: {
        // Negating in unsigned arithmetic also works for the lowest 64-bit value, which has no
        // positive counterpart. The sign is added separately, since -5 has a whole part of 0 and
        // must still give -0.0005.
        std::uint64_t mag = m_int < 0 ? 0 - std::uint64_t(m_int) : std::uint64_t(m_int);
        char frac[8];
        std::snprintf(frac, sizeof frac, "%04u", unsigned(mag % 10000));
        return (m_int < 0 ? "-" : "") + std::to_string(mag / 10000) + "." + frac;
    }
    case Kind::Double: {
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, whatever the locale.
        auto res = std::to_chars(buf, buf + sizeof buf, m_real);
        return std::string(buf, res.ptr);
    }
    case Kind::DateTime:
        return values::formatDateTime(m_real);
    case Kind::Text:
    case Kind::Decimal:
    case Kind::ExtendedDateTime:
        return m_bytes;
    case Kind::Binary: {
        std::string out = "0x";
        for (unsigned char c : m_bytes) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return out;
    }
    case Kind::Guid: {
        if (m_bytes.size() != 16)
            return {};
        // Maps each printed byte to its stored place, as the first three groups are stored
        // little-endian: the first byte printed is stored byte 3. values::parseGuid uses the same
        // table in the other direction.
        static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        std::string out = "{";
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                out += '-';
            unsigned char c = static_cast<unsigned char>(m_bytes[order[i]]);
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return out + "}";
    }
    }
    return {};
}

} // namespace jet
