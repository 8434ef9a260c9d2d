#pragma once
// Fills the page registry of the simple screens (navigation.h) with every screen's factory.
// Start-up calls it once before the home shell is built; view tests call it too.

namespace velquin {

void registerSimpleScreens();

}  // namespace velquin
