/*
 * Hides views without losing their state, and keeps an ordered list of entries stacked over each
 * other. OverlayState holds the list from bottom to top and walks it from the top on each build,
 * to decide which entries are onstage, kept offstage or left out. An entry's setters and remove()
 * reach the overlay through a weak link, while markNeedsBuild() rebuilds just the entry's own
 * view. A portal ties one entry to a controller, inserting and removing it as the controller's
 * flag changes.
 */
#include "engine/navigation/overlay.h"

#include <algorithm>

namespace engine {

// ---- Offstage and Visibility ----

void RenderOffstage::setOffstage(bool o) {
    if (o == offstage_)
        return;
    offstage_ = o;
    markNeedsLayout();
    markNeedsSemanticsUpdate();
}

void RenderOffstage::performLayout() {
    if (!offstage_) {
        RenderProxyBox::performLayout();
        return;
    }
    if (child_)
        child_->layout(constraints(), false);
    setSize(constraints().smallest());
}

Size RenderOffstage::computeDryLayout(const BoxConstraints& c) {
    return offstage_ ? c.smallest() : RenderProxyBox::computeDryLayout(c);
}

void RenderOffstage::paint(PaintingContext& context, Offset offset) {
    if (!offstage_)
        RenderProxyBox::paint(context, offset);
}

bool RenderOffstage::hitTest(HitTestResult& result, Offset position) {
    return !offstage_ && RenderProxyBox::hitTest(result, position);
}

void RenderOffstage::describeSemanticsConfiguration(SemanticsConfiguration& c) const {
    if (offstage_)
        c.isHidden = true;
}

RenderObjectPtr Offstage::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderOffstage>(offstage);
}

void Offstage::updateRenderObject(BuildContext&, RenderObject& ro) const {
    static_cast<RenderOffstage&>(ro).setOffstage(offstage);
}

// The visible and the maintained hidden case nest the same view types around the child, so
// switching between them updates the tree in place and the child keeps its state.
ViewPtr Visibility::build(BuildContext&) const {
    if (visible)
        return make<TickerMode>(true, make<Offstage>(false, child));
    if (maintainState)
        return make<TickerMode>(false, make<Offstage>(true, child));
    return replacement ? replacement : make<SizedBox>(0.0, 0.0);
}

// ---- Overlay entries ----

namespace {

class OverlayEntryView final : public StatefulView {
public:
    // The entry's unique key ties the view's state to the entry, so the state survives when
    // neighbours come and go or the entry goes offstage.
    OverlayEntryView(OverlayEntryPtr entry, bool offstage)
        : StatefulView(entry->key()), entry(std::move(entry)), offstage(offstage) {}
    OverlayEntryPtr entry;
    bool offstage;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace

class OverlayEntryViewState final : public State<OverlayEntryView> {
public:
    void initState() override { view().entry->view_ = weak<StateBase>(this); }
    void didUpdateView(const OverlayEntryView&) override {
        view().entry->view_ = weak<StateBase>(this);
    }
    void rebuild() { setState(); }
    ViewPtr build(BuildContext&) override {
        OverlayEntryPtr entry = view().entry;
        bool offstage = view().offstage;
        return make<TickerMode>(
            !offstage, make<Offstage>(offstage, make<Builder>([entry](BuildContext& c) {
                                          return entry->builder ? entry->builder(c) : nullptr;
                                      })));
    }
};

std::shared_ptr<StateBase> OverlayEntryView::createState() const {
    return std::make_shared<OverlayEntryViewState>();
}

void OverlayEntry::setOpaque(bool v) {
    if (v == opaque_)
        return;
    opaque_ = v;
    // Opacity decides which entries below are built at all, so the whole overlay rebuilds. Outside
    // an overlay only the flag is stored.
    if (auto* o = overlay_.get())
        o->changed();
}

void OverlayEntry::setMaintainState(bool v) {
    if (v == maintainState_)
        return;
    maintainState_ = v;
    if (auto* o = overlay_.get())
        o->changed();
}

void OverlayEntry::remove() {
    if (auto* o = overlay_.get())
        o->remove(*this);
}

void OverlayEntry::markNeedsBuild() {
    // Only OverlayEntryViewState sets view_, which makes the cast valid. An entry without a view,
    // such as one covered without maintainState, has nothing to rebuild.
    if (auto* s = static_cast<OverlayEntryViewState*>(view_.get()))
        s->rebuild();
}

// ---- Overlay ----

std::shared_ptr<StateBase> Overlay::createState() const {
    return std::make_shared<OverlayState>();
}

OverlayState* Overlay::of(const BuildContext& context, bool rootOverlay) {
    OverlayState* found = nullptr;
    // Returning true continues the walk outward. With rootOverlay each further match overwrites
    // found, so the outermost wins; without it the first match ends the walk.
    context.visitAncestorElements([&](Element& e) {
        if (auto* se = dynamic_cast<StatefulElement*>(&e))
            if (auto* s = dynamic_cast<OverlayState*>(&se->state())) {
                found = s;
                return rootOverlay;
            }
        return true;
    });
    return found;
}

void OverlayState::initState() {
    insertAll(view().initialEntries);
}

void OverlayState::dispose() {
    // Entries can outlive the overlay in other hands; clearing the link makes their mounted()
    // false and their remove() a no-op.
    for (auto& e : entries_)
        e->overlay_ = {};
    entries_.clear();
}

// The list runs from bottom to top. With [A, B, C], below B gives 1, so the new entry pushes B up;
// above B gives 2, just after it. An anchor that is not in the list gives the top, and below wins
// if both are passed.
size_t OverlayState::insertionIndex(OverlayEntry* below, OverlayEntry* above) const {
    auto find = [&](OverlayEntry* e) {
        return size_t(std::find_if(entries_.begin(), entries_.end(),
                                   [&](const OverlayEntryPtr& p) { return p.get() == e; }) -
                      entries_.begin());
    };
    if (below) {
        size_t i = find(below);
        return std::min(i, entries_.size());
    }
    if (above) {
        size_t i = find(above);
        return i < entries_.size() ? i + 1 : entries_.size();
    }
    return entries_.size();
}

void OverlayState::insert(OverlayEntryPtr entry, OverlayEntry* below, OverlayEntry* above) {
    insertAll({std::move(entry)}, below, above);
}

void OverlayState::insertAll(const std::vector<OverlayEntryPtr>& entries, OverlayEntry* below,
                             OverlayEntry* above) {
    if (entries.empty())
        return;
    size_t at = insertionIndex(below, above);
    for (auto& e : entries) {
        if (auto* old = e->overlay_.get())
            old->remove(*e);
        e->overlay_ = weak(this);
    }
    // Entries that were already in this overlay have just been removed, so the list may be shorter
    // than when the index was taken. Moving A to the top of [A, B, C] computes 3, then clamps to
    // 2.
    at = std::min(at, entries_.size());
    entries_.insert(entries_.begin() + long(at), entries.begin(), entries.end());
    changed();
}

void OverlayState::remove(OverlayEntry& entry) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const OverlayEntryPtr& p) { return p.get() == &entry; });
    if (it == entries_.end())
        return;
    // Erasing may drop the last reference, and entry refers to that same object; this copy keeps
    // it alive until the link is cleared.
    OverlayEntryPtr keep = *it;
    entries_.erase(it);
    keep->overlay_ = {};
    changed();
}

