/*
 * Keeps a list of entries, oldest first, where each entry pairs a child with its own animation
 * controller. A view update either swaps the child inside the newest entry or reverses that entry
 * and appends another one. When a reversed controller reports dismissed, its listener takes the
 * entry out by serial number. The build stacks the entries in list order, so the newest is painted
 * last, over those still leaving.
 */
#include "orlith_ui/detail/slot_switcher.h"

#include <list>

#include "engine/views/basic.h"
#include "orlith_ui/detail/latched_curve.h"

namespace orlith::detail {
namespace {

using engine::make;
using engine::ViewPtr;

class SlotSwitcherState final : public engine::TickerProviderState<SlotSwitcher> {
public:
    void initState() override {
        // The first child is there from the start, without a transition.
        if (view().child) {
            addEntry(view().child, false);
        }
    }

    void didUpdateView(const SlotSwitcher& old) override {
        (void)old;
        // Controllers copied their durations when they were created, so new values must be handed
        // to the entries that are already running, leaving ones included.
        for (Entry& e : entries_) {
            e.controller->duration = view().duration;
            e.controller->reverseDuration = view().reverseDuration;
        }
        const ViewPtr& next = view().child;
        // Only a last entry that is not leaving counts as current. If the child goes from A to
        // null and back to A during the fade, the old A keeps reversing and the new A gets a
        // second entry with its own serial.
        Entry* current = entries_.empty() || entries_.back().leaving ? nullptr : &entries_.back();
        if (current && next && engine::View::canUpdate(*current->child, *next)) {
            current->child = next;
            return;
        }
        // While this is set, removeEntry skips its setState, because it may then run inside the
        // update itself. After leave() the current pointer may refer to an erased entry, so it
        // must not be used again.
        updating_ = true;
        if (current) {
            leave(*current);  // may finish at once, with no time to run
        }
        if (next) {
            addEntry(next, true);
        }
        updating_ = false;
    }

    void dispose() override {
        // Listeners go first, so that no status change can call back into the state while its
        // entries are being destroyed.
        for (Entry& e : entries_) {
            e.controller->removeStatusListener(e.statusId);
        }
        entries_.clear();
    }

    ViewPtr build(engine::BuildContext&) override {
        std::vector<ViewPtr> children;
        for (const Entry& e : entries_) {
            // The serial keys tie each subtree to its entry, so erasing one from the middle does
            // not make its neighbours take over each other's state.
            children.push_back(make<engine::KeyedSubtree>(view().transition(e.animation, e.child),
                                                          engine::valueKey(e.serial)));
        }
        return make<engine::Stack>(std::move(children), engine::Alignment::center(),
                                   engine::StackFit::expand, engine::Clip::none);
    }

private:
    struct Entry {
        int serial = 0;
        ViewPtr child;
        engine::AnimationControllerPtr controller;
        engine::DoubleAnimationPtr animation;
        engine::ListenerId statusId = 0;
        bool leaving = false;
    };

    void addEntry(const ViewPtr& child, bool animate) {
        engine::AnimationController::Options options;
        options.duration = view().duration;
        options.reverseDuration = view().reverseDuration;
        options.value = animate ? 0.0 : 1.0;
        Entry e;
        e.serial = nextSerial_++;
        e.child = child;
        e.controller = std::make_shared<engine::AnimationController>(*this, options);
        e.animation = std::make_shared<LatchedCurveAnimation>(e.controller, view().switchInCurve,
                                                              view().switchOutCurve);
        const int serial = e.serial;
        // The callback holds a weak state and a serial rather than a reference to the entry, since
        // the entry is moved into the list below and may be gone by the time it fires.
        e.statusId =
            e.controller->addStatusListener([w = weak(this), serial](engine::AnimationStatus s) {
                if (w && s == engine::AnimationStatus::dismissed) {
                    w->removeEntry(serial);
                }
            });
        entries_.push_back(std::move(e));
        if (animate) {
            entries_.back().controller->forward();
        }
    }

    void leave(Entry& e) {
        // Must be set before reverse(), which may report dismissed at once; removeEntry ignores
        // entries not marked as leaving.
        e.leaving = true;
        e.controller->reverse();
    }

    void removeEntry(int serial) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->serial == serial && it->leaving) {
                it->controller->removeStatusListener(it->statusId);
                // The controller may be mid-notification: let it go after this frame.
                retired_.push_back(std::move(it->controller));
                entries_.erase(it);
                if (!updating_) {
                    setState();
                }
                addPostFrameRelease();
                return;
            }
        }
    }

    void addPostFrameRelease() {
        context().addPostFrameCallback([w = weak(this)] {
            if (w) {
                w->retired_.clear();
            }
        });
    }

    std::list<Entry> entries_;
    std::vector<engine::AnimationControllerPtr> retired_;
    int nextSerial_ = 0;
    bool updating_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> SlotSwitcher::createState() const {
    return std::make_shared<SlotSwitcherState>();
}

}  // namespace orlith::detail
