#include "jet/Properties.h"

#include "jet/Bytes.h"
#include "jet/Format.h"
#include "jet/RowCursor.h"
#include "jet/Text.h"

namespace jet {

namespace {
const std::uint16_t kNamesChunk = 0x80;
} // namespace

std::optional<std::vector<PropertyBlock>> parsePropertyMap(const Format& f, std::string_view bytes,
                                                           std::uint16_t codePage)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 4 || (bytes.substr(0, 4) != std::string_view("MR2\0", 4) &&
                     bytes.substr(0, 4) != std::string_view("KKD\0", 4)))
        return std::nullopt;
    std::vector<std::string> names;
    std::vector<PropertyBlock> blocks;
    std::size_t pos = 4;
    while (pos + 6 <= size) {
        const std::size_t chunkLength = get32(b + pos);
        const std::uint16_t chunkType = get16(b + pos + 4);
        if (chunkLength < 6 || chunkLength > size - pos)
            return std::nullopt;
        const std::uint8_t* c = b + pos + 6;
        const std::size_t length = chunkLength - 6;
        pos += chunkLength;
        if (chunkType == kNamesChunk) {
            names.clear();
            for (std::size_t at = 0; at + 2 <= length;) {
                const std::size_t n = get16(c + at);
                at += 2;
                if (n > length - at)
                    return std::nullopt;
                names.push_back(f.decodeText(c + at, n, codePage));
                at += n;
            }
            continue;
        }
        if (chunkType > 0x02)
            continue; // a kind of chunk that holds no values
        // A value chunk: its own length, the name of the column it describes, then the properties.
        if (length < 6)
            return std::nullopt;
        const std::size_t nameLength = get16(c + 4);
        if (6 + nameLength > length)
            return std::nullopt;
        PropertyBlock block;
        block.name = f.decodeText(c + 6, nameLength, codePage);
        for (std::size_t at = 6 + nameLength; at + 8 <= length;) {
            const std::size_t entryLength = get16(c + at);
            const std::size_t nameIndex = get16(c + at + 4);
            const std::size_t valueLength = get16(c + at + 6);
            if (entryLength < 8 || entryLength > length - at || 8 + valueLength > entryLength)
                return std::nullopt;
            if (nameIndex < names.size())
                block.properties.push_back(
                    {names[nameIndex], c[at + 3],
                     std::string(reinterpret_cast<const char*>(c + at + 8), valueLength)});
            at += entryLength;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::optional<int> integerProperty(const std::vector<PropertyBlock>& blocks, std::string_view column,
                                   std::string_view property)
{
    const std::string wantedColumn = text::foldName(column);
    const std::string wantedProperty = text::foldName(property);
    for (const PropertyBlock& block : blocks) {
        if (text::foldName(block.name) != wantedColumn)
            continue;
        for (const Property& p : block.properties) {
            if (text::foldName(p.name) != wantedProperty)
                continue;
            const auto* v = reinterpret_cast<const std::uint8_t*>(p.value.data());
            switch (p.value.size()) {
            case 1:
                return v[0];
            case 2:
                return std::int16_t(get16(v));
            case 4:
                return std::int32_t(get32(v));
            default:
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace jet
