#include "dictionary/Matching.h"

#include "common/Text.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstring>

namespace dictionary {

QString StripWildcards(const QString& text)
{
    QString result = text;
    result.remove(u'*');
    return result;
}

QString ExactTerm(const QString& boxText)
{
    return common::TrimBlanks(boxText).toLower();
}

QString WildCardPattern(const QString& boxText)
{
    return StripWildcards(boxText.toLower());
}

namespace {

// Lower-casing changes an ASCII character only from A to Z, one for one, and leaves it ASCII; a
// character beyond ASCII may lower-case to ASCII (the Kelvin sign to "k") or to more characters.
constexpr unsigned char kFirstNonAscii = 0x80;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

enum class Answer { No, Yes, Undecided };

// Whether key, lower-cased, begins with term, decided on the ASCII characters that come first;
// Undecided when a character beyond ASCII comes before the answer.
Answer asciiPrefix(std::string_view key, std::string_view term)
{
    for (std::size_t i = 0; i < term.size(); ++i) {
        if (i == key.size())
            return Answer::No;
        const char c = key[i];
        if (static_cast<unsigned char>(c) >= kFirstNonAscii)
            return Answer::Undecided;
        if (asciiLower(c) != term[i])
            return Answer::No;
    }
    return Answer::Yes;
}

bool isAscii(std::string_view text)
{
    std::size_t i = 0;
    // Eight bytes at a time, then the rest.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= kFirstNonAscii)
            return false;
    }
    return true;
}

} // namespace

KeyMatcher::KeyMatcher(KeyTest test, const QString& term)
    : m_test(test), m_term(term), m_termUtf8(term.toStdString())
{
}

bool KeyMatcher::matches(std::string_view key)
{
    switch (m_test) {
    case KeyTest::Every:
        return true;
    case KeyTest::Exact:
    case KeyTest::Equal: {
        const Answer prefix = asciiPrefix(key, m_termUtf8);
        if (prefix == Answer::Undecided)
            return matchesDecoded(key);
        if (prefix == Answer::No || m_test == KeyTest::Exact)
            return prefix == Answer::Yes;
        // Every character lower-cases to one or more, so a longer key stays longer; what follows
        // the term can only be told apart from nothing when it is there at all.
        return key.size() == m_termUtf8.size();
    }
    case KeyTest::WildCard:
        if (key.empty())
            return false;
        if (m_termUtf8.empty())
            return true;
        if (!isAscii(key))
            return matchesDecoded(key);
        m_lowered.resize(key.size());
        for (std::size_t i = 0; i < key.size(); ++i)
            m_lowered[i] = asciiLower(key[i]);
        return std::string_view(m_lowered).find(m_termUtf8) != std::string_view::npos;
    }
    return false;
}

bool KeyMatcher::matchesDecoded(std::string_view key)
{
    // Decoded into the matcher's own text and lower-cased in place; only a key that changes length
    // when lower-cased takes new storage.
    m_text.resize(static_cast<qsizetype>(key.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end =
        decoder.appendToBuffer(m_text.data(), QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
    m_text.resize(end - m_text.constData());
    m_text = std::move(m_text).toLower();
    switch (m_test) {
    case KeyTest::Every:
        return true;
    case KeyTest::Exact:
        return m_text.startsWith(m_term);
    case KeyTest::Equal:
        return m_text == m_term;
    case KeyTest::WildCard:
        return !m_text.isEmpty() && m_text.contains(m_term);
    }
    return false;
}

} // namespace dictionary
