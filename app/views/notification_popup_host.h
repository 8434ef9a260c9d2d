#pragma once
// Where the operator's notification pop-ups appear over the home page.

#include "app/views/platform_notification_popup.h"
