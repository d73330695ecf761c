#pragma once

#include <QFont>

namespace platform {

// Verdana where installed, otherwise the nearest sans-serif of the same size.
QFont verdanaFont(double pointSize = 8.25);
// The dialog font (MS Sans Serif) where installed, otherwise the nearest sans-serif.
QFont dialogFont(double pointSize = 8.25);

} // namespace platform
