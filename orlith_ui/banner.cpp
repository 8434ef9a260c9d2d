/*
 * Shows short messages as banners over a child view, one at a time or stacked. A message is merged
 * into a repeat or queued, then published as an entry at the head of a list that the layer listens
 * to and turns into keyed banner views. Leaving takes two steps: hiding only marks the entry, its
 * view plays the exit and reports back, and then the entry is removed and the queue is looked at
 * again. Timers end banners and decide when one may be pushed out early; a drag on one banner
 * pauses them all.
 */
#include "orlith_ui/banner.h"

#include <algorithm>

#include "base/task.h"
#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/animation/simulation.h"
#include "engine/rendering/box.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

// Info has no fill of its own; the empty result lets BannerSurface fall back to the colour of its
// surface level.
std::optional<Color> BannerLevelExt::fillOf(BannerLevel level, const ColorScheme& scheme) {
    switch (level) {
        case BannerLevel::info:
            return std::nullopt;
        case BannerLevel::success:
            return ColorSchemeExtension::successContainer(scheme);
        case BannerLevel::warning:
            return ColorSchemeExtension::warningContainer(scheme);
        case BannerLevel::error:
            return scheme.errorContainer;
    }
    return std::nullopt;
}

Color BannerLevelExt::contentOf(BannerLevel level, const ColorScheme& scheme) {
    switch (level) {
        case BannerLevel::info:
            return scheme.onSurface;
        case BannerLevel::success:
            return ColorSchemeExtension::onSuccessContainer(scheme);
        case BannerLevel::warning:
            return ColorSchemeExtension::onWarningContainer(scheme);
        case BannerLevel::error:
            return scheme.onErrorContainer;
    }
    return scheme.onSurface;
}

// Info and success stay 3 seconds, warnings 5 and errors 6. A banner that can be tapped gets at
// least 6, so a tappable warning goes from 5 to 6.
engine::Duration BannerMessage::duration() const {
    int seconds = 3;
    if (level == BannerLevel::warning) {
        seconds = 5;
    } else if (level == BannerLevel::error) {
        seconds = 6;
    }
    if (onTap && seconds < 6) {
        seconds = 6;
    }
    return engine::fromMillis(seconds * 1000.0);
}

namespace {

// The limit that a downward drag approaches but does not reach; see dragUpdate.
constexpr double kRubberBand = 40;
// Negative is upward, so only an upward fling dismisses.
constexpr double kFlingVelocity = -700;
// Serves both as the least height of a banner and as the height dragEnd assumes while no layout
// has been recorded.
constexpr double kUnmeasuredHeight = 52;
const engine::SpringDescription kSettleSpring{1, 256, 27.2};
const engine::CurvePtr kExitCurve = std::make_shared<engine::Cubic>(0.42, 0.0, 1.0, 1.0);

// Moves its child up by a fraction of the child's own height, for painting and hits, and
// keeps the last laid-out height for the drag's dismiss distance.
class RenderLiftBySize final : public engine::RenderProxyBox {
public:
    // The height cell is shared with the banner's state, which reads it when a drag ends.
    RenderLiftBySize(double fraction, std::shared_ptr<double> height)
        : fraction_(fraction), height_(std::move(height)) {}
    void performLayout() override {
        RenderProxyBox::performLayout();
        *height_ = size().height();
    }
    void setFraction(double f) {
        if (f != fraction_) {
            fraction_ = f;
            // The fraction moves only the painted child and leaves the layout alone, so a repaint
            // is enough.
            markNeedsPaint();
        }
    }
    // Fraction 1 lifts the child by its whole height and 0 leaves it in place: at height 60, a
    // fraction of 0.5 shifts it by -30.
    engine::Offset shift() const { return engine::Offset(0, -fraction_ * size().height()); }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        if (child_) {
            context.paintChild(*child_, offset + shift());
        }
    }
    // Goes straight to the child without testing this box's own bounds, because the lifted child
    // is painted partly or wholly outside them.
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override {
        return hitTestChildren(result, position);
    }
    bool hitsStayInBounds() const override { return false; }
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override {
        return child_ && hitTestChildAt(*child_, result, position, shift());
    }
    // Must use the same shift as paint and hitTestChildren, or converted coordinates would not
    // match where the child is seen.
    void applyPaintTransform(const engine::RenderObject&,
                             engine::Matrix& transform) const override {
        transform = engine::Matrix::fromTranslate(shift().x(), shift().y()) * transform;
    }

private:
    double fraction_;
    std::shared_ptr<double> height_;
};

