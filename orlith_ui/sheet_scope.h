#pragma once
// What a sheet tells the pages inside it: how it presents them, and the scroll controllers
// that share their scrolling with the sheet's own drag. The sheets place these scopes; pages
// read them through the layout getters and `sheetScrollController`.

#include <functional>
#include <memory>
#include <optional>

#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"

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

}  // namespace orlith
