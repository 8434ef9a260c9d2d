/*
 * Wraps the child in a MediaQuery whose bottom insets may be frozen. Each build compares the
 * surrounding insets with those kept from earlier builds and stores what it handed down for the
 * next one. A focus listener forces a build when focus enters the page during a hold.
 */
#include "orlith_ui/keyboard_inset_hold.h"

#include <optional>

#include "engine/focus/focus_view.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"

namespace orlith {

namespace {

// (bottom safe-area inset, bottom keyboard inset)
struct Insets {
    double safe = 0;
    double keyboard = 0;
};

class KeyboardInsetHoldState final : public engine::State<KeyboardInsetHold> {
public:
    void initState() override {
        if (engine::FocusManager* m = engine::FocusManager::of(context())) {
            manager_ = m->weak();
            auto self = weak(this);
            listener_ = m->addListener([self] {
                if (self) {
                    self->handleFocusChange();
                }
            });
        }
    }

    void dispose() override {
        if (engine::FocusManager* m = manager_.get()) {
            m->removeListener(listener_);
        }
    }

    engine::ViewPtr build(engine::BuildContext& context) override {
        engine::FocusNode* above = engine::Focus::maybeOf(context, false);
        above_ = above ? above->weak() : engine::WeakRef<engine::FocusNode>();
        const MediaQueryData* media = MediaQuery::maybeOf(context);
        MediaQueryData data = media ? *media : MediaQueryData{};
        const Insets current{data.padding.bottom, data.viewInsets.bottom};
        // Reads held_ and lastUsed_ as the previous build left them, so it runs before both are
        // overwritten and after above_ is refreshed.
        const std::optional<Insets> held = nextHeld(context, current);
        held_ = held;
        lastUsed_ = held.value_or(current);
        if (held) {
            data.viewInsets.bottom = held->keyboard;
            data.padding.bottom = held->safe;
        }
        // Always the same shape of tree, so a hold that comes and goes never remounts the page.
        return engine::make<MediaQuery>(data, view().child);
    }

private:
    // Counts focus anywhere under the node enclosing this view, but not a scope node that has
    // primary focus itself.
    bool hasFocusInside() const {
        engine::FocusManager* m = manager_.get();
        engine::FocusNode* primary = m ? m->primaryFocus() : nullptr;
        engine::FocusNode* above = above_.get();
        return primary && above && !primary->isScope() && above->isAncestorOf(*primary);
    }

    std::optional<Insets> nextHeld(engine::BuildContext& context, Insets current) {
        if (hasFocusInside()) {
            return std::nullopt;
        }
        engine::ModalRoute* route = engine::ModalRoute::of(context);
        const bool active =
            (!route || route->isCurrent()) && PageActivityScope::isActiveOf(context);
        std::optional<Insets> candidate = held_;
        if (!candidate && !active) {
            candidate = lastUsed_;
        }
        // Only the keyboard inset decides; the safe inset goes along with it. Held 0 against
        // current 300 keeps the old pair, even on a page that is active again.
        if (candidate && !(current.keyboard <= candidate->keyboard)) {
            return candidate;
        }
        // An inactive page takes the lower pair as its new ceiling: after 300 falls to 120, a rise
        // to 200 still yields 120.
        if (!active) {
            return current;
        }
        return std::nullopt;
    }

    void handleFocusChange() {
        // The empty setState only requests a build, in which nextHeld drops the hold.
        if (held_ && hasFocusInside()) {
            setState([] {});
        }
    }

    engine::WeakRef<engine::FocusManager> manager_;
    engine::ListenerId listener_ = 0;
    engine::WeakRef<engine::FocusNode> above_;
    std::optional<Insets> held_, lastUsed_;
};

}  // namespace

std::shared_ptr<engine::StateBase> KeyboardInsetHold::createState() const {
    return std::make_shared<KeyboardInsetHoldState>();
}

}  // namespace orlith
