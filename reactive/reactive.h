#pragma once
// The state container library: containers, notifiers, derived and asynchronous providers,
// families and listeners.

#include "reactive/async_value.h"
#include "reactive/container.h"
#include "reactive/family.h"
#include "reactive/notifier.h"
#include "reactive/provider.h"
