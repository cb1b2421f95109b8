// The system browser is given web addresses only, the same way by every backend; what it
// did not open comes back to the caller with why, and nothing is said on its own.
#include <gtest/gtest.h>

#include "engine/headless_services.h"
#include "engine/log.h"

using namespace tumble;

namespace {

struct No_Browser : Headless_Services {
    Status<Url_Error> open_checked_url(const std::string&) override {
        return problem(Url_Error::failed, "", "no browser here");
    }
};

TEST(Services_Url, OnlyWebAddressesReachTheBrowserAndARefusalComesBackWithWhy) {
    log::Capture said;
    Headless_Services services;
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://video.example/monk", true}, {"HTTP://video.example", true},
        {"javascript:alert(1)", false},       {"file:///etc/passwd", false},
        {"https://video.example/a b", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto opened = services.open_url(c.url);
        EXPECT_EQ(opened.ok(), c.opens);
        if (!opened) {
            EXPECT_EQ(opened.error().kind, Url_Error::refused_scheme);
            EXPECT_EQ(opened.error().text(), "not opening \"" + std::string(c.url) +
                                                 "\": only http and https addresses are opened");
        }
    }
    EXPECT_EQ(services.urls_opened(), 2u);
    EXPECT_EQ(services.opened_urls().size(), 2u);

    No_Browser none;
    auto opened = none.open_url("https://video.example/monk");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, Url_Error::failed);
    EXPECT_EQ(opened.error().text(),
              "the system browser could not open https://video.example/monk: no browser here");
    EXPECT_EQ(none.urls_opened(), 0u);
    EXPECT_TRUE(said.lines().empty());
}

}  // namespace
