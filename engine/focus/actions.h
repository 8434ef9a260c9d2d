// Shortcuts, intents and actions: a key combination maps to an intent (what the user
// means), and the nearest action for that intent above the primary focus carries it out.
// Actions can be disabled; a disabled action lets the key go on up the focus chain.
#pragma once

#include <map>
#include <typeindex>

#include "engine/focus/focus_view.h"
#include "engine/gestures/mouse_tracker.h"

namespace engine {

class Intent {
public:
    virtual ~Intent() = default;
};
using IntentPtr = std::shared_ptr<const Intent>;

// Activates the focused control (Enter, Space, Select, keypad Enter).
struct ActivateIntent : Intent {};
// Presses the focused button (what a control with both may treat differently).
struct ButtonActivateIntent : Intent {};
// Closes what is open on top (Escape): a popup, a sheet, a dialog.
struct DismissIntent : Intent {};
struct NextFocusIntent : Intent {};
struct PreviousFocusIntent : Intent {};
struct DirectionalFocusIntent : Intent {
    explicit DirectionalFocusIntent(TraversalDirection d) : direction(d) {}
    TraversalDirection direction;
};

class Action : public ChangeNotifier {
public:
    virtual bool isEnabled(const Intent& intent) const {
        (void)intent;
        return true;
    }
    // False lets the key on to the window even though the action ran.
    virtual bool consumesKey(const Intent& intent) const {
        (void)intent;
        return true;
    }
    // `context` is where the invocation started (the primary focus, when from a key).
    virtual void invoke(const Intent& intent, BuildContext& context) = 0;
    // For actions whose isEnabled changed.
    void notifyActionListeners() { notifyListeners(); }
};
using ActionPtr = std::shared_ptr<Action>;

template <class I>
class CallbackAction final : public Action {
public:
    explicit CallbackAction(std::function<void(const I&)> onInvoke,
                            std::function<bool()> enabled = {})
        : onInvoke_(std::move(onInvoke)), enabled_(std::move(enabled)) {}
    bool isEnabled(const Intent&) const override { return !enabled_ || enabled_(); }
    void invoke(const Intent& intent, BuildContext&) override {
        if (onInvoke_)
            onInvoke_(static_cast<const I&>(intent));
    }

private:
    std::function<void(const I&)> onInvoke_;
    std::function<bool()> enabled_;
};

using ActionMap = std::map<std::type_index, ActionPtr>;
template <class I>
std::pair<const std::type_index, ActionPtr> actionFor(ActionPtr action) {
    return {std::type_index(typeid(I)), std::move(action)};
}
template <class I>
std::pair<const std::type_index, ActionPtr> onIntent(std::function<void(const I&)> fn,
                                                     std::function<bool()> enabled = {}) {
    return actionFor<I>(std::make_shared<CallbackAction<I>>(std::move(fn), std::move(enabled)));
}

// Makes `actions` available to its subtree; nearer ones hide farther ones for an intent.
class Actions final : public InheritedView {
public:
    Actions(ActionMap actions, ViewPtr child, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), actions(std::move(actions)) {}
    ActionMap actions;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const Actions&>(old).actions != actions;
    }

    // The nearest action for the intent's type above `context` (enabled or not).
    static Action* maybeFind(const BuildContext& context, const Intent& intent);
    enum class Outcome { notFound, disabled, invoked };
    // Invokes the nearest action when it is enabled.
    static Outcome maybeInvoke(BuildContext& context, const Intent& intent);
};

// A key combination: the key and exactly these modifiers (the keypad flag aside), on a
// press and, unless excluded, on repeats.
struct SingleActivator {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool includeRepeats = true;
    bool accepts(const KeyEvent& e) const;
};
using ShortcutMap = std::vector<std::pair<SingleActivator, IntentPtr>>;

// Maps keys that reach it (from the primary focus up) to intents, and invokes the action
// found above the primary focus. A key whose action is missing or disabled goes on.
class Shortcuts final : public StatelessView {
public:
    Shortcuts(ShortcutMap shortcuts, ViewPtr child, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), shortcuts(std::move(shortcuts)), child(std::move(child)) {}
    ShortcutMap shortcuts;
    ViewPtr child;
    ViewPtr build(BuildContext& context) const override;
    // What the shortcut map does with `event` (for the views that embed one).
    static KeyEventResult handleKey(const ShortcutMap& map, FocusNode& node, const KeyEvent& event);
};

// Tab, Shift+Tab, the arrows, Enter/Space/Select/keypad Enter, Escape.
ShortcutMap defaultShortcuts();
// Next, previous and directional focus.
ActionMap defaultActions();
// The default shortcuts and actions over an app's tree.
ViewPtr defaultShortcutsAndActions(ViewPtr child);

struct FocusableActionDetectorOptions {
    bool enabled = true;
    FocusNode* focusNode = nullptr;
    bool autofocus = false;
    bool descendantsAreFocusable = true, descendantsAreTraversable = true;
    ShortcutMap shortcuts;
    ActionMap actions;
    // The focus highlight shows while focused, enabled and in traditional mode.
    std::function<void(bool)> onShowFocusHighlight;
    // The hover highlight shows while a mouse is over it and it is enabled.
    std::function<void(bool)> onShowHoverHighlight;
    std::function<void(bool)> onFocusChange;
    MouseCursor mouseCursor = MouseCursor::defer;
    bool includeFocusSemantics = true;
};

// Focus, hover, shortcuts and actions for one control in one view.
class FocusableActionDetector final : public StatefulView {
public:
    FocusableActionDetector(FocusableActionDetectorOptions options, ViewPtr child,
                            KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    FocusableActionDetectorOptions options;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
