#pragma once

// What the engine needs at hand to read any page of one open file, and the page kinds it knows.

#include "jet/Format.h"
#include "jet/PageFile.h"
#include "jet/Result.h"

#include <cstdint>
#include <string>

namespace jet {

struct FileContext {
    PageFile& file;
    const Format& format;
    std::uint16_t codePage = 1252;
    const std::string& path() const { return file.path(); }
    Error error(const std::string& what) const { return Error{file.path() + ": " + what}; }
};

const std::uint8_t kPageTableDef = 0x02;
const std::uint8_t kPageUsageMap = 0x05;
const std::uint32_t kLongValueOwner = 0x4C41564C; // "LVAL"

} // namespace jet