class LiftBySize final : public engine::SingleChildRenderObjectView {
public:
    LiftBySize(double fraction, std::shared_ptr<double> height, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          fraction(fraction),
          height(std::move(height)) {}
    double fraction;
    std::shared_ptr<double> height;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderLiftBySize>(fraction, height);
    }
    // Only the fraction is passed on. The height cell is given at creation, and the state keeps
    // the same cell for its whole life.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderLiftBySize&>(ro).setFraction(fraction);
    }
};

class BannerContent final : public engine::StatelessView {
public:
    explicit BannerContent(BannerMessage message) : message(std::move(message)) {}
    BannerMessage message;
    ViewPtr build(engine::BuildContext& context) const override {
        engine::Text::Options o;
        o.style = textStyleOf(context, AppTextStyle::subheadline, true);
        o.style.color =
            toEngineColor(BannerLevelExt::contentOf(message.level, Theme::of(context)->scheme()));
        o.maxLines = 3;
        o.overflow = engine::TextOverflow::ellipsis;
        o.align = engine::TextAlign::start;
        return make<engine::Padding>(
            engine::EdgeInsets::symmetric(18, 12),
            make<engine::Align>(engine::Alignment::centerLeft(),
                                make<engine::SizedBox>(engine::kInfinity, std::nullopt,
                                                       make<engine::Text>(message.text, o))));
    }
};

// Draws the card behind a banner's content: glass where a LiquidGlassScope is found, otherwise an
// opaque-style surface with elevation. Both branches share the corner radius of 24 and the same
// inner view, which also announces the surface level to its descendants.
class BannerSurface final : public engine::StatelessView {
public:
    BannerSurface(BannerLevel level, ViewPtr content) : level(level), content(std::move(content)) {}
    BannerLevel level;
    ViewPtr content;
    ViewPtr build(engine::BuildContext& context) const override {
        const ThemeDataPtr theme = Theme::of(context);
        const ColorScheme& scheme = theme->scheme();
        const SurfaceLevel surfaceLevel =
            scheme.brightness == Brightness::light ? SurfaceLevel::card : SurfaceLevel::block;
        const std::optional<Color> fill = BannerLevelExt::fillOf(level, scheme);
        ViewPtr inner = make<SurfaceScope>(
            surfaceLevel,
            make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, engine::kInfinity, kUnmeasuredHeight, engine::kInfinity),
                content));
        if (LiquidGlassScope::of(context)) {
            LiquidGlass::Options o;
            o.borderRadius = BorderRadius::all(24);
            engine::BoxShadow shadow;
            shadow.color = toEngineColor(scheme.shadow.withAlpha(0.04f));
            shadow.offset = engine::Offset(0, 2);
            shadow.blurRadius = 10;
            o.shadows = {shadow};
            return make<LiquidGlass>(LiquidGlassStyle::banner(scheme, fill), o, inner);
        }
        Surface::Options o;
        o.color = fill ? *fill : SurfaceLevelExt::colorOf(surfaceLevel, scheme);
        o.shape = RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(24)};
        o.elevation = 3;
        o.shadowColor = scheme.shadow.withAlpha(0.6f);
        o.absorbsHits = true;
        return make<Surface>(o, inner);
    }
};

// One banner's view, configured afresh by buildLayer on each rebuild. Its key is the message id,
// so the state and its running animations survive while the entry changes or moves in the list.
class BannerView final : public engine::StatefulView {
public:
    bool shown = true;
    bool stacked = false;
    BannerLevel level = BannerLevel::info;
    double top = 8;
    double width = 0;
    double maxWidth = 0;
    std::function<void()> onRemoved;
    std::function<void()> onDismiss;
    std::function<void()> onTap;
    std::function<void(bool)> onDragging;
    ViewPtr content;

