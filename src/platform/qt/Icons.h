#pragma once

#include <QIcon>

namespace platform {

// The program's icon, drawn for the project.
QIcon programIcon();

} // namespace platform
