#pragma once
// velquin-dev shot "notifications", "notification-detail" and "notification-popup": the
// notification centre, one notification's page and a pop-up over the home page, on the
// operator double's guest feed.

#include <string>
#include <vector>

#include "app/views/dev/login_shot.h"

namespace velquin::dev {

// The states of a notification screen; null for another screen.
const std::vector<std::string>* noticeShotStates(const std::string& screen);

// Brings the feed into `state` and opens the screen on `navigator`; an error text, empty when
// it got there.
std::string openNoticeShot(reactive::Container& container, engine::NavigatorState& navigator,
                           const std::string& screen, const std::string& state,
                           const OperatorControl& control);

}  // namespace velquin::dev