    explicit BannerView(engine::KeyPtr key) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Runs one banner's entrance, drag and exit. drop_ goes from 0 (away) to 1 (in place), drag_ is an
// offset in logical pixels added to that, and fade_ is used by stacked banners as they leave.
class BannerViewState final : public engine::TickerProviderState<BannerView> {
public:
    void initState() override {
        drop_ = engine::AnimationController::unbounded(*this, 0);
        drag_ = engine::AnimationController::unbounded(*this, 0);
        engine::AnimationController::Options fade;
        fade.duration = engine::fromMillis(170);
        fade.value = 1;
        fade_ = std::make_shared<engine::AnimationController>(*this, fade);
        // fade_ is left out because place hands it to LiquidGlassFade directly; only drop and drag
        // call for a new placement.
        motion_ = engine::Listenable::merge({drop_, drag_});
        if (view().shown) {
            settle(drop_, 0, 1);
        } else {
            // A view created for an entry that is already hidden never sees shown change, so no
            // exit would run and the entry would stay in the list. It reports its removal after
            // the frame, since that publishes a new list, which must not happen during a build.
            context().addPostFrameCallback([self = weak(this)] {
                if (self && !self->view().shown && self->view().onRemoved) {
                    self->view().onRemoved();
                }
            });
        }
    }

    void didUpdateView(const BannerView& old) override {
        // Only the change from shown to hidden starts the exit. The way back does not occur: merge
        // takes only shown entries, and a later message gets a new id.
        if (old.shown && !view().shown) {
            exit();
        }
    }

    void dispose() override {
        // A banner taken out of the tree mid-drag still ends its drag, or the host would
        // stay paused for good.
        if (dragging_ && view().onDragging) {
            dragging_ = false;
            // The callback is copied and posted, so it needs nothing of this state and the host is
            // not changed while the tree is being taken apart.
            auto report = view().onDragging;
            base::Executor::current().post([report] { report(false); });
        }
        drop_->stop();
        drag_->stop();
        fade_->stop();
    }

    ViewPtr build(engine::BuildContext&) override {
        // A leaving banner ignores pointers, so it cannot be tapped or grabbed again. The card is
        // built here, outside the animated builder, so animation ticks only place it anew.
        ViewPtr card = make<engine::IgnorePointer>(
            make<engine::GestureDetector>(callbacks(), view().content,
                                          engine::HitTestBehavior::opaque),
            !view().shown);
        return make<engine::AnimatedBuilder>(
            motion_, [self = weak(this), card](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                return self ? self->place(card) : nullptr;
            });
    }

private:
    // Places the card for the current drop and drag values. It runs again on each tick of either
    // controller.
    ViewPtr place(const ViewPtr& card) {
        const BannerView& v = view();
        const double drop = drop_->value();
        const double drag = drag_->value();
        if (!v.stacked) {
            // The lift and the top gap shrink together. With top 8 and height 60, a drop of 0 puts
            // the banner at -60, just above the edge; 0.5 gives 4 - 30 = -26; 1 gives 8.
            ViewPtr lifted = make<LiftBySize>(1 - drop, height_, card);
            return make<engine::Stack>(
                std::vector<ViewPtr>{make<engine::Positioned>(
                    engine::Positioned::Insets{
                        (v.maxWidth - v.width) / 2, v.top * drop + drag, {}, {}, v.width, {}},
                    lifted)},
                engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none);
        }
        // The gap of 8 belongs to the entry, so it opens and closes with the banner. The lift of 0
        // moves nothing; it is there to record the height.
        ViewPtr entry = make<LiquidGlassFade>(
            fade_, engine::column({make<LiftBySize>(0.0, height_, card),
                                   make<engine::SizedBox>(std::nullopt, 8.0)},
                                  engine::columnConfig(engine::MainAxisAlignment::start,
                                                       engine::CrossAxisAlignment::stretch,
                                                       engine::MainAxisSize::min)));
        // The height factor follows drop, so the banners below slide as this one opens or closes.
        // While entering, the card hangs from the bottom of its slot and comes down with it; while
        // leaving, its top stays put and the space beneath closes. The factor is floored at 0
        // because a height cannot be negative.
        return make<engine::Align>(
            v.shown ? engine::Alignment::bottomCenter() : engine::Alignment::topCenter(),
            engine::Transform::translate(engine::Offset(0, drag), entry), std::nullopt,
            std::max(drop, 0.0));
    }

