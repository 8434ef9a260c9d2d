#include "app/models/pending/profile.h"

namespace velquin {

const reactive::StateProvider<std::vector<Profile>> profilesProvider("profilesProvider", {});

}  // namespace velquin
