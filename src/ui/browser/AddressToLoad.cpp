#include "ui/browser/AddressToLoad.h"

#include "links/WebSearch.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace browser {
namespace {

// Browsers drop tabs and line breaks anywhere in an address and control characters and spaces
// at its ends, so "java<TAB>script:" is still a script address: decide on the cleaned text.
QString cleaned(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    qsizetype first = 0;
    qsizetype last = t.size();
    while (first < last && t.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && t.at(last - 1).unicode() <= 0x20)
        --last;
    return t.mid(first, last - first);
}

QString schemeOf(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool runsScript(const QString& scheme)
{
    return scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript") ||
           scheme == QLatin1String("livescript");
}

bool isWebScheme(const QString& scheme)
{
    static const QStringList schemes = {QStringLiteral("http"),  QStringLiteral("https"),
                                        QStringLiteral("ftp"),   QStringLiteral("file"),
                                        QStringLiteral("about"), QStringLiteral("data")};
    return schemes.contains(scheme);
}

bool isIpv4(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        if (part.isEmpty() || part.size() > 3 || part.toUInt(&ok) > 255 || !ok)
            return false;
    }
    return true;
}

// A dotted name of letters, digits and inner hyphens whose last label is a top-level domain
// (letters, or an IDNA label), so that "e.g" or "1.5" stay terms.
bool isDottedName(const QString& host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
        }
    }
    const QString& top = labels.last();
    if (top.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive))
        return true;
    if (top.size() < 2)
        return false;
    return std::all_of(top.begin(), top.end(), [](QChar c) { return c.isLetter(); });
}

// Text that an address bar opens as an http address: a host name (a dotted name, an IPv4 or
// bracketed IPv6 address, or localhost) with an optional port and then a path, query or fragment.
bool readsAsHostAddress(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^/?#:\\s\\[\\]]+)(:[0-9]{1,5})?([/?#].*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = address.match(text);
    if (!match.hasMatch())
        return false;
    const QString host = match.captured(1);
    if (host.startsWith(QLatin1Char('[')))
        return QUrl(QStringLiteral("http://") + host + QLatin1Char('/')).isValid();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || isIpv4(host) ||
           isDottedName(host);
}

} // namespace

std::optional<QUrl> addressToLoad(const QString& text)
{
    const QString t = cleaned(text);
    if (t.isEmpty())
        return std::nullopt;
    // Before the scheme: "localhost:8080/x" and "example.org:8080" read as a scheme and its rest.
    if (readsAsHostAddress(t)) {
        const QUrl url(QStringLiteral("http://") + t, QUrl::TolerantMode);
        if (url.isValid() && !url.host().isEmpty())
            return url;
    }
    const QString scheme = schemeOf(t);
    if (runsScript(scheme))
        return std::nullopt;
    if (isWebScheme(scheme)) {
        const QUrl url(t);
        if (url.isValid())
            return url;
    }
    return QUrl(links::webSearchAddressFor(t));
}

} // namespace browser
