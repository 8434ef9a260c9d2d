#pragma once
// The official channels the public options publish for the about page, and their switch:
// POST /__control/about-channels {"mode": "fail" | "empty" | ""} makes the public options
// answer 503, publish no channels, or the usual list again.

#include <optional>

#include "base/json.h"
#include "tools/fake-operator/operator.h"

namespace velquin::fake {

// The channels as the public options carry them; none while they are switched to fail.
std::optional<base::Json> fakeAboutChannels();
void installAboutChannelRoutes(FakeOperator& op);

}  // namespace velquin::fake
