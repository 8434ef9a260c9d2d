/*
 * Lays out a lazily built sliver list whose row extents are partly estimates. A layout pass,
 * shared by the lists of one viewport until the frame ends, keeps the flags that must survive
 * relayouts within that frame. performLayout lays the existing rows out again, drops those outside
 * the cache window, places a first row from the stored extents if none is left, then fills upwards
 * and downwards. Measured extents replace estimates on the way, and where that would move what is
 * on screen the layout ends in a scroll-offset correction instead of a normal geometry.
 */
#include "orlith_ui/sliver_list/super_sliver_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scheduler/scheduler.h"

namespace orlith {

using engine::BoxConstraints;
using engine::RenderBox;
using engine::SliverConstraints;
using engine::SliverGeometry;

namespace {

constexpr double kEpsilon = 1e-10;

// This frame's pass of each viewport. Weak keys: a viewport that goes away takes nothing with
// it, and the entry is dropped after the frame either way.
struct PassEntry {
    std::weak_ptr<engine::RenderObject> viewport;
    LayoutPassPtr pass;
};
std::vector<PassEntry>& passTable() {
    static std::vector<PassEntry> table;
    return table;
}

// Removes the given pass and, in the same sweep, the entries whose viewport is gone. If the pass
// no longer exists, just the second part applies.
void dropPass(const std::weak_ptr<LayoutPass>& pass) {
    auto& table = passTable();
    auto locked = pass.lock();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [&](const PassEntry& e) {
                                   return e.viewport.expired() || (locked && e.pass == locked);
                               }),
                table.end());
}

// Descends through slivers alone: a box child ends the search on its branch, so lists in a
// viewport nested inside a box are not found.
void gatherInto(engine::RenderObject& object,
                std::vector<std::weak_ptr<RenderSuperSliverList>>& out) {
    object.visitChildren([&](engine::RenderObject& child) {
        if (auto* list = dynamic_cast<RenderSuperSliverList*>(&child)) {
            out.push_back(std::static_pointer_cast<RenderSuperSliverList>(list->self()));
        } else if (dynamic_cast<engine::RenderSliver*>(&child)) {
            gatherInto(child, out);
        }
    });
}

}  // namespace

// ---- views ----

engine::ElementPtr SuperSliverList::createElement() const {
    return std::make_shared<SuperSliverMultiBoxAdaptorElement>(self());
}

engine::RenderObjectPtr SuperSliverList::createRenderObject(engine::BuildContext& context) const {
    return std::make_shared<RenderSuperSliverList>(
        static_cast<SuperSliverMultiBoxAdaptorElement*>(&context), estimateExtent);
}

void SuperSliverList::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    // Swaps the estimator and nothing else. Extents estimated earlier stay as they are until their
    // row is measured.
    static_cast<RenderSuperSliverList&>(ro).setEstimateExtent(estimateExtent);
}

double SuperSliverMultiBoxAdaptorElement::estimateExtentForItem(std::optional<std::size_t> index) {
    return static_cast<RenderSuperSliverList&>(ro()).estimateExtentForItem(index);
}

// ---- LayoutPass ----

std::vector<std::weak_ptr<RenderSuperSliverList>> LayoutPass::gather(
    engine::RenderObject& viewport) {
    std::vector<std::weak_ptr<RenderSuperSliverList>> out;
    gatherInto(viewport, out);
    return out;
}

// The reference points into a vector, so it holds until a call for another list adds an entry. A
// dead list locks to null and cannot match a new list that reuses its address.
SliverLayoutState& LayoutPass::stateOf(RenderSuperSliverList& list) {
    for (auto& e : states_)
        if (e.list.lock().get() == &list)
            return e.state;
    states_.push_back({std::static_pointer_cast<RenderSuperSliverList>(list.self()), {}});
    return states_.back().state;
}

