#pragma once
// The colour of a measured delay: failures in the error colour, fast lines in success, slow
// ones in warning.

#include <cstdint>
#include <optional>

#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"

namespace velquin::DelayColorScheme {

// None without a delay; a delay of 0 or less is a failed test.
std::optional<orlith::Color> delayColor(const orlith::ColorScheme& scheme,
                                        std::optional<std::int64_t> delay);

}  // namespace velquin::DelayColorScheme
