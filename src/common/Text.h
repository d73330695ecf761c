#pragma once

#include <QString>

namespace common {

// Removes leading and trailing blanks only; a tab, carriage return or line feed stays.
QString TrimBlanks(const QString& text);

} // namespace common
