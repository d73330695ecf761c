/*
 * Converts field values between text and their numeric or stored byte forms. The parsers must
 * match their whole input, trim no spaces and answer nullopt for what they refuse. Dates pass
 * through a day count from 1970-01-01, which kEpoch shifts to the day numbers kept in the file.
 * Currency and decimal input share splitDecimal, which only cuts the text, so each caller checks
 * the digits itself; the two decimal formatters share decimalText. The functions keep no state
 * between calls.
 */
#include "jet/Values.h"

#include "jet/Bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace jet::values {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: year -1 gives
    // era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Five months from March on have 153 days, and the formula spreads them: April starts at (153
    // + 2) / 5 = 31, May at (306 + 2) / 5 = 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 1460 is the leap day ending the fourth
    // year: (1460 - 1) / 365 = 3, where a plain division would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February fall in the next calendar year, undoing the shift made in
    // daysFromCivil.
    y += m <= 2;
}

// The digits of a 128-bit magnitude with `scale` of them after the point, and the sign.
std::string decimalText(unsigned __int128 v, unsigned scale, bool neg)
{
    std::string text;
    do {
        text.insert(text.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    // Keeps at least one digit before the point: 5 with scale 2 becomes 005, then 0.05.
    while (text.size() <= scale)
        text.insert(text.begin(), '0');
    if (scale > 0)
        text.insert(text.end() - scale, '.');
    // A zero gets no minus sign, even when its stored sign bit is set.
    bool zero = text.find_first_not_of("0.") == std::string::npos;
    return (neg && !zero ? "-" : "") + text;
}

const std::int64_t kEpoch = -25569; // 1899-12-30 in days from 1970-01-01

bool digits(std::string_view s, std::size_t pos, std::size_t n, unsigned& out)
{
    if (pos + n > s.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + unsigned(s[i] - '0');
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string formatDateTime(double v)
{
    // The bound also keeps the cast to an integer in range, and NaN and infinities are turned away
    // before it.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        return {};
    double whole = std::trunc(v);
    std::int64_t day = static_cast<std::int64_t>(whole);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is 1899-12-29
    // 06:00:00, not 18:00:00 of the day before.
    std::int64_t seconds = std::llround(std::fabs(v - whole) * 86400.0);
    // Rounding can reach a full day, which has to carry into the date or the time would read
    // 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(day + kEpoch, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(y), m, d,
                  unsigned(seconds / 3600), unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    return buf;
}

// Accepts just three lengths: 10 for a date, 16 with hours and minutes, 19 with seconds. The size
// tests stand before the separator reads they protect.
std::optional<double> parseDateTime(std::string_view s)
{
    unsigned y, mo, d, h = 0, mi = 0, se = 0;
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    if (s.size() > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, h) || s.size() < 16 || s[13] != ':' ||
            !digits(s, 14, 2, mi))
            return std::nullopt;
        if (s.size() > 16) {
            if (s.size() != 19 || s[16] != ':' || !digits(s, 17, 2, se))
                return std::nullopt;
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    static const unsigned mdays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > mdays[mo - 1] || (mo == 2 && d == 29 && !leap))
        return std::nullopt;
    std::int64_t day = daysFromCivil(y, mo, d) - kEpoch;
    double frac = (h * 3600.0 + mi * 60.0 + se) / 86400.0;
    // Before day 0 the time is subtracted, the form formatDateTime reads back: 1899-12-29 06:00 is
    // day -1 and gives -1.25.
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

std::optional<std::int64_t> parseInteger(std::string_view s)
{
    std::int64_t v = 0;
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

namespace {

// A decimal number's text split into its sign, whole part and fraction (digits not yet checked).
struct DecimalParts {
    bool neg = false;
    std::string_view whole;
    std::string_view frac;
};

DecimalParts splitDecimal(std::string_view s)
{
    DecimalParts parts;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        parts.neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Either side of the point may be empty, as in "12." or ".5". A second point stays in the
    // fraction, where the callers' digit checks refuse it. The parts are views into the caller's
    // text.
    const auto dot = s.find('.');
    parts.whole = s.substr(0, dot);
    parts.frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    return parts;
}

} // namespace

std::optional<std::int64_t> parseCurrency(std::string_view s)
{
    const auto [neg, whole, frac] = splitDecimal(s);
    if ((whole.empty() && frac.empty()) || frac.size() > 4)
        return std::nullopt;
    unsigned __int128 v = 0;
    for (char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + unsigned(c - '0');
        // Stops a long run of digits before it can overflow 128 bits; the cap still leaves room
        // for the multiplication by 10000 below.
        if (v > (unsigned __int128)1 << 70)
            return std::nullopt;
    }
    unsigned f = 0;
    // Pads the fraction to four digits: "1.5" gives f = 5000 and v = 1 * 10000 + 5000 = 15000.
    for (std::size_t i = 0; i < 4; ++i) {
        char c = i < frac.size() ? frac[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        f = f * 10 + unsigned(c - '0');
    }
    v = v * 10000 + f;
    // The negative range reaches one further than the positive one, so -922337203685477.5808 is
    // accepted and its positive twin is not.
    unsigned __int128 limit = neg ? (unsigned __int128)1 << 63 : ((unsigned __int128)1 << 63) - 1;
    if (v > limit)
        return std::nullopt;
    return neg ? std::int64_t(0 - std::uint64_t(v)) : std::int64_t(std::uint64_t(v));
}

std::optional<double> parseDouble(std::string_view s)
{
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The isfinite test is needed because from_chars also reads "inf" and "nan".
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> parseSingle(std::string_view s)
{
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    float v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small a number is stored as the nearest Single (zero, as a rule); too large a one is refused.
        auto d = parseDouble(s);
        // The range error covers both ends, and the size of the double tells them apart: 1e-50 is
        // below 1 and becomes 0, 1e39 is refused.
        if (!d || std::fabs(*d) >= 1)
            return std::nullopt;
        return float(*d);
    }
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> parseBoolean(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (l == "true" || l == "1" || l == "yes" || l == "-1")
        return true;
    if (l == "false" || l == "0" || l == "no")
        return false;
    return std::nullopt;
}

std::optional<std::string> parseHex(std::string_view s)
{
    // The prefix is required and the digits must come in pairs; "0x" alone gives an empty string,
    // which is not a failure.
    if (s.size() < 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 2; i < s.size(); i += 2) {
        int a = hexDigit(s[i]), b = hexDigit(s[i + 1]);
        if (a < 0 || b < 0)
            return std::nullopt;
        out += char(a * 16 + b);
    }
    return out;
}

std::optional<std::string> parseGuid(std::string_view s)
{
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    std::string hex;
    for (char c : s)
        if (c != '-')
            hex += c;
    std::string bytes;
    for (std::size_t i = 0; i < 32; i += 2) {
        int a = hexDigit(hex[i]), b = hexDigit(hex[i + 1]);
        if (a < 0 || b < 0)
            return std::nullopt;
        bytes += char(a * 16 + b);
    }
    // The first three groups are stored little-endian.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string stored(16, '\0');
    // The text 00112233-... is stored as 33 22 11 00; Value::text reads through the same table and
    // so restores it.
    for (int i = 0; i < 16; ++i)
        stored[order[i]] = bytes[i];
    return stored;
}

std::string formatDecimal(const std::uint8_t* p, unsigned scale)
{
    // Reads 17 bytes, a sign byte and then four 32-bit words with the highest first. The length is
    // not passed in, so the caller must ensure it.
    unsigned __int128 v = 0;
    for (int w = 0; w < 4; ++w)
        v = (v << 32) | get32(p + 1 + 4 * w);
    return decimalText(v, std::min(scale, 38u), (p[0] & 0x80) != 0);
}

std::optional<std::string> parseDecimal(std::string_view s, unsigned precision, unsigned scale)
{
    const auto [neg, whole, frac] = splitDecimal(s);
    if ((whole.empty() && frac.empty()) || frac.size() > scale)
        return std::nullopt;
    unsigned __int128 v = 0;
    unsigned count = 0;
    auto add = [&](char c) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
        // Leading zeros do not count toward the precision: "007" has one digit.
        if (v != 0)
            ++count;
        return true;
    };
    for (char c : whole)
        if (!add(c))
            return std::nullopt;
    // The fraction is filled up to the column's scale, and the added zeros count as digits: "1.5"
    // with scale 2 gives v = 150 and count 3.
    for (unsigned i = 0; i < scale; ++i)
        if (!add(i < frac.size() ? frac[i] : '0'))
            return std::nullopt;
    if (count > (precision == 0 ? 28u : precision))
        return std::nullopt;
    std::string out(17, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    p[0] = neg ? 0x80 : 0x00;
    // Fills the words from the last to the first, as the lowest 32 bits belong at the end;
    // formatDecimal reads the same layout.
    for (int w = 3; w >= 0; --w) {
        put32(p + 1 + 4 * w, std::uint32_t(v & 0xFFFFFFFFu));
        v >>= 32;
    }
    return out;
}

std::optional<std::string> formatWindowsDecimal(const std::uint8_t* p, std::size_t len)
{
    if (len < 16 || p[2] > 28)
        return std::nullopt;
    // The top 32 bits of the 96-bit magnitude come before the low 64; byte 2 holds the scale and
    // the high bit of byte 3 the sign.
    unsigned __int128 v = get32(p + 4);
    v = (v << 64) | get64(p + 8);
    return decimalText(v, p[2], (p[3] & 0x80) != 0);
}

std::optional<std::string> formatExtendedDateTime(const std::uint8_t* p, std::size_t len)
{
    if (len < kExtendedDateTimeSize || p[19] != ':' || p[39] != ':' || p[40] != '7' || p[41] != 0)
        return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count, std::uint64_t& out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            out = out * 10 + unsigned(p[i] - '0');
        }
        return true;
    };
    std::uint64_t days = 0, seconds = 0, fraction = 0;
    // The field is ASCII text: 19 digits of days, a colon, 12 digits of seconds and 7 of fraction.
    // Even 19 nines fit in 64 unsigned bits, so number cannot overflow.
    if (!number(0, 19, days) || !number(20, 12, seconds) || !number(32, 7, fraction) || seconds >= 86400)
        return std::nullopt;
    // Day 0 is 0001-01-01, which makes 9999-12-31 day 3652058. The limit is tested before the cast
    // to a signed count.
    const std::int64_t last = daysFromCivil(9999, 12, 31) - daysFromCivil(1, 1, 1);
    if (days > std::uint64_t(last))
        return std::nullopt;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(daysFromCivil(1, 1, 1) + std::int64_t(days), y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u.%07u", static_cast<long long>(y), m, d,
                  unsigned(seconds / 3600), unsigned(seconds / 60 % 60), unsigned(seconds % 60),
                  unsigned(fraction));
    return buf;
}

// Goes through the shortest text of the Single, so that 0.1f becomes 0.1 and not
// 0.10000000149011612, as plain widening would give.
double singleToDouble(float v)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, res.ptr, d);
    return d;
}

} // namespace jet::values
