#include "common/Configured.h"

#include <QUrl>

namespace common {

QString configured(std::string config::Configuration::*field)
{
    return QString::fromStdString(config::current().*field);
}

QString homeSiteShown()
{
    const QString home = configured(&config::Configuration::HomeSiteAddress);
    return QUrl(home).host().isEmpty() ? configured(&config::Configuration::MakerHostName) : home;
}

QString homeSiteHostShown()
{
    const QString host = QUrl(configured(&config::Configuration::HomeSiteAddress)).host();
    return host.isEmpty() ? configured(&config::Configuration::MakerHostName) : host;
}

} // namespace common
