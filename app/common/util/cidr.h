#pragma once
// Route arithmetic over CIDR blocks.

#include <string>
#include <vector>

#include "base/task.h"

namespace velquin {

// For IPv4 and then IPv6: the family's routes (its whole space when no route block is of
// that family) minus the excluded blocks, as the fewest CIDR blocks in ascending order.
// The address and the prefix length around the slash are trimmed; texts that still lack
// either are ignored (and logged); host bits are cleared.
std::vector<std::string> subtractCidrs(const std::vector<std::string>& routes,
                                       const std::vector<std::string>& excluded);
// The same on a background worker.
base::Task<std::vector<std::string>> subtractCidrsTask(std::vector<std::string> routes,
                                                       std::vector<std::string> excluded);

}  // namespace velquin
