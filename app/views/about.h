#pragma once
// The about page: the product mark, name, version and build, the update check with the update
// card, the operator's official channels and the support section. Five quick taps on the mark
// switch developer mode on.

#include <QString>
#include <functional>

#include "app/common/platform_account_records.h"
#include "base/timer.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AboutView final : public reactive::ConsumerView {
public:
    explicit AboutView(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// Counts taps; the fifth within a second of the one before it runs `onEnough` and starts over.
// A longer pause starts the count again.
class TapStreak {
public:
    static constexpr int kTaps = 5;
    static constexpr base::Millis kPause{1000};
    explicit TapStreak(std::function<void()> onEnough) : onEnough_(std::move(onEnough)) {}
    void tap();
    int count() const { return count_; }

private:
    std::function<void()> onEnough_;
    int count_ = 0;
    base::Timer reset_;
};

// The channel's glyph by its icon name; a chain link for any name it does not know.
const orlith::GlyphPtr& aboutChannelGlyph(const std::string& icon);

}  // namespace velquin
