#pragma once
// The stored profile list as the state code reads it; the record is app/models/profile.h.
// TEMPORARY until the state code reads the database's profile list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/clash_config.h"
#include "app/models/profile.h"
#include "app/models/record_support.h"
#include "reactive/reactive.h"

namespace velquin {

// The stored profiles in the app's order.
extern const reactive::StateProvider<std::vector<Profile>> profilesProvider;

}  // namespace velquin
