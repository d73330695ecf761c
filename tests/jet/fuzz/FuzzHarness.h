#pragma once

#include <cstddef>
#include <cstdint>

// Opens arbitrary bytes as a database and reads every value of every table; then, as a file of its
// own, appends rows into every table, commits, and reads it again, checking that indexes which held
// before still hold. Returns 0; a fault shows as a crash or a sanitizer report.
int jetFuzzOne(const std::uint8_t* data, std::size_t size);
