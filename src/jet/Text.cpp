#include "jet/Text.h"

#include <cstring>

namespace jet::text {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which decode as themselves.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8, appended; unpaired surrogates become U+FFFD.
void appendUtf16(std::string& out, std::u16string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
}

constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Sixteen bytes as one value of the compiler's vector type (SSE2 on x86-64, NEON on ARM).
using Block = std::uint8_t __attribute__((vector_size(16)));

// Whether any of the sixteen bytes at p is zero or above 0x7F: one less than such a byte, wrapping,
// is above 0x7E.
bool blockHasZeroOrHigh(const std::uint8_t* p)
{
    Block b;
    std::memcpy(&b, p, sizeof b);
    const auto hits = (b - 1) > 0x7E;
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether any byte is zero or above 0x7F: text is decoded on every field of a scan, so a text of
// sixteen bytes or more is tested a block at a time, its last block overlapping the one before.
bool hasZeroOrHigh(const std::uint8_t* p, std::size_t n)
{
    if (n < sizeof(Block)) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] == 0 || p[i] >= 0x80)
                return true;
        return false;
    }
    for (std::size_t i = 0; i + sizeof(Block) <= n; i += sizeof(Block))
        if (blockHasZeroOrHigh(p + i))
            return true;
    return blockHasZeroOrHigh(p + n - sizeof(Block));
}

bool hasHigh(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(p + i) & kHighs)
            return true;
    for (; i < n; ++i)
        if (p[i] >= 0x80)
            return true;
    return false;
}

// Whether UCS-2 little-endian text holds ASCII only: every high byte zero, every low byte below 0x80.
bool isAsciiUcs2(const std::uint8_t* p, std::size_t n)
{
    constexpr std::uint64_t kNotAscii = 0xFF80FF80FF80FF80ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(p + i) & kNotAscii)
            return false;
    for (; i + 1 < n; i += 2)
        if (p[i + 1] != 0 || p[i] >= 0x80)
            return false;
    return true;
}

} // namespace

bool utf8ToUtf16(std::string_view s, std::u16string& out)
{
    // Never more units than bytes; written in place, the string is cut to length at the end.
    out.resize(s.size());
    char16_t* o = out.data();
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII eight bytes at a time.
        if (i + 8 <= s.size() && !hasHigh(reinterpret_cast<const std::uint8_t*>(s.data()) + i, 8)) {
            for (int k = 0; k < 8; ++k)
                o[k] = static_cast<unsigned char>(s[i + k]);
            o += 8;
            i += 8;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        char32_t cp;
        int extra;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
    }
    out.resize(std::size_t(o - out.data()));
    return true;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    if (!utf8ToUtf16(s, out))
        return std::nullopt;
    return out;
}

std::string utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    appendUtf16(out, s);
    return out;
}

void appendUcs2(const std::uint8_t* data, std::size_t length, std::string& out)
{
    // Fast paths for the common cases: compressed text without a switch, and plain ASCII.
    const bool compressed = length >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (compressed) {
        const std::uint8_t* body = data + 2;
        const std::size_t n = length - 2;
        if (!hasZeroOrHigh(body, n)) {
            out.append(reinterpret_cast<const char*>(body), n);
            return;
        }
        if (std::memchr(body, 0, n) == nullptr) {
            // Latin-1 without a switch: two UTF-8 bytes for each character above U+007F.
            std::size_t high = 0;
            for (std::size_t i = 0; i < n; ++i)
                high += body[i] >> 7;
            const std::size_t at = out.size();
            out.resize(at + n + high);
            char* o = out.data() + at;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t b = body[i];
                if (b < 0x80) {
                    *o++ = char(b);
                } else {
                    *o++ = char(0xC0 | (b >> 6));
                    *o++ = char(0x80 | (b & 0x3F));
                }
            }
            return;
        }
    } else if (isAsciiUcs2(data, length)) {
        const std::size_t at = out.size();
        out.resize(at + length / 2);
        char* o = out.data() + at;
        for (std::size_t i = 0; i < length / 2; ++i)
            o[i] = char(data[2 * i]);
        return;
    }
    std::u16string units;
    if (compressed) {
        // Compressed: single bytes stand for U+0000..U+00FF; a zero byte toggles to plain UCS-2 and back.
        bool single = true;
        std::size_t i = 2;
        units.reserve(length);
        while (i < length) {
            if (data[i] == 0) {
                single = !single;
                ++i;
            } else if (single) {
                units += char16_t(data[i]);
                ++i;
            } else {
                if (i + 1 >= length)
                    break;
                units += char16_t(data[i] | (data[i + 1] << 8));
                i += 2;
            }
        }
    } else {
        units.reserve(length / 2);
        for (std::size_t i = 0; i + 1 < length; i += 2)
            units += char16_t(data[i] | (data[i + 1] << 8));
    }
    appendUtf16(out, units);
}

std::string decodeUcs2(const std::uint8_t* data, std::size_t length)
{
    std::string out;
    appendUcs2(data, length, out);
    return out;
}

void encodeUcs2(std::u16string_view text, bool compress, std::string& out)
{
    // Written through a pointer taken once: a store through std::string's operator[] may alias
    // the string itself, which keeps the compiler from keeping anything in registers.
    if (compress && text.size() > 2) {
        // Compressed, when every character is one of U+0001..U+00FF; checked while copying.
        out.resize(text.size() + 2);
        char* o = out.data();
        o[0] = char(0xFF);
        o[1] = char(0xFE);
        bool compressible = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            o[i + 2] = char(text[i]);
            compressible &= unsigned(text[i]) - 1u < 0xFFu;
        }
        if (compressible)
            return;
    }
    out.resize(text.size() * 2);
    char* o = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        o[2 * i] = char(text[i] & 0xFF);
        o[2 * i + 1] = char(text[i] >> 8);
    }
}

std::string encodeUcs2(std::u16string_view text, bool compress)
{
    std::string out;
    encodeUcs2(text, compress, out);
    return out;
}

void appendCodePage(const std::uint8_t* data, std::size_t length, std::uint16_t, std::string& out)
{
    if (!hasHigh(data, length)) {
        out.append(reinterpret_cast<const char*>(data), length);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t b = data[i];
        char32_t c = b;
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            c = kCp1252High[b - 0x80];
        appendUtf8(out, c);
    }
}

std::string decodeCodePage(const std::uint8_t* data, std::size_t length, std::uint16_t codePage)
{
    std::string out;
    appendCodePage(data, length, codePage, out);
    return out;
}

bool encodeCodePage(std::u16string_view text, std::uint16_t, std::string& out)
{
    out.resize(text.size());
    char* o = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            o[i] = char(c);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == c || (kCp1252High[k] == 0 && c == 0x80 + k)) {
                o[i] = char(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

std::optional<std::string> encodeCodePage(std::u16string_view text, std::uint16_t codePage)
{
    std::string out;
    if (!encodeCodePage(text, codePage, out))
        return std::nullopt;
    return out;
}

namespace {

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace

std::string foldName(std::string_view name)
{
    auto units = utf8ToUtf16(name);
    if (!units)
        return asciiLower(name);
    for (char16_t& c : *units) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
            (c >= 0x410 && c <= 0x42F))
            c = char16_t(c + 0x20);
        else if (c >= 0x400 && c <= 0x40F)
            c = char16_t(c + 0x50);
    }
    return utf16ToUtf8(*units);
}

} // namespace jet::text