void LayoutPass::noteLaidOut(RenderSuperSliverList& list) {
    if (!laidOutPosition(list))
        laidOut_.push_back(std::static_pointer_cast<RenderSuperSliverList>(list.self()));
}

std::optional<std::size_t> LayoutPass::laidOutPosition(const RenderSuperSliverList& list) const {
    for (std::size_t i = 0; i < laidOut_.size(); ++i)
        if (laidOut_[i].lock().get() == &list)
            return i;
    return std::nullopt;
}

// ---- RenderSuperSliverList ----

double RenderSuperSliverList::estimateExtentForItem(std::optional<std::size_t> index) const {
    if (!constraintsBase())
        throw std::logic_error("RenderSuperSliverList: estimate asked before the first layout");
    std::optional<int> i;
    if (index)
        i = int(*index);
    return estimate_ ? estimate_(i, constraints().crossAxisExtent) : 0.0;
}

engine::RenderViewport* RenderSuperSliverList::viewport() const {
    for (engine::RenderObject* p = parent(); p; p = p->parent())
        if (auto* v = dynamic_cast<engine::RenderViewport*>(p))
            return v;
    return nullptr;
}

// Finds or creates the pass and notes this list in it. Without a scheduler no frame end could drop
// a table entry, so the pass is not stored and its flags last for a single layout.
LayoutPassPtr RenderSuperSliverList::layoutPass() {
    engine::RenderViewport* vp = viewport();
    if (!vp)
        return nullptr;
    auto& table = passTable();
    LayoutPassPtr pass;
    for (auto& e : table)
        if (e.viewport.lock().get() == vp)
            pass = e.pass;
    if (!pass) {
        pass = std::make_shared<LayoutPass>(LayoutPass::gather(*vp));
        if (auto* scheduler = engine::Scheduler::current()) {
            table.push_back({vp->self(), pass});
            std::weak_ptr<LayoutPass> weakPass = pass;
            scheduler->addPostFrameCallback([weakPass](engine::Duration) { dropPass(weakPass); });
            // A layout outside a frame still needs a frame end to drop its pass.
            if (scheduler->phase() == engine::SchedulerPhase::idle)
                scheduler->scheduleFrame();
        }
    }
    pass->noteLaidOut(*this);
    return pass;
}

// Lays out a row and records its extent. A row without an offset starts where the previous placed
// row ends; with no such row it stays unplaced and is not laid out. Clearing the next row's offset
// makes the change run down the list: if a row at 0 grows from 50 to 60, the next one is placed at
// 60 instead of keeping 50.
std::optional<double> RenderSuperSliverList::layoutChild(RenderBox& child, const BoxConstraints& cc,
                                                         RenderBox* previous) {
    auto& pd = dataOf(child);
    if (!pd.layoutOffset && !previous)
        return std::nullopt;
    if (!pd.layoutOffset)
        pd.layoutOffset = *dataOf(*previous).layoutOffset + paintExtentOf(*previous);
    child.layout(cc, true);
    extents().setExtent(std::size_t(indexOf(child)), paintExtentOf(child));
    if (RenderBox* next = childAfter(child))
        dataOf(*next).layoutOffset.reset();
    return pd.layoutOffset;
}

RenderBox* RenderSuperSliverList::firstWholeVisibleChild() const {
    double scroll = constraints().scrollOffset;
    // Rows without an offset count as infinitely far up, so they are passed over.
    for (auto& c : children())
        if (dataOf(*c).layoutOffset.value_or(-INFINITY) >= scroll)
            return c.get();
    return nullptr;
}

void RenderSuperSliverList::shiftLayoutOffsets(RenderBox& from, double delta) {
    bool on = false;
    for (auto& c : children()) {
        if (c.get() == &from)
            on = true;
        if (on && dataOf(*c).layoutOffset)
            *dataOf(*c).layoutOffset += delta;
    }
}

void RenderSuperSliverList::zeroGeometry() {
    setGeometry({});
    childManager().didFinishLayout();
}

