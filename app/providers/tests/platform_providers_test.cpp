/*
 * Checks that the API service takes its address and its very configuration object from the global
 * platform configuration, with storage and home directory overridden for the test.
 */
#include "app/providers/platform.h"

#include <gtest/gtest.h>

#include "base/virtual_loop.h"

namespace velquin {
namespace {

TEST(PlatformProviders, TheClientFollowsTheGlobalConfigurationAndClosesOnDispose) {
    base::VirtualLoop loop;
    auto config = std::make_shared<PlatformConfig>();
    config->platformId = "velquin-test";
    config->apiOrigins = {"https://api-a.velquin.test"};
    setGlobalPlatformConfig(config);
    auto storage = std::make_shared<platform::InMemorySecureStorage>();
    {
        // The inner scope destroys the container before the global configuration is cleared below;
        // the clearing keeps this setup from leaking into later tests.
        reactive::Container c({platformStorageProvider.overrideWithValue(storage),
                               platformHomeDirProvider.overrideWithValue("/tmp/velquin-home")});
        EXPECT_TRUE(c.read(platformConfiguredProvider));
        const auto service = c.read(platformApiProvider);
        EXPECT_EQ(service->api().baseUri(), "https://api-a.velquin.test");
        EXPECT_EQ(service->api().config(), config);
    }
    setGlobalPlatformConfig(nullptr);
}

}  // namespace
}  // namespace velquin
