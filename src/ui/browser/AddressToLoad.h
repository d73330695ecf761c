#pragma once

#include <QUrl>
#include <optional>

class QString;

namespace browser {

// What the browser loads for a text handed to it, as an address bar treats what is typed in it:
// an address with a web scheme as it stands, a host name without a scheme (a dotted name, an IP
// address or localhost, with an optional port and path) as an http address, any other text as a
// web search of that text at the configured search engine. Nothing for an empty text, or for an
// address that would run script in the page being shown (javascript: and its kin).
std::optional<QUrl> addressToLoad(const QString& text);

} // namespace browser
