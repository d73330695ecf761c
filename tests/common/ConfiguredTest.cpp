/*
 * Sets each address as the process-wide configuration, then checks the text shown for the home
 * site and for its host.
 */
#include "common/Configured.h"

#include <gtest/gtest.h>

namespace {

struct HomeCase {
    const char* home;
    const char* shown;
    const char* hostShown;
};

TEST(HomeSiteShown, NamesAHomePageWithoutAHostByTheMakersHost)
{
    const HomeCase cases[] = {
        {"https://home.test/", "https://home.test/", "home.test"},
        {"http://127.0.0.1:8080/home/", "http://127.0.0.1:8080/home/", "127.0.0.1"},
        {"file:///usr/lib/zorvik-astrology-dictionary/start.html", "www.maker.test", "www.maker.test"},
        {"", "www.maker.test", "www.maker.test"},
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.home);
        auto configuration = config::Configuration::defaults("/opt/z");
        configuration.HomeSiteAddress = c.home;
        configuration.MakerHostName = "www.maker.test";
        config::set(configuration);
        EXPECT_EQ(common::homeSiteShown().toStdString(), c.shown);
        EXPECT_EQ(common::homeSiteHostShown().toStdString(), c.hostShown);
    }
}

} // namespace