    engine::GestureCallbacks callbacks() {
        engine::GestureCallbacks g;
        // The tap handler is set only for messages that have one, and looks at the current view
        // again when the tap arrives.
        if (view().onTap) {
            g.onTap = [self = weak(this)] {
                if (self && self->view().onTap) {
                    self->view().onTap();
                }
            };
        }
        g.onVerticalDragStart = [self = weak(this)](const engine::DragStartDetails&) {
            if (self) {
                self->dragStart();
            }
        };
        g.onVerticalDragUpdate = [self = weak(this)](const engine::DragUpdateDetails& d) {
            if (self) {
                self->dragUpdate(d.primaryDelta);
            }
        };
        g.onVerticalDragEnd = [self = weak(this)](const engine::DragEndDetails& d) {
            if (self) {
                self->dragEnd(d.primaryVelocity);
            }
        };
        // A cancelled drag ends like a release at rest, so dragging_ is cleared and the host's
        // timers do not stay paused.
        g.onVerticalDragCancel = [self = weak(this)] {
            if (self) {
                self->dragEnd(0);
            }
        };
        return g;
    }

    void dragStart() {
        if (!view().shown) {
            return;
        }
        dragging_ = true;
        // Continues from the present offset, so a banner caught on its way back down from a lift
        // does not jump to the finger.
        dragOffset_ = drag_->value();
        drag_->stop();
        if (view().onDragging) {
            view().onDragging(true);
        }
    }

    void dragUpdate(double dy) {
        if (!dragging_) {
            return;
        }
        // The raw travel is summed apart from the shown value, since the damping below must work
        // on the whole distance and not on its own result.
        dragOffset_ += dy;
        // Upward travel is followed one to one. Downward travel is damped towards kRubberBand: 40
        // down shows as 40 * (1 - 1 / 1.55), about 14.2.
        drag_->setValue(dragOffset_ <= 0
                            ? dragOffset_
                            : kRubberBand * (1 - 1 / (1 + 0.55 * dragOffset_ / kRubberBand)));
    }

    void dragEnd(double velocity) {
        if (!dragging_) {
            return;
        }
        dragging_ = false;
        const double h = *height_ > 0 ? *height_ : kUnmeasuredHeight;
        // Dismisses on a fast upward fling or once the banner is lifted by half of its height and
        // top gap: with top 8 and height 52, at -30 or beyond.
        if (velocity <= kFlingVelocity || drag_->value() <= -(view().top + h) / 2) {
            // No onDragging(false) is sent here, because the host's dismiss ends the drag itself.
            // The offset is also kept, so the exit starts from where the finger let go.
            if (view().onDismiss) {
                view().onDismiss();
            }
            return;
        }
        if (view().onDragging) {
            view().onDragging(false);
        }
        settle(drag_, drag_->value(), 0, velocity);
    }

    // Springs a controller to its target, carrying on the finger's velocity, and leaves land to
    // write the exact end value.
    void settle(const engine::AnimationControllerPtr& controller, double from, double to,
                double velocity = 0) {
        controller->animateWith(
            std::make_shared<engine::SpringSimulation>(kSettleSpring, from, to, velocity));
        land(controller, to).detach();
    }

    base::Task<void> land(engine::AnimationControllerPtr controller, double to) {
        auto self = weak(this);
        // A run cut short, as by a new drag or the exit, must not write its target, or the banner
        // would jump. The controller is held by value so that it outlives the wait.
        const bool done = co_await controller->finished();
        if (done && self) {
            controller->setValue(to);
        }
    }

    void exit() {
        // Stops any settling so the banner leaves from its present offset.
        drag_->stop();
        if (view().stacked) {
            fade_->animateBack(0, engine::fromMillis(170), kExitCurve);
        }
        drop_->animateTo(0, engine::fromMillis(170), kExitCurve);
        // Comes after the start of the drop animation, since leave waits for the run that is then
        // under way.
        leave().detach();
    }

    // Waits out the exit and then has the host drop the entry. The local copy keeps the controller
    // alive if the state goes first, and a state no longer mounted reports nothing.
    base::Task<void> leave() {
        auto self = weak(this);
        engine::AnimationControllerPtr drop = drop_;
        co_await drop->finished();
        if (self && self->mounted() && self->view().onRemoved) {
            self->view().onRemoved();
        }
    }

