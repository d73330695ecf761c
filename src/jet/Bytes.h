#pragma once

// Little-endian reads and writes over byte spans. Every read is checked by the caller against the
// span it reads from; these helpers only assemble the bytes.

#include <cstdint>
#include <cstring>
#include <string>

namespace jet {

inline std::uint16_t get16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t get24(const std::uint8_t* p)
{
    return std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
}
inline std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t get64(const std::uint8_t* p)
{
    return std::uint64_t(get32(p)) | (std::uint64_t(get32(p + 4)) << 32);
}
inline double getDouble(const std::uint8_t* p)
{
    std::uint64_t bits = get64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline float getFloat(const std::uint8_t* p)
{
    std::uint32_t bits = get32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put24(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    p[2] = std::uint8_t(v >> 16);
}
inline void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
inline void put64(std::uint8_t* p, std::uint64_t v)
{
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}
inline void putDouble(std::uint8_t* p, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put64(p, bits);
}
inline void putFloat(std::uint8_t* p, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(p, bits);
}

// Big-endian, as index entries keep their row pointers and child pages: the first `bytes` bytes.
inline std::uint32_t getBigEndian(const char* p, std::size_t bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}
inline void appendBigEndian(std::string& s, std::uint32_t v, std::size_t bytes)
{
    for (std::size_t i = bytes; i-- > 0;)
        s += char((v >> (8 * i)) & 0xFF);
}

// A page-and-row pointer as the format stores it: row number in the low byte, page above it.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    static RowPointer decode(std::uint32_t v) { return {v >> 8, std::uint8_t(v & 0xFF)}; }
    std::uint32_t encode() const { return (page << 8) | row; }
};

} // namespace jet
