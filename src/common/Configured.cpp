#include "common/Configured.h"

namespace common {

QString configured(std::string config::Configuration::*field)
{
    return QString::fromStdString(config::current().*field);
}

} // namespace common