    engine::AnimationControllerPtr drop_, drag_, fade_;
    std::shared_ptr<engine::Listenable> motion_;
    double dragOffset_ = 0;
    bool dragging_ = false;
    std::shared_ptr<double> height_ = std::make_shared<double>(0);
};

std::shared_ptr<engine::StateBase> BannerView::createState() const {
    return std::make_shared<BannerViewState>();
}

}  // namespace

std::shared_ptr<engine::StateBase> BannerHost::createState() const {
    return std::make_shared<BannerHostState>();
}

BannerHostState* BannerHost::maybeOf(const engine::BuildContext& context) {
    // The ancestor search covers only what lies above the context, so the context's own element is
    // tried first.
    if (auto* self = dynamic_cast<const engine::StatefulElement*>(&context)) {
        if (auto* state = dynamic_cast<BannerHostState*>(&self->state())) {
            return state;
        }
    }
    return context.findAncestorStateOfType<BannerHostState>();
}

// The way in for messages. Empty text is ignored, a repeat is merged, and anything else waits in
// the queue until processQueue finds room.
void BannerHostState::show(const QString& text, BannerLevel level, std::function<void()> onTap) {
    if (text.isEmpty()) {
        return;
    }
    BannerMessage message{nextId_++, text, level, std::move(onTap)};
    if (merge(message)) {
        return;
    }
    queue_.push_back(std::move(message));
    trimBuffer();
    processQueue();
}

// Returns true when the message needs no place of its own. A shown repeat takes over the new
// content and starts its time again; a queued repeat simply absorbs it. Leaving banners do not
// count, so a repeat of one is queued.
bool BannerHostState::merge(const BannerMessage& message) {
    std::vector<BannerEntry> list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const BannerEntry& e) {
        return e.shown && e.message.repeats(message);
    });
    if (it == list.end()) {
        return std::any_of(queue_.begin(), queue_.end(),
                           [&](const BannerMessage& q) { return q.repeats(message); });
    }
    BannerMessage merged = message;
    // Keeping the old id keeps the view's key, so the banner is updated in place instead of
    // entering again.
    merged.id = it->message.id;
    *it = BannerEntry{merged, true};
    entries_->publish(std::move(list));
    startTimers(merged);
    return true;
}

void BannerHostState::trimBuffer() {
    while (queue_.size() > BannerHost::kMaxQueued) {
        auto it = std::find_if(queue_.begin(), queue_.end(), [](const BannerMessage& m) {
            return m.level != BannerLevel::error;
        });
        // Drops the oldest message that is not an error, or the oldest error if there is nothing
        // else. An info message added to a queue full of errors is therefore dropped itself.
        queue_.erase(it == queue_.end() ? queue_.begin() : it);
    }
}

// Banners still playing their exit are in the list but not counted.
size_t BannerHostState::visibleCount() const {
    return size_t(std::count_if(entries().begin(), entries().end(),
                                [](const BannerEntry& e) { return e.shown; }));
}

// Moves queued messages into the list as far as there is room. In single mode, a banner past its
// minimum time is hidden for the next message, its exit ends in remove, and remove calls this
// again to show that message. Nothing moves while a banner is dragged.
void BannerHostState::processQueue() {
    if (draggingId_ || !mounted()) {
        return;
    }
    const size_t cap = view().stacked ? 3 : 1;
    while (!queue_.empty()) {
        if (visibleCount() >= cap) {
            // New entries go to the front, so the search for the oldest shown one runs from the
            // back.
            const auto oldest = std::find_if(entries().rbegin(), entries().rend(),
                                             [](const BannerEntry& e) { return e.shown; });
            // A banner is pushed out early only after its minimum time and only if it has no tap
            // action; otherwise the queue waits for a timer or a dismissal.
            if (evictable_.count(oldest->message.id) && !oldest->message.onTap) {
                hide(oldest->message.id);  // runs this loop again from the top
                return;
            }
            return;
        }
        // In single mode a leaving banner must be gone before the next enters. Stacked banners may
        // overlap, so the list can briefly hold more than 3.
        if (!view().stacked && !entries().empty()) {
            return;
        }
        // The earliest queued error goes ahead of everything else; without one, the order is first
        // come, first shown.
        auto next = std::find_if(queue_.begin(), queue_.end(), [](const BannerMessage& m) {
            return m.level == BannerLevel::error;
        });
        if (next == queue_.end()) {
            next = queue_.begin();
        }
        // Copied before the erase, which ends the life of the queued message.
        BannerMessage message = *next;
        queue_.erase(next);
        std::vector<BannerEntry> list{BannerEntry{message, true}};
        list.insert(list.end(), entries().begin(), entries().end());
        entries_->publish(std::move(list));
        startTimers(message);
    }
}

