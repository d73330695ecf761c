#pragma once

// Conversions between the export's text forms and the stored forms of the fixed-size types.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jet::values {

// Days since 1899-12-30 (negative days keep a positive time of day, as Access stores them).
std::string formatDateTime(double days);
std::optional<double> parseDateTime(std::string_view text);

std::optional<std::int64_t> parseInteger(std::string_view text);
std::optional<std::int64_t> parseCurrency(std::string_view text); // in ten-thousandths
std::optional<double> parseDouble(std::string_view text);
// Rounded once, straight to single precision, so that every text singleToDouble gives (the largest
// Single's "3.4028235e+38" among them) reads back as the same value; nullopt beyond its range.
std::optional<float> parseSingle(std::string_view text);
std::optional<bool> parseBoolean(std::string_view text);
std::optional<std::string> parseHex(std::string_view text);  // "0x" and hex digits
std::optional<std::string> parseGuid(std::string_view text); // 16 bytes in storage order

// The 17 stored bytes of a decimal (sign byte, then a 128-bit magnitude as four 32-bit words,
// most significant word first) and its text with `scale` decimals.
std::string formatDecimal(const std::uint8_t* stored, unsigned scale);
std::optional<std::string> parseDecimal(std::string_view text, unsigned precision, unsigned scale);

// A decimal kept as Windows keeps one in memory (two reserved bytes, the scale, a sign byte, then the
// 96-bit magnitude as a 32-bit high word and a 64-bit low word), as calculated columns store their
// decimal results; std::nullopt for a scale past 28 or fewer than 16 bytes.
std::optional<std::string> formatWindowsDecimal(const std::uint8_t* stored, std::size_t len);

// An extended date/time as stored: 19 digits of days since 0001-01-01, ':', 12 digits of seconds
// and 7 of their fraction, then ":7" and a zero byte. The text is YYYY-MM-DD HH:MM:SS.FFFFFFF;
// std::nullopt for bytes of another shape or a date outside the years 1 to 9999.
const std::size_t kExtendedDateTimeSize = 42;
std::optional<std::string> formatExtendedDateTime(const std::uint8_t* stored, std::size_t len);

// The shortest decimal text that reads back as the same single-precision value.
double singleToDouble(float v);

} // namespace jet::values
