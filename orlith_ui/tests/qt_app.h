#pragma once
// One QGuiApplication for the tests that lay out text or render frames.

namespace orlith::testing {
void ensureQtApp();
}  // namespace orlith::testing
