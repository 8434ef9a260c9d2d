/*
 * Each row paints the line under itself, so whether it shows depends on two rows: its own
 * highlight and that of the next row, found through neighbour(). The views copy their
 * configuration into the render object, whose setters mark it for repaint when a value changes.
 * While attached, a separator listens for interaction and key-focus changes and is registered with
 * the PixelRealignment of its scheduler. After a frame that leaves no other frame scheduled, that
 * object compares the pixel offset each row was painted at with its present one. Detaching undoes
 * both the listeners and the registration.
 */
#include "orlith_ui/list_row_separator.h"

#include <algorithm>
#include <cmath>

#include "engine/scheduler/scheduler.h"
#include "engine/views/directionality.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/media_query.h"

namespace orlith {

using engine::Offset;
using engine::RenderObject;

namespace {

// Bounds the climb and the descent in neighbour() separately, so a deep tree costs at most 32
// steps each way.
constexpr int kMaxNeighbourSteps = 32;

double ratioOf(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::devicePixelRatio);
    return media ? media->devicePixelRatio : 1.0;
}

// Writes the first child to only and leaves it untouched when there is none, so the caller sets it
// to null beforehand.
int childCountOf(const RenderObject& o, RenderObject** only) {
    int n = 0;
    o.visitChildren([&](RenderObject& c) {
        if (n++ == 0)
            *only = &c;
    });
    return n;
}

}  // namespace

// ---- views ----

engine::RenderObjectPtr ListRowSeparator::createRenderObject(engine::BuildContext& context) const {
    return std::make_shared<RenderListRowSeparator>(
        separated, emphasized, states, Divider::colorOf(context),
        engine::Directionality::of(context), ratioOf(context));
}

void ListRowSeparator::updateRenderObject(engine::BuildContext& context,
                                          engine::RenderObject& ro) const {
    auto& r = static_cast<RenderListRowSeparator&>(ro);
    r.setSeparated(separated);
    r.setEmphasized(emphasized);
    r.setStates(states);
    r.setColor(Divider::colorOf(context));
    r.setTextDirection(engine::Directionality::of(context));
    r.setDevicePixelRatio(ratioOf(context));
    // The line also depends on things no setter compares, such as where the title starts, so a
    // separated row repaints on every update, even with equal values.
    if (separated)
        r.markNeedsPaint();
}

engine::RenderObjectPtr ListRowSeparatorStart::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderListRowSeparatorStart>();
}

// ---- PixelRealignment ----

std::shared_ptr<PixelRealignment> PixelRealignment::forCurrentHost() {
    engine::Scheduler* scheduler = engine::Scheduler::current();
    if (!scheduler)
        return nullptr;
    // The check hook holds the only strong reference (with the watching separators), so the
    // entry expires with its host.
    static std::vector<std::pair<engine::Scheduler*, std::weak_ptr<PixelRealignment>>> hosts;
    // Dropping expired entries before the search matters: a new scheduler may have the address of
    // a destroyed one, and would otherwise match the dead entry and get null.
    std::erase_if(hosts, [](const auto& e) { return e.second.expired(); });
    for (auto& [s, weak] : hosts)
        if (s == scheduler)
            return weak.lock();
    auto made = std::make_shared<PixelRealignment>(*scheduler);
    hosts.emplace_back(scheduler, made);
    scheduler->addPersistentFrameCallback([made](engine::Duration) { made->check(); });
    return made;
}

// Removing the row first keeps it listed once, however often it is watched.
void PixelRealignment::watch(RenderListRowSeparator& row) {
    unwatch(row);
    rows_.push_back(std::static_pointer_cast<RenderListRowSeparator>(row.self()));
}

// Also sweeps out rows that no longer exist. When called from a row's destructor, its weak pointer
// has already expired, so the row is removed by the first test and not by the address.
void PixelRealignment::unwatch(const RenderListRowSeparator& row) {
    std::erase_if(rows_, [&](const std::weak_ptr<RenderListRowSeparator>& w) {
        auto p = w.lock();
        return !p || p.get() == &row;
    });
}

std::size_t PixelRealignment::watchedCount() const {
    return std::size_t(
        std::count_if(rows_.begin(), rows_.end(), [](const auto& w) { return !w.expired(); }));
}

// Does nothing while another frame is already scheduled, so rows are compared once movement
// pauses.
void PixelRealignment::check() {
    if (rows_.empty() || scheduler_->hasScheduledFrame())
        return;
    bool frame = false;
    // The loop runs over a copy, so a change to rows_ during it cannot invalidate the iteration.
    // realign() stands before the || so that it still runs for later rows once frame is true.
    auto rows = rows_;
    for (auto& weak : rows)
        if (auto row = weak.lock(); row && row->attached())
            frame = row->realign() || frame;
    if (frame)
        scheduler_->scheduleFrame();
}

// ---- RenderListRowSeparator ----

