/*
 * Pins the boot guard's fixed answer: it is not enabled, and evaluating 3 or nothing gives the
 * same decision, with zero failures and no profile.
 */
#include <gtest/gtest.h>

#include "app/core/system_facade.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

TEST(BootGuard, AlwaysTheSameDecision) {
    base::VirtualLoop loop;
    EXPECT_FALSE(bootGuard().enabled());
    auto a = loop.run(bootGuard().evaluate(3));
    auto b = loop.run(bootGuard().evaluate(std::nullopt));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toString(),
              "BootDecision(none, failures: 0, profile: null, confirmed: false, exit: -)");
}

}  // namespace
}  // namespace velquin
