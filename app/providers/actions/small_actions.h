#pragma once
// The small command objects: UpdatingAction drops "updating" marks of core work that never
// reported back, ThemeAction records brightness and view size after a frame, StoreAction
// saves the settings shortly after they change.

#include <map>
#include <memory>
#include <string>

#include "app/models/app_state.h"
#include "app/providers/actions/setup.h"
#include "base/timer.h"
#include "orlith_ui/color_scheme.h"
#include "reactive/reactive.h"

namespace velquin {

class UpdatingAction : public reactive::Notifier<Empty> {
public:
    static constexpr base::Millis kSweepInterval{30000};
    static constexpr base::Millis kStaleAge{180000};

protected:
    Empty build(reactive::Ref& ref) override;

private:
    void sweep();
    void cancelSweep();

    std::unique_ptr<base::Timer> sweepTimer_;
    std::map<std::string, base::Millis> ages_;
};

class ThemeAction : public reactive::Notifier<Empty> {
public:
    // The platform's brightness as the UI engine reads it; installed by the engine.
    static void setBrightnessSource(std::function<orlith::Brightness()> source);
    void updateBrightness();
    void updateViewSize(ViewSize size);

protected:
    Empty build(reactive::Ref&) override { return {}; }
};

class StoreAction : public reactive::Notifier<Empty> {
public:
    void savePreferencesDebounce();

protected:
    Empty build(reactive::Ref&) override { return {}; }

private:
    base::Task<void> save();
};

extern const reactive::NotifierProvider<UpdatingAction> updatingActionProvider;
extern const reactive::NotifierProvider<ThemeAction> themeActionProvider;
extern const reactive::NotifierProvider<StoreAction> storeActionProvider;

}  // namespace velquin