RenderListRowSeparator::RenderListRowSeparator(bool separated, bool emphasized,
                                               InteractionStatesControllerPtr states, Color color,
                                               engine::TextDirection direction,
                                               double devicePixelRatio)
    : separated_(separated),
      emphasized_(emphasized),
      states_(std::move(states)),
      color_(color),
      direction_(direction),
      dpr_(devicePixelRatio) {
    highlighted_ = resolveHighlighted();
}

// Covers a row destroyed without a detach. After a detach the listener ids are 0 and realignment_
// is null, so nothing is left to do here.
RenderListRowSeparator::~RenderListRowSeparator() {
    unlisten();
    if (realignment_)
        realignment_->unwatch(*this);
}

void RenderListRowSeparator::setSeparated(bool v) {
    if (v == separated_)
        return;
    separated_ = v;
    markNeedsPaint();
}

void RenderListRowSeparator::setEmphasized(bool v) {
    if (v == emphasized_)
        return;
    emphasized_ = v;
    updateHighlighted();
}

// The old listener must be removed before states_ is replaced, because unlisten() uses the id with
// whichever controller states_ holds. A detached row just stores the controller; attach() listens
// later.
void RenderListRowSeparator::setStates(InteractionStatesControllerPtr s) {
    if (s == states_)
        return;
    bool on = attached();
    if (on)
        unlisten();
    states_ = std::move(s);
    if (on)
        listen();
    updateHighlighted();
}

void RenderListRowSeparator::setColor(Color c) {
    if (c == color_)
        return;
    color_ = c;
    markNeedsPaint();
}

void RenderListRowSeparator::setTextDirection(engine::TextDirection d) {
    if (d == direction_)
        return;
    direction_ = d;
    markNeedsPaint();
}

void RenderListRowSeparator::setDevicePixelRatio(double r) {
    if (r == dpr_)
        return;
    dpr_ = r;
    markNeedsPaint();
}

// Emphasis wins without looking at the states. Pressed counts by itself, while focused counts only
// together with FocusMovedByKey, so a focused row with moved() false keeps its lines.
bool RenderListRowSeparator::resolveHighlighted() const {
    if (emphasized_)
        return true;
    if (!states_)
        return false;
    InteractionStates s = states_->value();
    return s.has(InteractionState::pressed) ||
           (s.has(InteractionState::focused) && FocusMovedByKey::instance().moved());
}

// With rows A and B, the line between them belongs to A. A change in B therefore repaints B for
// its own line and A for the line above B.
void RenderListRowSeparator::updateHighlighted() {
    bool next = resolveHighlighted();
    if (next == highlighted_)
        return;
    highlighted_ = next;
    markNeedsPaint();
    if (RenderListRowSeparator* previous = neighbour(false))
        previous->markNeedsPaint();
}

// The callback holds a weak pointer, so the listener lists do not keep the row alive.
void RenderListRowSeparator::listen() {
    std::weak_ptr<RenderObject> weak = self();
    auto update = [weak] {
        if (auto me = weak.lock())
            static_cast<RenderListRowSeparator&>(*me).updateHighlighted();
    };
    if (states_)
        statesListener_ = states_->addListener(update);
    focusListener_ = FocusMovedByKey::instance().addListener(update);
}

void RenderListRowSeparator::unlisten() {
    if (states_ && statesListener_)
        states_->removeListener(statesListener_);
    if (focusListener_)
        FocusMovedByKey::instance().removeListener(focusListener_);
    // Zero means no listener, which makes a second call harmless.
    statesListener_ = focusListener_ = 0;
}

void RenderListRowSeparator::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    listen();
    // The states may have changed while the row was detached and heard nothing, so the highlight
    // is worked out afresh.
    highlighted_ = resolveHighlighted();
    realignment_ = PixelRealignment::forCurrentHost();
    if (realignment_)
        realignment_->watch(*this);
}

void RenderListRowSeparator::detach() {
    if (realignment_)
        realignment_->unwatch(*this);
    realignment_.reset();
    unlisten();
    RenderProxyBox::detach();
}

void RenderListRowSeparator::performLayout() {
    RenderProxyBox::performLayout();
    // A row that is highlighted from the start never passes through updateHighlighted(), so its
    // layout tells the row above to drop its line.
    if (highlighted_)
        if (RenderListRowSeparator* previous = neighbour(false))
            previous->markNeedsPaint();
}

