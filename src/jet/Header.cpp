/*
 * Reads and builds a database file's first page, which holds the version, code page, database key,
 * creation date and password. Most of these fields lie in a stretch scrambled by RC4 with a fixed
 * key; the engine name and version code come before it, so decode can pick the format, and with it
 * the length of that stretch, before unscrambling. encode takes the same steps in reverse. Both
 * get the Jet 4 password mask from datePasswordMask, so a password reads back only if the stored
 * date is the one it was masked with.
 */
#include "jet/Header.h"

#include "jet/Bytes.h"
#include "jet/Rc4.h"
#include "jet/Text.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace jet {

namespace {

const std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
const std::size_t kScrambleStart = 0x18;
const std::size_t kVersionOffset = 0x14;
const std::size_t kCodePageOffset = 0x3C;
const std::size_t kKeyOffset = 0x3E;
const std::size_t kPasswordOffset = 0x42;
const std::size_t kCreatedOffset = 0x72;

// The Jet 4 password carries a further mask: the whole-day part of the creation date, as a
// 32-bit integer truncated the way Access truncates it.
void datePasswordMask(double created, std::uint8_t mask[4])
{
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast. The cast drops the fraction towards zero: 45000.75 gives 45000
    // and -1.5 gives -1.
    std::int32_t v = 0;
    if (std::isnan(created))
        v = 0;
    else if (created >= 2147483647.0)
        v = std::numeric_limits<std::int32_t>::max();
    else if (created <= -2147483648.0)
        v = std::numeric_limits<std::int32_t>::min();
    else
        v = static_cast<std::int32_t>(created);
    put32(mask, static_cast<std::uint32_t>(v));
}

} // namespace

Result<Header> Header::decode(const std::uint8_t* data, std::size_t size, const std::string& path)
{
    if (size == 0)
        return Error{path + ": the file is empty"};
    // Covers the fixed-size copy below; the full page size is checked once the format is known.
    if (size < 0x100)
        return Error{path + ": the file is too short to be an Access database"};
    if (data[0] != 0 || data[1] != 1)
        return Error{path + ": not an Access database (no database definition page)"};
    const char* name = reinterpret_cast<const char*>(data + 4);
    // Compares the 15 letters without the terminating zero that encode also stores.
    bool jet = std::memcmp(name, "Standard Jet DB", 15) == 0;
    bool ace = std::memcmp(name, "Standard ACE DB", 15) == 0;
    if (!jet && !ace)
        return Error{path + ": not an Access database (unknown engine name)"};
    Header h;
    h.versionCode = data[kVersionOffset];
    if (h.versionCode == 0) {
        h.version = Version::Jet3;
        h.format = &jet3Format();
    } else if (h.versionCode == 1) {
        h.version = Version::Jet4;
        h.format = &jet4Format();
    } else if (h.versionCode >= 2 && h.versionCode <= 6) {
        h.version = Version::Ace;
        h.format = &jet4Format();
    } else {
        return Error{path + ": unknown Access format version " + std::to_string(h.versionCode)};
    }
    const Format& f = *h.format;
    if (size < f.pageSize)
        return Error{path + ": the file is truncated (shorter than one page)"};

    // Works on a copy, since the caller's data is const. 0x100 bytes are enough: the longest
    // scrambled stretch ends at 0x18 + 128 = 0x98.
    std::uint8_t page[0x100];
    std::memcpy(page, data, sizeof page);
    rc4(kHeaderKey, 4, page + kScrambleStart, f.headerScrambleLength);

    h.codePage = get16(page + kCodePageOffset);
    h.databaseKey = get32(page + kKeyOffset);
    std::uint8_t pw[40];
    std::memcpy(pw, page + kPasswordOffset, f.passwordLength);
    if (f.passwordDateMask) {
        h.created = getDouble(page + kCreatedOffset);
        std::uint8_t mask[4];
        datePasswordMask(h.created, mask);
        // The 4-byte mask repeats along the whole field and has to come off before the search for
        // the end, as a zero unit shows only in the unmasked bytes.
        for (std::size_t i = 0; i < f.passwordLength; ++i)
            pw[i] ^= mask[i % 4];
        std::u16string units;
        // A password of the full 20 units has no terminator, so the field's length ends the loop
        // as well.
        for (std::size_t i = 0; i + 1 < f.passwordLength; i += 2) {
            char16_t c = char16_t(pw[i] | (pw[i + 1] << 8));
            if (c == 0)
                break;
            units += c;
        }
        h.password = text::utf16ToUtf8(units);
    } else {
        std::size_t n = 0;
        while (n < f.passwordLength && pw[n] != 0)
            ++n;
        // Needs the code page read above.
        h.password = text::decodeCodePage(pw, n, h.codePage);
    }
    // Only Ace files are refused for a nonzero key; for Jet 3 and Jet 4 it is handed on in
    // databaseKey.
    if (h.version == Version::Ace && h.databaseKey != 0)
        return Error{path +
                     ": the file uses Access 2007 or later encryption, which this engine does not read"};
    return h;
}

Result<std::vector<std::uint8_t>> Header::encode(const Format& f, const std::string& password,
                                                 std::uint32_t databaseKey, double created)
{
    std::vector<std::uint8_t> page(f.pageSize, 0);
    page[1] = 1;
    std::memcpy(page.data() + 4, "Standard Jet DB", 16);
    put32(page.data() + kVersionOffset, f.versionCode);

    auto units = text::utf8ToUtf16(password);
    if (!units)
        return Error{"the password is not valid UTF-8"};
    std::uint8_t pw[40] = {};
    if (f.passwordDateMask) {
        // Each UTF-16 unit takes two bytes, so 40 bytes hold 20 units, and a character outside the
        // basic plane uses up two of them.
        if (units->size() * 2 > f.passwordLength)
            return Error{"the password is longer than 20 characters"};
        for (std::size_t i = 0; i < units->size(); ++i)
            put16(pw + 2 * i, (*units)[i]);
        putDouble(page.data() + kCreatedOffset, created);
        std::uint8_t mask[4];
        datePasswordMask(created, mask);
        // Masks the unused bytes too, since decode unmasks the whole field and must find zeros
        // after the password.
        for (std::size_t i = 0; i < f.passwordLength; ++i)
            pw[i] ^= mask[i % 4];
    } else {
        // The same code page is written into the header below, so decode turns the bytes back into
        // the same text.
        auto bytes = text::encodeCodePage(*units, 1252);
        if (!bytes)
            return Error{"the password has characters that Jet 3 cannot store"};
        if (bytes->size() > f.passwordLength)
            return Error{"the password is longer than 20 characters"};
        std::memcpy(pw, bytes->data(), bytes->size());
    }
    // decode stops at the first zero, so a password with one inside would read back cut short.
    for (char16_t c : *units)
        if (c == 0)
            return Error{"the password contains a NUL character"};
    std::memcpy(page.data() + kPasswordOffset, pw, f.passwordLength);
    put16(page.data() + kCodePageOffset, 1252);
    put32(page.data() + kKeyOffset, databaseKey);
    put16(page.data() + f.sortOrderOffset, 0x0409); // General sort order
    // Must come last, when every field in the stretch is in place. RC4 is its own inverse, so the
    // same key, start and length in decode restore the page.
    rc4(kHeaderKey, 4, page.data() + kScrambleStart, f.headerScrambleLength);
    return page;
}

} // namespace jet
