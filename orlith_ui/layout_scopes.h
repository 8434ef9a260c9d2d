#pragma once
// Layout facts that depend on where a view sits, carried by inherited scopes, and the getters
// that screens read them through.

#include <QVariant>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/painting/paragraph.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/measure.h"
#include "orlith_ui/sheet_scope.h"

namespace orlith {

enum class ViewScopeAspect { size, isMobile, windowControls };
std::string toString(ViewScopeAspect aspect);  // "ViewScopeAspect.isMobile"

// The app's view size, mobile-layout flag and window-controls clearance; dependants register
// for one aspect and rebuild only when it changes.
class ViewScope final : public engine::InheritedView {
public:
    ViewScope(engine::Size size, bool isMobile, engine::Size windowControls, engine::ViewPtr child,
              engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)),
          size(size),
          isMobile(isMobile),
          windowControls(windowControls) {}
    engine::Size size;
    bool isMobile;
    engine::Size windowControls;

    bool updateShouldNotify(const engine::InheritedView& old) const override;
    bool updateShouldNotifyDependent(const engine::InheritedView& old,
                                     const std::set<int>& aspects) const override;

    // Throw std::logic_error without a ViewScope above.
    static bool isMobileOf(engine::BuildContext& context, bool listen = true);
    static engine::Size windowControlsOf(engine::BuildContext& context);
    static engine::Size sizeOf(engine::BuildContext& context);
};

// Room taken by bottom bars.
class BottomInsetScope final : public engine::InheritedView {
public:
    BottomInsetScope(double value, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), value(value) {}
    double value;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const BottomInsetScope&>(old).value != value;
    }
    static double of(engine::BuildContext& context);  // 0 without a scope
};

// Top content inset; a scope carrying none counts as absent.
class TopInsetScope final : public engine::InheritedView {
public:
    TopInsetScope(std::optional<double> value, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), value(value) {}
    std::optional<double> value;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const TopInsetScope&>(old).value != value;
    }
    static std::optional<double> of(engine::BuildContext& context);
};

// Height reserved by a floating top bar.
class FloatingBarScope final : public engine::InheritedView {
public:
    FloatingBarScope(double value, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), value(value) {}
    double value;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const FloatingBarScope&>(old).value != value;
    }
    static std::optional<double> of(engine::BuildContext& context);
};

// The app's Measure; a scope is required.
class MeasureScope final : public engine::InheritedView {
public:
    MeasureScope(MeasurePtr measure, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), measure(std::move(measure)) {}
    MeasurePtr measure;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const MeasureScope&>(old).measure != measure;
    }
    static Measure& of(engine::BuildContext& context);
};

// Whether the page is the active one; true without a scope or a value.
class PageActivityScope final : public engine::InheritedView {
public:
    PageActivityScope(std::optional<bool> isActive, engine::ViewPtr child,
                      engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), isActive(isActive) {}
    std::optional<bool> isActive;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const PageActivityScope&>(old).isActive != isActive;
    }
    static bool isActiveOf(engine::BuildContext& context);
};

// A sort-mode flag for page bodies; never notifies.
class SortModeScope final : public engine::InheritedView {
public:
    SortModeScope(bool sortMode, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), sortMode(sortMode) {}
    bool sortMode;
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
};

// Builds its child once and reuses it while the dependency list stays element-wise equal
// and nothing the builder read from an inherited scope changed.
class MemoBuilder final : public engine::StatefulView {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&)>;
    MemoBuilder(std::vector<QVariant> dependencies, Builder builder, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          dependencies(std::move(dependencies)),
          builder(std::move(builder)) {}
    std::vector<QVariant> dependencies;
    Builder builder;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Keeps its child's state alive when a lazily built list would otherwise discard it: the
// row it is in stays built while this is mounted.
class KeepScope final : public engine::StatefulView {
public:
    explicit KeepScope(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The scroll controller for a page's content, at offset 0: inside a snap sheet the sheet's
// own (shared with its drag handling, positions scrubbable), elsewhere a plain one. The caller
// owns it.
engine::ScrollControllerPtr sheetScrollController(engine::BuildContext& context);

// Getters the kit adds to the build context.
namespace BuildContextExtension {

const ColorScheme& colorScheme(engine::BuildContext& context);
// Not registered: views that read it are not rebuilt when the layout flips.
bool isMobileView(engine::BuildContext& context);
double bottomInset(engine::BuildContext& context);
double appBarInset(engine::BuildContext& context);
double contentTopPadding(engine::BuildContext& context);
// Inside a sheet presenting the page as a bottom or form sheet (registers on the sheet).
bool isInCompactSheet(engine::BuildContext& context);
double sectionsTopPadding(engine::BuildContext& context);
engine::TextStyle listTitleStyle(engine::BuildContext& context);
engine::TextStyle listSubtitleStyle(engine::BuildContext& context);
engine::TextStyle listCaptionStyle(engine::BuildContext& context);

// (text scale - 1) × 0.5 + 1 of the context's text scale; `mAp` capped at 1.
double adaptiveScale(engine::BuildContext& context);
double mAp(engine::BuildContext& context);
engine::EdgeInsets listHeaderPaddingOf(engine::BuildContext& context);

// Pops the nearest navigator that can pop (a sheet's own before the app's), without a result;
// the context depends on the enclosing sheet, so it follows a change of presentation.
void safeNestedPop(engine::BuildContext& context);

}  // namespace BuildContextExtension

}  // namespace orlith