// Starts a banner's minimum and hide timers from zero, dropping any earlier ones along with its
// evictable mark. During a drag none are started; resumeTimers does that afterwards.
void BannerHostState::startTimers(const BannerMessage& message) {
    cancelTimersOf(message.id);
    if (draggingId_) {
        return;
    }
    const int id = message.id;
    base::Executor& executor = base::Executor::current();
    minimumTimers_[id] =
        executor.postDelayed(base::Millis(BannerHost::kMinimumMillis), [self = weak(this), id] {
            if (!self) {
                return;
            }
            // The fired timer's record goes first, so that later cancelling does not touch a timer
            // that has already run. The hide timer below does the same.
            self->minimumTimers_.erase(id);
            self->evictable_.insert(id);
            self->processQueue();
        });
    hideTimers_[id] = executor.postDelayed(
        std::chrono::duration_cast<base::Millis>(message.duration()), [self = weak(this), id] {
            if (!self) {
                return;
            }
            self->hideTimers_.erase(id);
            self->hide(id);
        });
}

void BannerHostState::cancelTimersOf(int id) {
    // Without a current executor there is nothing to cancel on, so only the records are cleared.
    base::Executor* executor = base::Executor::currentOrNull();
    for (auto* timers : {&hideTimers_, &minimumTimers_}) {
        if (auto it = timers->find(id); it != timers->end()) {
            if (executor) {
                executor->cancel(it->second);
            }
            timers->erase(it);
        }
    }
    evictable_.erase(id);
}

void BannerHostState::cancelTimers() {
    base::Executor* executor = base::Executor::currentOrNull();
    for (auto* timers : {&hideTimers_, &minimumTimers_}) {
        for (const auto& [id, timer] : *timers) {
            if (executor) {
                executor->cancel(timer);
            }
        }
        timers->clear();
    }
    evictable_.clear();
}

// Gives each shown banner its full time again, not the remainder. draggingId_ must be reset before
// the call, or startTimers returns without starting any.
void BannerHostState::resumeTimers() {
    for (const BannerEntry& e : std::vector<BannerEntry>(entries())) {
        if (e.shown) {
            startTimers(e.message);
        }
    }
}

// Marks the entry as leaving but keeps it, so that its view can play the exit and then ask for
// remove. A second call for the same id does nothing, which lets a timer and a swipe coincide.
void BannerHostState::hide(int id) {
    std::vector<BannerEntry> list = entries();
    auto it = std::find_if(list.begin(), list.end(),
                           [id](const BannerEntry& e) { return e.message.id == id; });
    if (it == list.end() || !it->shown) {
        return;
    }
    cancelTimersOf(id);
    it->shown = false;
    entries_->publish(std::move(list));
    processQueue();
}

// Called once the exit is over. Besides dropping the entry, it looks at the queue again, which
// single mode needs to show its next message.
void BannerHostState::remove(int id) {
    if (!mounted()) {
        return;
    }
    std::vector<BannerEntry> list = entries();
    auto it = std::find_if(list.begin(), list.end(),
                           [id](const BannerEntry& e) { return e.message.id == id; });
    if (it == list.end()) {
        return;
    }
    list.erase(it);
    entries_->publish(std::move(list));
    processQueue();
}

void BannerHostState::dismiss(int id) {
    if (draggingId_ == id) {
        // The drag is ended before hide, because processQueue does nothing while draggingId_ is
        // set. The timers just resumed for this banner are cancelled again by hide.
        draggingId_.reset();
        resumeTimers();
    }
    std::erase_if(queue_, [id](const BannerMessage& m) { return m.id == id; });
    hide(id);
}

