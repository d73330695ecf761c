#include "cli/Json.h"

#include <cstdio>

namespace cli {
namespace {

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t sequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

void Json::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back())
            m_text += ',';
        m_hasMembers.back() = true;
    }
}

void Json::string(std::string_view text)
{
    m_text += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = sequenceLength(text.substr(i));
        if (length == 0) {
            m_text += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            m_text.append(text.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                m_text += escaped;
            } else {
                m_text += c;
            }
        }
        ++i;
    }
    m_text += '"';
}

Json& Json::beginObject()
{
    separate();
    m_text += '{';
    m_hasMembers.push_back(false);
    return *this;
}

Json& Json::endObject()
{
    m_text += '}';
    m_hasMembers.pop_back();
    return *this;
}

Json& Json::beginArray()
{
    separate();
    m_text += '[';
    m_hasMembers.push_back(false);
    return *this;
}

Json& Json::endArray()
{
    m_text += ']';
    m_hasMembers.pop_back();
    return *this;
}

Json& Json::key(std::string_view name)
{
    separate();
    string(name);
    m_text += ':';
    m_afterKey = true;
    return *this;
}

Json& Json::value(std::string_view text)
{
    separate();
    string(text);
    return *this;
}

Json& Json::value(const std::optional<std::string>& text)
{
    return text ? value(std::string_view(*text)) : null();
}

Json& Json::integer(std::int64_t number)
{
    separate();
    m_text += std::to_string(number);
    return *this;
}

Json& Json::value(bool flag)
{
    separate();
    m_text += flag ? "true" : "false";
    return *this;
}

Json& Json::null()
{
    separate();
    m_text += "null";
    return *this;
}

} // namespace cli
