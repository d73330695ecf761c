#pragma once

// Property maps: the design properties Access keeps for a table and its columns in the catalogue
// row's LvProp value ("MR2" in Jet 4 and later files, "KKD" in Jet 3).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

class Format;

struct Property {
    std::string name;
    std::uint8_t type = 0; // a column type code
    std::string value;     // the stored bytes
};

struct PropertyBlock {
    std::string name; // the column's name; empty for the table's own block
    std::vector<Property> properties;
};

// The blocks of a property map; std::nullopt for bytes that are not one.
std::optional<std::vector<PropertyBlock>> parsePropertyMap(const Format& f, std::string_view bytes,
                                                           std::uint16_t codePage);

// The integer value of a property of the named column's block (names compared as Access does).
std::optional<int> integerProperty(const std::vector<PropertyBlock>& blocks, std::string_view column,
                                   std::string_view property);

} // namespace jet
