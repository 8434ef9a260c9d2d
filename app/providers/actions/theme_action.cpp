#include "app/providers/actions/theme_action.h"

#include "app/common/util/function.h"
#include "app/providers/app.h"
#include "base/executor.h"

namespace velquin {

const reactive::NotifierProvider<ThemeAction> themeActionProvider("themeActionProvider");

namespace {
std::function<orlith::Brightness()>& brightnessSource() {
    static std::function<orlith::Brightness()> source;
    return source;
}
// After the frame being produced, without asking for another; at the next turn when no
// frames come.
void endOfFrame(std::function<void()> fn) {
    FrameScheduler* scheduler = setFrameScheduler(nullptr);
    setFrameScheduler(scheduler);
    if (scheduler && scheduler->canProduceFrames()) {
        scheduler->addPostFrameCallback(std::move(fn));
    } else {
        base::Executor::current().post(std::move(fn));
    }
}

}  // namespace

void ThemeAction::setBrightnessSource(std::function<orlith::Brightness()> source) {
    brightnessSource() = std::move(source);
}

void ThemeAction::updateBrightness() {
    runAfterFrame([this] {
        if (mounted() && brightnessSource()) {
            ref().container().notifier(systemBrightnessProvider).setState(brightnessSource()());
        }
    });
}

void ThemeAction::updateViewSize(ViewSize size) {
    // Stored once the current frame ends; no frame is asked for.
    auto store = [this, size] {
        if (mounted()) {
            ref().container().notifier(viewSizeProvider).setState(size);
        }
    };
    endOfFrame(std::move(store));
}

}  // namespace velquin
