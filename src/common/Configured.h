#pragma once

#include "config/Configuration.h"

#include <QString>
#include <string>

namespace common {

// One value of the configuration in use, as Qt text: configured(&config::Configuration::HomeSiteAddress).
QString configured(std::string config::Configuration::*field);

} // namespace common
