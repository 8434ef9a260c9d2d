#pragma once
// The operator double's live-chat page for a guest, fetched over its HTTPS as the app would.

#include <string>

#include "tools/fake-operator/operator.h"

namespace platform::testing {

std::string guestChatPage(velquin::fake::FakeOperator& op);

}  // namespace platform::testing