bool OverlayState::isOnstage(const OverlayEntry& entry) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // The match is tested before opacity, so an opaque entry is onstage itself and hides only
        // those below it. An entry not in the list gives false.
        if (it->get() == &entry)
            return true;
        if ((*it)->opaque())
            return false;
    }
    return false;
}

void OverlayState::changed() {
    if (mounted())
        setState();
}

ViewPtr OverlayState::build(BuildContext&) {
    std::vector<ViewPtr> children;
    bool onstage = true;
    // With [A, B, C] and B opaque, C and B are built onstage, and A is built offstage if it
    // maintains state, else left out. The result is reversed afterwards because the stack paints
    // its first child lowest.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const OverlayEntryPtr& e = *it;
        if (onstage) {
            children.push_back(make<OverlayEntryView>(e, false));
            if (e->opaque())
                onstage = false;
        } else if (e->maintainState()) {
            children.push_back(make<OverlayEntryView>(e, true));
        }
    }
    std::reverse(children.begin(), children.end());
    return make<Stack>(std::move(children), Alignment::topLeft(), StackFit::expand, view().clip);
}

// ---- Overlay portal ----

void OverlayPortalController::show() {
    if (showing_)
        return;
    showing_ = true;
    notifyListeners();
}

void OverlayPortalController::hide() {
    if (!showing_)
        return;
    showing_ = false;
    notifyListeners();
}

namespace {

class OverlayPortalState final : public State<OverlayPortal> {
public:
    void initState() override {
        listen();
        // The overlay cannot change while this portal is being built into the tree.
        if (view().controller && view().controller->isShowing())
            context().addPostFrameCallback([self = weak(this)] {
                if (auto* s = self.get())
                    s->sync();
            });
    }
    void didUpdateView(const OverlayPortal& old) override {
        if (old.controller != view().controller) {
            listen();
            context().addPostFrameCallback([self = weak(this)] {
                if (auto* s = self.get())
                    s->sync();
            });
        }
        // The entry's builder reads the current view's overlayChildBuilder when it runs, so it
        // needs a rebuild to pick up a new one.
        if (entry_)
            entry_->markNeedsBuild();
    }
    void dispose() override {
        handle_.reset();
        if (entry_)
            entry_->remove();
        entry_.reset();
    }
    ViewPtr build(BuildContext&) override { return view().child; }

private:
    void listen() {
        handle_ = view().controller ? ListenerHandle(view().controller,
                                                     [self = weak(this)] {
                                                         if (auto* s = self.get())
                                                             s->sync();
                                                     })
                                    : ListenerHandle();
    }
    // Compares the wanted state with entry_, which is non-null while the overlay child is
    // inserted, so repeated calls change nothing. If no overlay encloses the portal, it stays
    // hidden until a later call finds one.
    void sync() {
        bool show = view().controller && view().controller->isShowing();
        if (show && !entry_) {
            OverlayState* overlay = Overlay::of(context(), view().rootOverlay);
            if (!overlay)
                return;
            // The overlay owns the entry too, so its builder holds the state weakly and yields no
            // view once the state is gone.
            auto self = weak(this);
            entry_ = std::make_shared<OverlayEntry>([self](BuildContext& c) -> ViewPtr {
                auto* s = self.get();
                return s && s->view().overlayChildBuilder ? s->view().overlayChildBuilder(c)
                                                          : nullptr;
            });
            overlay->insert(entry_);
        } else if (!show && entry_) {
            entry_->remove();
            entry_.reset();
        }
    }
    ListenerHandle handle_;
    OverlayEntryPtr entry_;
};

}  // namespace

std::shared_ptr<StateBase> OverlayPortal::createState() const {
    return std::make_shared<OverlayPortalState>();
}

}  // namespace engine
