// The engine's sample view trees, shared by the demo program, the tests and the benchmarks.
#pragma once

#include "engine/views/basic.h"

namespace engine::sample {

// Text, flex rows, a clipped rounded card with a shadow and a gradient, and an animated box.
ViewPtr sampleApp();
// Key of the animated box in the sample, and of the bench tree's animated box.
KeyPtr animatedBoxKey();

// `count` mixed views (cards, labels, chips) in a grid, plus one animated box in its own
// repaint boundary; for benchmarks.
ViewPtr benchTree(int count);

}  // namespace engine::sample
