// Hands a window's semantics tree to Qt's accessibility layer (AT-SPI on Linux, UI Automation
// on Windows): one accessible object per semantics node, kept across frames and updated in
// place, so an assistive tool hears only about the nodes that changed. While no assistive
// tool is active the semantics tree is not built and a frame costs one flag test.
#pragma once

#include <QAccessible>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/rendering/semantics.h"

class QWindow;
class QAccessibleInterface;

namespace engine {

class PipelineOwner;
class WindowRootInterface;

class AccessibilityBridge {
public:
    AccessibilityBridge(QWindow& window, PipelineOwner& pipeline);
    ~AccessibilityBridge();
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

    // After each frame: takes in a rebuilt semantics tree.
    void frameDone() {
        if (active_)
            sync();
    }
    bool active() const { return active_; }
    // Sees each event the bridge sends, before Qt does (Qt drops events while no platform
    // bridge is active, as on the offscreen platform).
    std::function<void(QAccessibleEvent&)> onEvent;

    // One accessible object per semantics node; `parent` is null for the window's children.
    struct Item {
        Item* parent = nullptr;
        Rect rect;
        SemanticsConfiguration config;
        std::vector<std::unique_ptr<Item>> children;
        QAccessibleInterface* iface = nullptr;
        QAccessible::Id id = 0;
    };
    QWindow& window() const { return window_; }
    const std::vector<std::unique_ptr<Item>>& topItems() const { return top_; }
    QAccessibleInterface* interfaceFor(const Item* item) const;

    // Reports whether an assistive tool is active (the platform or a test does).
    void setActive(bool active);
    // Made when Qt first asks for the window's accessible object.
    QAccessibleInterface* makeRootInterface();
    // The node the assistive tool's focus is on. It follows the keyboard focus and moves
    // when the tool asks to focus a node; the node it leaves hears didLoseAccessibilityFocus
    // and the one it reaches didGainAccessibilityFocus.
    const Item* accessibilityFocus() const { return accessibilityFocus_; }
    void moveAccessibilityFocus(Item* item);

private:
    friend class WindowRootInterface;
    void sync();
    std::unique_ptr<Item> create(const SemanticsNode& node, Item* parent);
    void release(Item& item, bool announce);
    // Both return whether content (labels, values, children) changed in the subtree, so the
    // nearest live region above can announce it.
    bool reconcile(Item& item, const SemanticsNode& node);
    bool reconcileChildren(Item* parent, std::vector<std::unique_ptr<Item>>& items,
                           const std::vector<std::unique_ptr<SemanticsNode>>& nodes);
    void send(QAccessibleEvent& e);

    QWindow& window_;
    PipelineOwner& pipeline_;
    bool active_ = false;
    bool enabledSemantics_ = false;
    bool built_ = false;
    uint64_t generation_ = 0;
    std::vector<std::unique_ptr<Item>> top_;
    Item* accessibilityFocus_ = nullptr;
    // The node that took the keyboard focus in this frame's changes.
    Item* focusedNow_ = nullptr;
    WindowRootInterface* root_ = nullptr;
};

}  // namespace engine
