#pragma once

// One JSON document (RFC 8259) written in order: objects, arrays, keys and values. Text that is
// not UTF-8 (a file name can be any bytes) has each bad byte replaced by U+FFFD, so the document
// always parses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cli {

class Json {
public:
    Json& beginObject();
    Json& endObject();
    Json& beginArray();
    Json& endArray();
    Json& key(std::string_view name);
    Json& value(std::string_view text);
    Json& value(const char* text) { return value(std::string_view(text)); }
    Json& value(const std::string& text) { return value(std::string_view(text)); }
    Json& value(const std::optional<std::string>& text); // null when empty
    template <typename Integer>
    requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) Json& value(Integer number)
    {
        return integer(static_cast<std::int64_t>(number));
    }
    Json& value(bool flag);
    Json& null();

    // The document with a final line end.
    std::string text() const { return m_text + '\n'; }

private:
    Json& integer(std::int64_t number);
    void separate();
    void string(std::string_view text);

    std::string m_text;
    std::vector<bool> m_hasMembers; // per open object or array
    bool m_afterKey = false;
};

} // namespace cli