void BannerHostState::setDragging(int id, bool dragging) {
    if (dragging) {
        if (draggingId_ != id) {
            draggingId_ = id;
            // Pauses all banners, not just the dragged one, so that the stack does not shift under
            // the finger.
            cancelTimers();
        }
        return;
    }
    // The end of a drag counts only for the banner that holds it; a late report from another one
    // changes nothing.
    if (draggingId_ == id) {
        draggingId_.reset();
        resumeTimers();
        processQueue();
    }
}

void BannerHostState::dispose() {
    cancelTimers();
    queue_.clear();
    // Cleared directly and not published, so no listener is told to rebuild during teardown.
    entries_->list.clear();
}

ViewPtr BannerHostState::buildLayer(engine::BuildContext& context, double top) {
    (void)context;
    auto self = weak(this);
    return make<engine::LayoutBuilder>(
        [self, top](engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
            if (!self) {
                return make<engine::SizedBox>(0.0, 0.0);
            }
            // An unbounded width becomes 0, which keeps the centring sums below finite.
            const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 0;
            // Leaves 8 on each side until kMaxWidth caps it: 316 wide gives at most 300, and
            // anything under 16 gives 0.
            const double width = std::clamp(w - 16, 0.0, BannerHost::kMaxWidth);
            const bool stacked = self->view().stacked;
            std::vector<ViewPtr> banners;
            for (const BannerEntry& e : self->entries()) {
                const int id = e.message.id;
                // Keyed by id because new entries go to the front; by position alone, each state
                // would pass to a different message.
                auto b = std::make_shared<BannerView>(engine::valueKey(id));
                b->shown = e.shown;
                b->stacked = stacked;
                b->level = e.message.level;
                b->top = top;
                b->width = width;
                b->maxWidth = w;
                b->onRemoved = [self, id] {
                    if (self) {
                        self->remove(id);
                    }
                };
                b->onDismiss = [self, id] {
                    if (self) {
                        self->dismiss(id);
                    }
                };
                if (e.message.onTap) {
                    // Dismisses first and then runs the action. The action is copied into the
                    // closure, so it still runs if the host is gone.
                    b->onTap = [self, id, tap = e.message.onTap] {
                        if (self) {
                            self->dismiss(id);
                        }
                        tap();
                    };
                }
                b->onDragging = [self, id](bool dragging) {
                    if (self) {
                        self->setDragging(id, dragging);
                    }
                };
                b->content = make<BannerSurface>(e.message.level, make<BannerContent>(e.message));
                banners.push_back(b);
            }
            if (stacked) {
                return make<engine::Stack>(
                    std::vector<ViewPtr>{make<engine::Positioned>(
                        engine::Positioned::Insets{(w - width) / 2, top, {}, {}, width, {}},
                        engine::column(std::move(banners),
                                       engine::columnConfig(engine::MainAxisAlignment::start,
                                                            engine::CrossAxisAlignment::stretch,
                                                            engine::MainAxisSize::min)))},
                    engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none);
            }
            std::vector<ViewPtr> layers;
            for (ViewPtr& b : banners) {
                // Each single-mode view fills the layer, as place positions the card within that
                // area itself.
                layers.push_back(engine::Positioned::fill(std::move(b)));
            }
            return make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                       engine::StackFit::loose, engine::Clip::none);
        });
}

ViewPtr BannerHostState::build(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    const double inset = media ? media->padding.top : 0;
    // Below the safe inset plus the host's offset, but at least 8 from the top: an inset of 47
    // with no offset gives 47, and no inset gives 8.
    const double top = std::max(8.0, inset + view().topOffset);
    auto self = weak(this);
    // Only this layer listens to the entries, so showing or hiding a banner does not rebuild the
    // child beneath.
    ViewPtr layer = make<engine::AnimatedBuilder>(
        entries_, [self, top](engine::BuildContext& c, const ViewPtr&) -> ViewPtr {
            return self ? self->buildLayer(c, top) : make<engine::SizedBox>(0.0, 0.0);
        });
    return make<engine::Stack>(std::vector<ViewPtr>{view().child, engine::Positioned::fill(layer)},
                               engine::Alignment::topLeft(), engine::StackFit::passthrough,
                               engine::Clip::none);
}

}  // namespace orlith
