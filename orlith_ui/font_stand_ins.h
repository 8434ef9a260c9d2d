#pragma once
// The kit names Windows font families. Where one is not installed (Linux builds and tests),
// Qt's font substitution resolves it to an installed stand-in, so the names in themes and
// styles stay the Windows ones.

#include <string>
#include <utility>
#include <vector>

namespace orlith {

// Family and its stand-ins, in order of preference.
const std::vector<std::pair<std::string, std::vector<std::string>>>& fontStandIns();

// Registers the stand-ins of every missing family that has an installed stand-in; needs a
// QGuiApplication. Idempotent. Returns the families that were given stand-ins.
std::vector<std::string> installFontStandIns();

}  // namespace orlith
