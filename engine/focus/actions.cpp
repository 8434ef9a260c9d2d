/*
 * Resolves key events to intents and intents to the nearest action, and builds the views that wire
 * this into a tree. A key reaches Shortcuts::handleKey through the Focus that Shortcuts::build
 * creates; the first matching activator gives the intent, and Actions::maybeFind searches for its
 * action upward from the primary focus. The result tells the focus manager whether the key goes on
 * to the next node, stops as handled, or stops unhandled. DetectorState gathers focus, hover,
 * enablement and highlight mode into one update(), which reports a highlight to its owner just
 * when it changes.
 */
#include "engine/focus/actions.h"

#include "engine/views/mouse_region.h"

namespace engine {

// ---- Actions ----

Action* Actions::maybeFind(const BuildContext& context, const Intent& intent) {
    // The intent's dynamic type is the key and must match exactly: an action filed under a base
    // intent type is not found for a derived one.
    std::type_index type(typeid(intent));
    // Each round continues from the parent of the Actions element just searched, so a map without
    // this intent type hides nothing farther out.
    for (InheritedElement* e = context.inheritedElement(typeid(Actions)); e;
         e = e->parent() ? e->parent()->inheritedElement(typeid(Actions)) : nullptr) {
        auto& actions = static_cast<const Actions&>(e->view()).actions;
        // A null entry counts as absent, and the search goes on outward.
        if (auto it = actions.find(type); it != actions.end() && it->second)
            return it->second.get();
    }
    return nullptr;
}

Actions::Outcome Actions::maybeInvoke(BuildContext& context, const Intent& intent) {
    Action* a = maybeFind(context, intent);
    if (!a)
        return Outcome::notFound;
    // A disabled action ends the attempt: an enabled one farther out is not tried, because
    // maybeFind stops at the nearest whatever its state.
    if (!a->isEnabled(intent))
        return Outcome::disabled;
    a->invoke(intent, context);
    return Outcome::invoked;
}

// ---- Shortcuts ----

bool SingleActivator::accepts(const KeyEvent& e) const {
    if (e.type == KeyEventType::up || (e.type == KeyEventType::repeat && !includeRepeats))
        return false;
    // Masking both sides drops flags such as the keypad's: keypad Enter with KeypadModifier
    // matches {Key_Enter} with no modifiers, while Ctrl+Enter does not.
    const auto relevant =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return e.key == key && (e.modifiers & relevant) == (modifiers & relevant);
}

// The first entry that accepts the key decides the outcome. If its action is missing or disabled,
// later entries for the same key are not tried and the key goes on up the focus chain.
KeyEventResult Shortcuts::handleKey(const ShortcutMap& map, FocusNode& node, const KeyEvent& e) {
    for (const auto& [activator, intent] : map) {
        if (!intent || !activator.accepts(e))
            continue;
        // Actions are looked up from the primary focus, so that the focused control's own
        // actions win over those around the shortcut map.
        FocusManager* m = node.manager();
        // With no manager, no primary focus or no context on it, the search starts at the node
        // that received the key.
        Element* start = m && m->primaryFocus() ? m->primaryFocus()->context() : nullptr;
        if (!start)
            start = node.context();
        if (!start)
            return KeyEventResult::ignored;
        IntentPtr keep = intent;  // the map may be replaced while the action runs
        Action* action = Actions::maybeFind(*start, *keep);
        if (!action || !action->isEnabled(*keep))
            return KeyEventResult::ignored;
        // Asked before invoke: `action` is not owned here, and running it may change the tree
        // whose map holds it, so it is not used afterwards.
        bool consumes = action->consumesKey(*keep);
        action->invoke(*keep, *start);
        return consumes ? KeyEventResult::handled : KeyEventResult::skipRemainingHandlers;
    }
    return KeyEventResult::ignored;
}

ViewPtr Shortcuts::build(BuildContext&) const {
    // This node exists to hear keys bubbling up from below. It takes no focus itself and is no
    // traversal stop, but the focusability of its descendants is left alone.
    FocusOptions o;
    o.canRequestFocus = false;
    o.skipTraversal = true;
    o.includeSemantics = false;
    o.debugLabel = "shortcuts";
    // The map is copied into the handler, so the handler does not depend on this view staying
    // alive.
    o.onKeyEvent = [map = shortcuts](FocusNode& node, const KeyEvent& e) {
        return handleKey(map, node, e);
    };
    return make<Focus>(std::move(o), child);
}

ShortcutMap defaultShortcuts() {
    auto activate = std::make_shared<ActivateIntent>();
    auto dir = [](TraversalDirection d) { return std::make_shared<DirectionalFocusIntent>(d); };
    // Modifiers are compared exactly, so Backtab needs one entry with Shift and one without, and
    // Ctrl+Tab matches nothing here.
    return {
        {{Qt::Key_Tab}, std::make_shared<NextFocusIntent>()},
        // Qt reports Shift+Tab as Backtab.
        {{Qt::Key_Backtab, Qt::ShiftModifier}, std::make_shared<PreviousFocusIntent>()},
        {{Qt::Key_Backtab}, std::make_shared<PreviousFocusIntent>()},
        {{Qt::Key_Tab, Qt::ShiftModifier}, std::make_shared<PreviousFocusIntent>()},
        {{Qt::Key_Up}, dir(TraversalDirection::up)},
        {{Qt::Key_Down}, dir(TraversalDirection::down)},
        {{Qt::Key_Left}, dir(TraversalDirection::left)},
        {{Qt::Key_Right}, dir(TraversalDirection::right)},
        {{Qt::Key_Return}, activate},
        {{Qt::Key_Enter}, activate},
        {{Qt::Key_Space}, activate},
        {{Qt::Key_Select}, activate},
        {{Qt::Key_Escape}, std::make_shared<DismissIntent>()},
    };
}

namespace {

// Moves focus from the primary focus (or, with none, from the root scope).
template <class I>
class FocusMoveAction final : public Action {
public:
    explicit FocusMoveAction(std::function<bool(FocusNode&, const I&)> move)
        : move_(std::move(move)) {}
    void invoke(const Intent& intent, BuildContext& context) override {
        FocusManager* m = FocusManager::of(context);
        if (!m)
            return;
        FocusNode* from = m->primaryFocus() ? m->primaryFocus() : &m->rootScope();
        // The cast relies on the action being filed under exactly I's type, as actionFor<I> does.
        // The result of the move is dropped, so the key is consumed even when focus had nowhere to
        // go.
        move_(*from, static_cast<const I&>(intent));
    }

private:
    std::function<bool(FocusNode&, const I&)> move_;
};

}  // namespace

// Only focus movement has a default action. The activate and dismiss intents of defaultShortcuts
// find one only where some view provides it; elsewhere their keys go on unhandled.
ActionMap defaultActions() {
    return {
        actionFor<NextFocusIntent>(std::make_shared<FocusMoveAction<NextFocusIntent>>(
            [](FocusNode& n, const NextFocusIntent&) { return n.nextFocus(); })),
        actionFor<PreviousFocusIntent>(std::make_shared<FocusMoveAction<PreviousFocusIntent>>(
            [](FocusNode& n, const PreviousFocusIntent&) { return n.previousFocus(); })),
        actionFor<DirectionalFocusIntent>(std::make_shared<FocusMoveAction<DirectionalFocusIntent>>(
            [](FocusNode& n, const DirectionalFocusIntent& i) {
                return n.focusInDirection(i.direction);
            })),
    };
}

ViewPtr defaultShortcutsAndActions(ViewPtr child) {
    // Built once so that every call passes the same action pointers. Actions::updateShouldNotify
    // compares the maps, and fresh actions on each rebuild would make them differ each time.
    static const ShortcutMap shortcuts = defaultShortcuts();
    static const ActionMap actions = defaultActions();
    return make<Actions>(actions, make<Shortcuts>(shortcuts, std::move(child)));
}

// ---- FocusableActionDetector ----

namespace {

// Keeps the raw facts (focused_, hovering_) apart from what was last reported (showFocus_,
// showHover_). Callbacks hold this state weakly, since they may be called after it is gone.
class DetectorState final : public State<FocusableActionDetector> {
public:
    void initState() override {
        if (FocusManager* m = FocusManager::of(context())) {
            manager_ = m->weak();
            auto w = weak(this);
            modeListener_ = m->addHighlightModeListener([w] {
                if (w)
                    w->update();
            });
        }
    }

