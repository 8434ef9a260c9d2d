#pragma once
// Keyboard focus helpers. FocusMovedByKey says whether the last focus move came from a key
// (focus rings show only then; any pointer press clears it). PageFocusScope is a page's focus
// scope whose traversal continues in the enclosing scope; PageTraversalPolicy moves focus by
// arrow keys across scopes when nothing lies in that direction within the current page.

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/focus/focus_manager.h"
#include "engine/focus/traversal.h"
#include "engine/gestures/binding.h"
#include "engine/views/framework.h"

namespace orlith {

// The process-wide flag; its hooks are installed on a host while an adapter there needs them.
class FocusMovedByKey final : public engine::ChangeNotifier {
public:
    static FocusMovedByKey& instance();

    bool moved() const { return moved_; }
    int attachCount() const { return attachCount_; }

    // Called by RemoteFocusAdapter when it is inserted: hooks into the host that serves
    // `context` (its raw key handlers and global pointer route), once per host. The returned
    // handle goes back to detach when the adapter is removed.
    using Attachment = const engine::FocusManager*;
    Attachment attach(engine::BuildContext& context);
    void detach(Attachment attachment);

    // Select, Enter, numeric-keypad Enter and game-pad A.
    static const std::set<int>& remoteSelectKeys();

    // The hooks themselves, for the host's dispatch.
    void handleKey(const engine::KeyEvent& event, engine::FocusManager& manager);
    void handlePointer(const engine::PointerEvent& event);

private:
    FocusMovedByKey() = default;
    void setMoved(bool value);
    // Whether arrow keys move the caret: the primary focus sits in an editable text.
    static bool arrowsMoveCaret(engine::FocusManager& manager);

    struct Hooks {
        engine::WeakRef<engine::FocusManager> manager;
        engine::WeakRef<engine::GestureBinding> gestures;
        int count = 0;
    };
    std::map<const engine::FocusManager*, Hooks> hosts_;
    int attachCount_ = 0;
    bool moved_ = false;
};

// A page's focus scope: Tab and the arrows continue into the enclosing scope at its edges.
class PageFocusScope final : public engine::StatefulView {
public:
    explicit PageFocusScope(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Reading order for Tab; the arrows move within the current scope first and, when nothing lies
// that way, search outward scope by scope (never the root scope) for the nearest focusable
// item in that direction outside the page.
class PageTraversalPolicy final : public engine::ReadingOrderTraversalPolicy {
public:
    using ReadingOrderTraversalPolicy::ReadingOrderTraversalPolicy;
    bool inDirection(engine::FocusNode& current, engine::TraversalDirection direction) override;

    // The outward search from `page` for a node in `direction` of `from`.
    static engine::FocusNode* findOutside(engine::FocusScopeNode& page, const engine::Rect& from,
                                          engine::TraversalDirection direction);
    // The nearest candidate ahead: those overlapping across the direction first (smallest gap,
    // then smallest offset); without one, left and right take the closest centre across and
    // up and down find nothing.
    static engine::FocusNode* nearestInDirection(const engine::Rect& from,
                                                 const std::vector<engine::FocusNode*>& candidates,
                                                 engine::TraversalDirection direction);

private:
    void focusAcross(engine::FocusScopeNode& page, engine::FocusNode& target,
                     engine::TraversalDirection direction);
};

}  // namespace orlith
