/*
 * Checks how the public options are loaded and kept. The preload makes one request, refreshes that
 * overlap share one, and a failed refresh throws to its caller while the last good value stays
 * readable. The about channels are then read from the same kind of answer.
 */
#include "app/providers/platform_public.h"

#include <gtest/gtest.h>

#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;

TEST(PlatformPublicTest, OptionsLoadOnceJoinRefreshesAndKeepDataOnFailure) {
    AccountWorld w;
    int answers = 0;
    bool fail = false;
    w.routes["GET guest/comm/config"] = [&](const net::HttpRequest&, const base::Json&) {
        ++answers;
        if (fail)
            return Answer{500, {{"message", "down"}}};
        return Answer{
            200,
            {{"data",
              {{"is_email_verify", 1},
               {"about_channels",
                {{{"id", "x"}, {"enabled", true}, {"title", "X"}, {"url", "https://x.test/"}}}}}}},
            100};
    };
    w.run(preloadPlatformData(*w.container));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(w.container->read(platformPublicConfigProvider).valueOrNull()->at("is_email_verify"),
              1);
    auto& config = w.container->notifier(platformPublicConfigProvider);
    // Both calls are made before the loop runs, and the 100 ms answer keeps the first one open, so
    // the second joins it and the count goes from 1 to 2.
    auto a = config.refresh();
    auto b = config.refresh();
    w.run(std::move(a));
    w.run(std::move(b));
    EXPECT_EQ(answers, 2);
    fail = true;
    EXPECT_THROW(w.run(config.refresh()), PlatformApiException);
    EXPECT_TRUE(w.container->read(platformPublicConfigProvider).valueOrNull());

    fail = false;
    auto sub = w.container->listen<reactive::AsyncValue<std::vector<PlatformAboutChannel>>>(
        platformAboutChannelsProvider, [](const auto&, const auto&) {});
    // 200 ms outlasts the 100 ms delay of a successful answer.
    w.loop.advance(base::Millis(200));
    const auto channels = w.container->read(platformAboutChannelsProvider).valueOrNull().value();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].id, "x");
}

}  // namespace
}  // namespace velquin
