#include "links/Links.h"

#include "common/Configured.h"
#include "platform/Platform.h"

namespace links {
namespace {

void openConfigured(std::string config::Configuration::*field)
{
    OpenWebAddress(common::configured(field));
}

} // namespace

void OpenWebAddress(const QString& address)
{
    // The desktop's opener takes the address alone: a verb and a working folder have no meaning
    // for it, so none is passed.
    if (auto opener = platform::services().addressOpener)
        opener->open(address);
}

void OpenHomePage()
{
    openConfigured(&config::Configuration::HomeSiteAddress);
}
void OpenHelpPage()
{
    openConfigured(&config::Configuration::HelpPageAddress);
}
void OpenDonatePage()
{
    openConfigured(&config::Configuration::DonatePageAddress);
}
void OpenCoBrandPage()
{
    openConfigured(&config::Configuration::CoBrandPageAddress);
}
void OpenFullBrandPage()
{
    openConfigured(&config::Configuration::FullBrandPageAddress);
}
void OpenDownloadPage()
{
    openConfigured(&config::Configuration::DownloadPageAddress);
}
void OpenSoftwareSite()
{
    openConfigured(&config::Configuration::SoftwareSiteAddress);
}

} // namespace links
