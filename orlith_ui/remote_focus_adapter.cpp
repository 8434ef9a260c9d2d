/*
 * Lets a subtree be operated by a remote control: when enabled, it maps select and play keys to
 * ActivateIntent, which press surfaces answer like a key press. The flag is published through an
 * inherited scope that the two static queries read, and the state stays attached to
 * FocusMovedByKey from initState to dispose.
 */
#include "orlith_ui/remote_focus_adapter.h"

#include "engine/focus/actions.h"
#include "orlith_ui/focus_traversal.h"

namespace orlith {

namespace {

// Never tells its dependants of a change: the flag is fixed for the app's life.
class RemoteScope final : public engine::InheritedView {
public:
    RemoteScope(bool enabled, engine::ViewPtr child)
        : InheritedView(std::move(child)), enabled(enabled) {}
    bool enabled;
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
};

class RemoteFocusAdapterState final : public engine::State<RemoteFocusAdapter> {
public:
    void initState() override { attachment_ = FocusMovedByKey::instance().attach(context()); }
    void dispose() override { FocusMovedByKey::instance().detach(attachment_); }

    engine::ViewPtr build(engine::BuildContext&) override {
        engine::ViewPtr child = view().child;
        if (view().enabled) {
            engine::ShortcutMap keys;
            for (int key : {int(Qt::Key_Select), int(Qt::Key_Execute), int(Qt::Key_Play),
                            int(Qt::Key_MediaTogglePlayPause), int(Qt::Key_Yes)}) {
                keys.emplace_back(engine::SingleActivator{key},
                                  std::make_shared<engine::ActivateIntent>());
            }
            child = engine::make<engine::Shortcuts>(std::move(keys), child);
        }
        // The scope is added even when disabled, so a nested adapter can switch the flag off for
        // its own subtree: lookups stop at the nearest scope.
        return engine::make<RemoteScope>(view().enabled, child);
    }

private:
    FocusMovedByKey::Attachment attachment_ = nullptr;
};

}  // namespace

std::shared_ptr<engine::StateBase> RemoteFocusAdapter::createState() const {
    return std::make_shared<RemoteFocusAdapterState>();
}

// Registers the caller as a dependant of the scope. Without an adapter above, the answer is false.
bool RemoteFocusAdapter::isEnabledOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<RemoteScope>();
    return scope && scope->enabled;
}

// Looks the scope up without registering a dependency, unlike isEnabledOf. A node with no context
// yields false.
bool RemoteFocusAdapter::isRemote(const engine::FocusNode& node) {
    engine::BuildContext* context = node.context();
    if (!context) {
        return false;
    }
    engine::InheritedElement* e = context->getElementForInheritedViewOfExactType<RemoteScope>();
    // The cast relies on the lookup being by exact type.
    return e && static_cast<const RemoteScope&>(e->view()).enabled;
}

}  // namespace orlith
