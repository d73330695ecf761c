#pragma once

// Text encodings of the file format: UCS-2 (with the format's Unicode compression) for Jet 4,
// a single-byte code page for Jet 3. Everything outside the engine is UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jet::text {

// UTF-8 to UTF-16 code units; nullopt when the input is not valid UTF-8.
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);
// The same into out, whose content it replaces; false when the input is not valid UTF-8. Writers
// that convert every field reuse one string this way.
bool utf8ToUtf16(std::string_view utf8, std::u16string& out);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Decodes stored Jet 4 text: UCS-2 little-endian, or the compressed form that starts FF FE.
std::string decodeUcs2(const std::uint8_t* data, std::size_t length);
// The same, appended to out; a scan reuses one buffer instead of making a string per field.
void appendUcs2(const std::uint8_t* data, std::size_t length, std::string& out);
// Encodes for storage; compresses when the column allows it and it makes the text shorter.
std::string encodeUcs2(std::u16string_view text, bool compress);
void encodeUcs2(std::u16string_view text, bool compress, std::string& out); // replaces out

// Single-byte code page text (Windows-1252; other code pages decode their ASCII range exactly).
std::string decodeCodePage(const std::uint8_t* data, std::size_t length, std::uint16_t codePage);
void appendCodePage(const std::uint8_t* data, std::size_t length, std::uint16_t codePage, std::string& out);
// nullopt when a character has no byte in the code page.
std::optional<std::string> encodeCodePage(std::u16string_view text, std::uint16_t codePage);
bool encodeCodePage(std::u16string_view text, std::uint16_t codePage, std::string& out); // replaces out

// The one case-folding rule for table and column names, as Access compares them: ASCII, Latin-1,
// Greek and Cyrillic capitals fold to their small letters (ASCII only for text that is not UTF-8).
std::string foldName(std::string_view name);

} // namespace jet::text
