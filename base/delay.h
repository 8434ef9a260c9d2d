#pragma once
// delay: a task that finishes after `duration` of the current executor's time, or throws
// CancelledException as soon as the token is cancelled.

#include "base/cancellation.h"
#include "base/clock.h"
#include "base/task.h"

namespace base {

Task<void> delay(Millis duration, CancellationToken token = {});

}  // namespace base
