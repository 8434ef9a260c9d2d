#pragma once
// App-wide constants.

namespace velquin {

// The height of the window's own caption, in logical pixels.
inline constexpr double kHeaderHeight = 32.0;
// The traffic-inspection (MITM) features are off; every reader of the flag skips them.
inline constexpr bool mitmFeature = false;

}  // namespace velquin
