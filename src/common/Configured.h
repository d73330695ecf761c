#pragma once

#include "config/Configuration.h"

#include <QString>
#include <string>

namespace common {

// One value of the configuration in use, as Qt text: configured(&config::Configuration::HomeSiteAddress).
QString configured(std::string config::Configuration::*field);

// How the windows' texts name the home site: HomeSiteAddress (or its host name), and for a home
// page that has no host, such as the start page shipped beside the program, the maker's host name.
QString homeSiteShown();
QString homeSiteHostShown();

} // namespace common
