#pragma once
// What a sheet tells the pages inside it: how it presents them, and the scroll controllers
// that share their scrolling with the sheet's own drag. The sheets place these scopes; pages
// read them through the layout getters and `sheetScrollController`.

#include <functional>
#include <memory>
#include <optional>

#include "base/task.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"
#include "orlith_ui/shape.h"

namespace orlith {

enum class SheetType { page, bottomSheet, formSheet, sideSheet };

class SheetProvider final : public engine::InheritedView {
public:
    SheetProvider(SheetType type, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), type(type) {}
    SheetType type;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SheetProvider&>(old).type != type;
    }
    // The nearest sheet (registering the dependency), or null.
    static const SheetProvider* of(engine::BuildContext& context);
};

// The sheet's controller factory: a controller bound to the sheet, starting at the offset.
using SheetScrollControllerFactory =
    std::function<engine::ScrollControllerPtr(double initialScrollOffset)>;

class SheetScrollScope final : public engine::InheritedView {
public:
    SheetScrollScope(SheetScrollControllerFactory factory, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), factory(std::move(factory)) {}
    SheetScrollControllerFactory factory;
    // Read without a dependency: a controller, once made, stays with its page.
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
    // The nearest sheet's factory, without registering; null outside a snap sheet.
    static const SheetScrollControllerFactory* of(engine::BuildContext& context);
};

// Mixed into a sheet's scroll positions: on while the user drags a scroll bar's thumb, so the
// sheet leaves the position to the bar instead of taking the motion for its own drag.
class ScrubbableScrollPosition {
public:
    virtual ~ScrubbableScrollPosition() = default;
    bool isScrubbing() const { return scrubbing_; }
    void setScrubbing(bool value) { scrubbing_ = value; }

    // The position a scroll bar's thumb drag marks: the controller's only position, when it
    // is scrubbable; null otherwise (none, several, or a plain page position).
    static ScrubbableScrollPosition* soleOf(const engine::ScrollController& controller);

private:
    bool scrubbing_ = false;
};

// Implemented by a snap sheet's scroll controller: whether the sheet rests fully open, which
// the kit's scroll bar follows (it hides while the sheet is not fully open). A value that is
// not set counts as open.
class SheetOpenSource {
public:
    using OpenNotifier = engine::ValueNotifier<std::optional<bool>>;
    virtual ~SheetOpenSource() = default;
    virtual std::shared_ptr<OpenNotifier> sheetOpen() const = 0;
};

// How far a snap sheet is pulled below its lower stop, and whether it is sized by its content.
using OverhangNotifier = engine::ValueNotifier<double>;
class SheetOverhangScope final : public engine::InheritedView {
public:
    SheetOverhangScope(std::shared_ptr<OverhangNotifier> overhang, bool fitsContent,
                       engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)),
          overhang(std::move(overhang)),
          fitsContent(fitsContent) {}
    std::shared_ptr<OverhangNotifier> overhang;
    bool fitsContent;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        const auto& o = static_cast<const SheetOverhangScope&>(old);
        return o.overhang != overhang || o.fitsContent != fitsContent;
    }
    // The nearest scope's notifier (registering), or null.
    static std::shared_ptr<OverhangNotifier> of(engine::BuildContext& context);
    // True inside a snap sheet that fills its stops rather than fitting its content.
    static bool fillsDetentOf(engine::BuildContext& context);
};

// Keeps its child lifted by the sheet's overhang, so a bar at the sheet's bottom stays put
// while the sheet is pulled down.
class SheetOverhangLift final : public engine::StatelessView {
public:
    explicit SheetOverhangLift(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The sheet's current corner radii.
using CornersNotifier = engine::ValueNotifier<BorderRadius>;
class SheetCornersScope final : public engine::InheritedView {
public:
    SheetCornersScope(std::shared_ptr<CornersNotifier> corners, engine::ViewPtr child,
                      engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), corners(std::move(corners)) {}
    std::shared_ptr<CornersNotifier> corners;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SheetCornersScope&>(old).corners != corners;
    }
    static std::shared_ptr<CornersNotifier> of(engine::BuildContext& context);
};

// A hook content may set to run before its sheet is dismissed; the kit publishes it only.
// Null when none is set.
using DismissHook = std::shared_ptr<const std::function<base::Task<void>()>>;
using DismissHookNotifier = engine::ValueNotifier<DismissHook>;
class SheetDismissScope final : public engine::InheritedView {
public:
    SheetDismissScope(std::shared_ptr<DismissHookNotifier> hook, engine::ViewPtr child,
                      engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), hook(std::move(hook)) {}
    std::shared_ptr<DismissHookNotifier> hook;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SheetDismissScope&>(old).hook != hook;
    }
    static std::shared_ptr<DismissHookNotifier> of(engine::BuildContext& context);
};

}  // namespace orlith
