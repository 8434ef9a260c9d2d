#pragma once
// ThemeAction records the platform's brightness and the view size after a frame.

#include <functional>

#include "app/providers/actions/setup.h"
#include "app/providers/app_state.h"
#include "orlith_ui/color_scheme.h"
#include "reactive/reactive.h"

namespace velquin {

class ThemeAction : public reactive::Notifier<Empty> {
public:
    // The platform's brightness as the UI engine reads it; installed by the engine.
    static void setBrightnessSource(std::function<orlith::Brightness()> source);
    void updateBrightness();
    void updateViewSize(ViewSize size);

protected:
    Empty build(reactive::Ref&) override { return {}; }
};

extern const reactive::NotifierProvider<ThemeAction> themeActionProvider;

}  // namespace velquin