// Compares addresses alone. A row can still be alive through another owner after it has left the
// list, and its offset then says nothing about the list.
bool RenderSuperSliverList::isChild(const RenderBox* child) const {
    for (auto& c : children())
        if (c.get() == child)
            return true;
    return false;
}

void RenderSuperSliverList::markNeedsLayoutDelayed(const LayoutPassPtr& pass) {
    auto* scheduler = engine::Scheduler::current();
    if (!scheduler || !pass)
        return;
    std::weak_ptr<RenderSuperSliverList> self =
        std::static_pointer_cast<RenderSuperSliverList>(this->self());
    // The callback holds the pass itself, because the table may have dropped it by then, but the
    // list weakly. Lists laid out before this one are left alone; this one, later ones and those
    // the pass has not laid out are marked.
    scheduler->addPostFrameCallback([pass, self](engine::Duration) {
        auto me = self.lock();
        if (!me)
            return;
        std::optional<std::size_t> p = pass->laidOutPosition(*me);
        for (auto& weak : pass->allLists()) {
            auto list = weak.lock();
            if (!list || !list->attached())
                continue;
            std::optional<std::size_t> at = pass->laidOutPosition(*list);
            if (!at || !p || *at >= *p)
                list->markNeedsLayout();
        }
    });
}

void RenderSuperSliverList::performLayout() {
    const SliverConstraints& c = constraints();
    auto& m = childManager();
    m.didStartLayout();
    purgeReleasedKeepAlives();

    LayoutPassPtr pass = layoutPass();
    // Stands in for the shared flags when there is no viewport, and lasts for this call.
    SliverLayoutState fallback;
    SliverLayoutState& state = pass ? pass->stateOf(*this) : fallback;
    BoxConstraints cc = c.asBoxConstraints();
    ExtentManager& ext = extents();

    std::size_t count = std::size_t(std::max(m.childCount().value_or(0), 0));
    ext.resize(count);

    // recorded_ is replaced once per pass, by its first layout. A relayout after a correction
    // therefore compares with the new width and does not correct for the same change again.
    bool crossAxisChanged = recorded_ && recorded_->crossAxisExtent != c.crossAxisExtent;
    if (!state.inputRecorded) {
        state.inputRecorded = true;
        recorded_ = c;
    }

    m.setDidUnderflow(false);
    double totalBefore = ext.totalExtent();
    // True when the list is scrolled and its rest fits into what is painted. The first test spots
    // scrolling before the list's own start: with 100 ahead of it in a viewport of 600, 500
    // remains at rest and 100 > 100 fails; scrolled by 50, 550 remains and 100 > 50 holds.
    bool atEnd = (c.precedingScrollExtent > c.viewportMainAxisExtent - c.remainingPaintExtent ||
                  c.scrollOffset > 0) &&
                 totalBefore <= c.scrollOffset + c.remainingPaintExtent + kEpsilon;

    // Remembered before any row is laid out again, so that a width change can be measured by how
    // far this row moves.
    RenderBox* visible = firstWholeVisibleChild();
    std::weak_ptr<engine::RenderObject> visibleRef;
    double visibleOffset = 0;
    if (visible) {
        visibleRef = visible->self();
        visibleOffset = *dataOf(*visible).layoutOffset;
    }

    double cacheStart = c.scrollOffset + c.cacheOrigin;
    double windowLength = c.remainingCacheExtent;

    // Lay the existing children out again in sequence and find the ones outside the window.
    {
        RenderBox* child = firstChild();
        int expected = child ? indexOf(*child) : 0;
        RenderBox* previous = nullptr;
        RenderBox* lastPlaced = nullptr;
        int leading = 0, trailing = 0;
        double cacheEnd = cacheStart + windowLength;
        while (child) {
            // Rows past a shrunk count are dropped with the trailing ones.
            if (trailing >= 1 || std::size_t(indexOf(*child)) >= count) {
                ++trailing;
                child = childAfter(*child);
                continue;
            }
            RenderBox* current = child;
            RenderBox* next = nullptr;
            // A gap in the indexes is filled with a new row after the previous one. If none can be
            // made, the rows from here on are dropped so that the kept ones stay consecutive.
            if (indexOf(*child) != expected) {
                RenderBox* created = previous ? insertAndLayoutChild(cc, previous) : nullptr;
                if (!created || indexOf(*created) != expected) {
                    ++trailing;
                    child = childAfter(*child);
                    continue;
                }
                current = created;
                next = child;
            } else {
                next = childAfter(*child);
            }
            std::optional<double> offset = layoutChild(*current, cc, lastPlaced);
            if (!offset) {
                // A row that could not be placed counts as leading. It may still serve as the
                // neighbour for an insertion, but lastPlaced skips it, since it has no offset to
                // continue from.
                ++leading;
                previous = current;
            } else {
                previous = lastPlaced = current;
                if (*offset > cacheEnd)
                    ++trailing;
                else if (*offset + paintExtentOf(*current) < cacheStart)
                    ++leading;
            }
            ++expected;
            // A created child's layout dropped the offset of the one it was placed before.
            child = next;
        }
        if (leading > 0 || trailing > 0) {
            // Kept in the pass, so a relayout later in the frame still knows that rows were
            // dropped.
            state.childrenRemoved = true;
            collectGarbage(leading, trailing);
        }
    }

    bool reducedWindow = false;
    if (!firstChild()) {
        state.initialChildPlaced = true;
        // No row covers cacheStart when the list ends above the window, and a cache extent of 0
        // means that nothing is wanted from it. In both cases the stored total is reported without
        // building a row. Past this branch count is at least 1, which count - 1 below relies on.
        std::size_t start = ext.indexForOffset(cacheStart).value_or(count);
        if (start >= count || c.remainingCacheExtent == 0) {
            if (count == 0)
                m.setDidUnderflow(true);
            double total = ext.totalExtent();
            SliverGeometry g;
            g.scrollExtent = total;
            g.maxPaintExtent = total;
            setGeometry(g);
            m.didFinishLayout();
            return;
        }
        // Starts from the row at the scroll offset, not at the cache start; the rows above it are
        // added by the upward loop. At the end of the list the last row is the anchor, and the
        // rest fills up from there.
        std::size_t first =
            atEnd ? count - 1 : ext.indexForOffset(c.scrollOffset).value_or(count - 1);
        if (!addInitialChild(int(first), ext.offsetForIndex(first))) {
            zeroGeometry();
            return;
        }
        if (state.childrenRemoved &&
            (cacheStart != c.scrollOffset || windowLength != c.remainingPaintExtent)) {
            // Just after a jump: lay out what shows now, the cache area in the next frame.
            cacheStart = c.scrollOffset;
            windowLength = c.remainingPaintExtent;
            reducedWindow = true;
            markNeedsLayoutDelayed(pass);
        }
    }
    double windowEnd = cacheStart + windowLength;

    RenderBox* first = firstChild();
    // A row just placed as the initial one has not gone through the loop above, and the steps
    // below need its real extent.
    first->layout(cc, true);
    ext.setExtent(std::size_t(indexOf(*first)), paintExtentOf(*first));

    double correction = 0;
    // If the remembered row went from 300 to 340 through rewrapping, a correction of 40 keeps it
    // where it was on screen.
    if (crossAxisChanged && !atEnd) {
        auto held = visibleRef.lock();
        auto* box = static_cast<RenderBox*>(held.get());
        if (held && isChild(box) && dataOf(*box).layoutOffset)
            correction = *dataOf(*box).layoutOffset - visibleOffset;
    }
    double target = cacheStart + correction;

    while (indexOf(*firstChild()) >= 1 && *dataOf(*firstChild()).layoutOffset > target) {
        RenderBox* oldFirst = firstChild();
        // Read before the insertion, because setExtent then overwrites the estimate with the
        // measured extent.
        double estimate = ext.extentAt(std::size_t(indexOf(*oldFirst) - 1));
        double oldOffset = *dataOf(*oldFirst).layoutOffset;
        RenderBox* added = insertAndLayoutLeadingChild(cc);
        if (!added)
            break;
        double actual = paintExtentOf(*added);
        ext.setExtent(std::size_t(indexOf(*added)), actual);
        // Places the new row by its estimate and then moves the rows below by the error. With the
        // old first row at 200, an estimate of 50 and a real extent of 70, the new row starts at
        // 150 and the old one moves to 220.
        dataOf(*added).layoutOffset = oldOffset - estimate;
        double error = actual - estimate;
        shiftLayoutOffsets(*oldFirst, error);
        // Left out for a list at its end that was just filled: the change of the total added
        // further down already contains this error.
        if ((!atEnd || !state.initialChildPlaced) &&
            c.remainingPaintExtent == c.viewportMainAxisExtent)
            correction += error;
        if (cacheStart > 0)
            target += error;
    }

    // Row 0 has to start at 0, but summed estimates can miss that. If it lands at -15, the rows
    // move down by 15 and the correction grows by 15, so the picture stays still.
    if (indexOf(*firstChild()) == 0) {
        double offset = *dataOf(*firstChild()).layoutOffset;
        if (offset != 0) {
            shiftLayoutOffsets(*firstChild(), -offset);
            correction -= offset;
        }
    }

    for (;;) {
        RenderBox* last = lastChild();
        double lastEnd = *dataOf(*last).layoutOffset + paintExtentOf(*last);
        if (std::size_t(indexOf(*last)) + 1 >= count || lastEnd >= windowEnd)
            break;
        RenderBox* added = insertAndLayoutChild(cc, last);
        if (!added)
            break;
        ext.setExtent(std::size_t(indexOf(*added)), paintExtentOf(*added));
        dataOf(*added).layoutOffset = lastEnd;
    }

    double total = ext.totalExtent();
    // Keeps a list that was at its end there: if measuring turns a total of 1000 into 1040, the
    // offset follows by 40.
    if (atEnd && (crossAxisChanged || state.initialChildPlaced) && total != totalBefore)
        correction += total - totalBefore;

    if (std::abs(correction) > kEpsilon) {
        // Reports the correction alone. The stored extents are up to date by now, so the layout
        // that follows starts from better numbers.
        setGeometry(SliverGeometry::correction(correction));
        placeChildren();
        m.didFinishLayout();
        return;
    }

    double firstOffset = *dataOf(*firstChild()).layoutOffset;
    double paintExtent =
        std::min(calculatePaintOffset(c, firstOffset, total), c.remainingPaintExtent);
    // Absorbs rounding, which would otherwise count as underflow in the comparison further down.
    if (std::abs(paintExtent - c.remainingPaintExtent) < kEpsilon)
        paintExtent = c.remainingPaintExtent;
    RenderBox* last = lastChild();
    double lastEnd = *dataOf(*last).layoutOffset + paintExtentOf(*last);
    // With the reduced window the rows end before the cache area does, yet the full cache extent
    // is reported, since the layout asked for after this frame fills it.
    double cacheExtent =
        reducedWindow && paintExtent == c.remainingPaintExtent
            ? c.remainingCacheExtent
            : std::clamp(lastEnd - (c.scrollOffset + c.cacheOrigin), 0.0, c.remainingCacheExtent);
    setGeometry(SliverGeometry::of(total, paintExtent, total, cacheExtent,
                                   total > c.remainingPaintExtent || c.scrollOffset > 0));
    if (paintExtent < c.remainingPaintExtent)
        m.setDidUnderflow(true);
    placeChildren();
    m.didFinishLayout();
}

}  // namespace orlith