// Climbs until the parent is a box container, which leaves at as this row's direct child of that
// container, then steps to the sibling and descends to its separator. Returns null at either end
// of the container, when a step limit is reached, or when the sibling is not a plain chain of
// single children.
RenderListRowSeparator* RenderListRowSeparator::neighbour(bool next) const {
    const RenderObject* at = this;
    const engine::RenderBoxContainer* container = nullptr;
    for (int step = 0; step < kMaxNeighbourSteps && at; ++step) {
        container = dynamic_cast<const engine::RenderBoxContainer*>(at->parent());
        if (container)
            break;
        at = at->parent();
    }
    if (!container || !at)
        return nullptr;
    const auto& siblings = container->children();
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const engine::RenderBoxPtr& c) { return c.get() == at; });
    if (it == siblings.end())
        return nullptr;
    RenderObject* candidate = nullptr;
    if (next) {
        if (it + 1 == siblings.end())
            return nullptr;
        candidate = (it + 1)->get();
    } else {
        if (it == siblings.begin())
            return nullptr;
        candidate = (it - 1)->get();
    }
    for (int step = 0; step < kMaxNeighbourSteps && candidate; ++step) {
        if (auto* s = dynamic_cast<RenderListRowSeparator*>(candidate))
            return s;
        RenderObject* only = nullptr;
        // A box with no child or with several ends the search, since there is no single path to
        // follow.
        if (childCountOf(*candidate, &only) != 1)
            return nullptr;
        candidate = only;
    }
    return nullptr;
}

std::optional<double> RenderListRowSeparator::pixelOverhang() const {
    double y = localToGlobal(Offset(0, size().height())).y() * dpr_;
    if (!std::isfinite(y))
        return std::nullopt;
    return y - std::floor(y + 0.001);
}

void RenderListRowSeparator::paint(engine::PaintingContext& context, Offset offset) {
    RenderProxyBox::paint(context, offset);
    // Cleared before the early returns, so a row that draws no line reports none and realign()
    // leaves it alone.
    paintedOverhang_.reset();
    paintedLine_.reset();
    realignRequested_ = false;
    if (!separated_ || highlighted_)
        return;
    if (RenderListRowSeparator* next = neighbour(true); next && next->highlighted_)
        return;
    double width = size().width();
    // Without a marker the line begins at the row's edge. With width 360 and a marker whose left
    // is 56, it runs from 56 to 346; right to left, with the marker's right at 304, it runs from
    // 14 to 304.
    double x0 = 0, x1 = width - ListRowSeparator::kEndIndent;
    auto start = start_.lock();
    bool rtl = direction_ == engine::TextDirection::rtl;
    if (rtl) {
        x0 = ListRowSeparator::kEndIndent;
        x1 = width;
    }
    if (start && start->hasSize() && start->attached()) {
        engine::Rect box(start->localToGlobal(Offset(), this), start->size());
        if (rtl)
            x1 = box.right();
        else
            x0 = box.left();
    }
    double overhang = pixelOverhang().value_or(0);
    paintedOverhang_ = overhang;
    double dpr = dpr_ > 0 ? dpr_ : 1.0;
    // A whole number of device pixels, at least one: ratio 1 gives 1 pixel, ratio 2 gives 2 (1
    // logical), ratio 3 gives 2 (about 0.67 logical).
    double thickness = std::max(std::round(0.75 * dpr), 1.0) / dpr;
    // Lifts the line onto the pixel boundary: at ratio 2, a row from 0 to 50.25 ends at pixel
    // 100.5, so the overhang is 0.5 and bottom becomes 50.
    double bottom = size().height() - overhang / dpr;
    engine::Rect line(Offset(x0, bottom - thickness), Offset(x1, bottom));
    paintedLine_ = line;
    engine::Paint paint;
    paint.color = toEngineColor(color_);
    paint.antiAlias = false;
    context.canvas().drawRect(line.translated(offset), paint);
}

// Returns whether another frame is needed. If the line was painted at 0 and now sits at 0.4, the
// first check stores 0.4 as pending and asks for a frame; the second finds the same value, so the
// row is at rest and is marked for repaint. After that paint the values agree and the pending one
// is cleared.
bool RenderListRowSeparator::realign() {
    std::optional<double> current = pixelOverhang();
    if (!paintedOverhang_ || !current)
        return false;
    if (std::abs(*current - *paintedOverhang_) < 0.01) {
        pendingOverhang_.reset();
        return false;
    }
    if (pendingOverhang_ && std::abs(*current - *pendingOverhang_) < 0.01) {
        // One request per paint: if the repaint does not come, frames are not scheduled without
        // end.
        if (realignRequested_)
            return false;
        realignRequested_ = true;
        markNeedsPaint();
        return true;
    }
    pendingOverhang_ = current;
    return true;
}

// ---- RenderListRowSeparatorStart ----

void RenderListRowSeparatorStart::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    // Links to the nearest enclosing separator, with weak pointers both ways. If a row holds
    // several markers, the one attached last sets the start.
    for (RenderObject* p = parent(); p; p = p->parent()) {
        if (auto* s = dynamic_cast<RenderListRowSeparator*>(p)) {
            separator_ = std::static_pointer_cast<RenderListRowSeparator>(s->self());
            s->start_ = std::static_pointer_cast<RenderListRowSeparatorStart>(self());
            break;
        }
    }
}

void RenderListRowSeparatorStart::detach() {
    // Clears the link only if it still points here, so a marker that has since taken over is kept.
    if (auto s = separator_.lock(); s && s->start_.lock().get() == this)
        s->start_.reset();
    separator_.reset();
    RenderProxyBox::detach();
}

}  // namespace orlith