    void dispose() override {
        // The manager is held weakly because it may be destroyed before this state.
        if (manager_)
            manager_->removeHighlightModeListener(modeListener_);
    }

    void didUpdateView(const FocusableActionDetector&) override {
        // Disabling while hovered or focused hides the highlights at once.
        auto w = weak(this);
        // update() runs the owner's callbacks, so it waits until after the frame instead of
        // running them in the middle of a view update.
        context().addPostFrameCallback([w] {
            if (w)
                w->update();
        });
    }

    ViewPtr build(BuildContext&) override {
        const auto& o = view().options;
        auto w = weak(this);
        FocusOptions fo;
        fo.focusNode = o.focusNode;
        fo.autofocus = o.autofocus;
        fo.canRequestFocus = o.enabled;
        fo.descendantsAreFocusable = o.descendantsAreFocusable;
        fo.descendantsAreTraversable = o.descendantsAreTraversable;
        fo.includeSemantics = o.includeFocusSemantics;
        fo.onFocusChange = [w](bool f) {
            if (!w)
                return;
            // The fact is stored whether or not the control is enabled; update() applies that
            // condition. The owner hears of the focus change before any highlight change.
            w->focused_ = f;
            if (w->view().options.onFocusChange)
                w->view().options.onFocusChange(f);
            w->update();
        };
        ViewPtr content = make<Focus>(std::move(fo), view().child);
        MouseRegionCallbacks mc;
        mc.onEnter = [w](const PointerEvent&) {
            if (w) {
                w->hovering_ = true;
                w->update();
            }
        };
        mc.onExit = [w](const PointerEvent&) {
            if (w) {
                w->hovering_ = false;
                w->update();
            }
        };
        // A disabled control defers the cursor but keeps tracking the mouse, so enabling it under
        // the pointer can show the hover highlight.
        content = make<MouseRegion>(std::move(mc), std::move(content),
                                    o.enabled ? o.mouseCursor : MouseCursor::defer, false);
        // Actions goes outside Shortcuts, and both outside Focus, so a key rising from the control
        // meets its own shortcuts first and the upward lookup then finds its own actions.
        if (!o.shortcuts.empty())
            content = make<Shortcuts>(o.shortcuts, std::move(content));
        if (!o.actions.empty())
            content = make<Actions>(o.actions, std::move(content));
        return content;
    }

private:
    void update() {
        if (!mounted())
            return;
        const auto& o = view().options;
        // Without a manager the mode counts as traditional, so focus still shows.
        bool traditional =
            !manager_ || manager_->highlightMode() == FocusHighlightMode::traditional;
        bool focus = focused_ && o.enabled && traditional;
        bool hover = hovering_ && o.enabled;
        // The new value is stored before the callback, so a nested update() does not report it
        // twice. For example, a touch while focused turns `focus` from true to false, and the
        // owner hears false once.
        if (focus != showFocus_) {
            showFocus_ = focus;
            if (o.onShowFocusHighlight)
                o.onShowFocusHighlight(focus);
        }
        if (hover != showHover_) {
            showHover_ = hover;
            if (o.onShowHoverHighlight)
                o.onShowHoverHighlight(hover);
        }
    }

    WeakRef<FocusManager> manager_;
    ListenerId modeListener_ = 0;
    bool focused_ = false, hovering_ = false;
    bool showFocus_ = false, showHover_ = false;
};

}  // namespace

std::shared_ptr<StateBase> FocusableActionDetector::createState() const {
    return std::make_shared<DetectorState>();
}

}  // namespace engine
