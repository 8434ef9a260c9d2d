/*
 * Looks up values that enclosing scopes provide and turns them into the paddings, text styles and
 * scales that pages lay out with. A missing scope usually means a fallback, but ViewScope and
 * MeasureScope are required and their lookups throw. The BuildContextExtension helpers build on
 * one another, from media padding and bar insets up to the top padding of sectioned lists. Two
 * small stateful views sit beside them: one caches what its builder returned, the other asks to be
 * kept alive while it is in the tree.
 */
#include "orlith_ui/layout_scopes.h"

#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"

namespace orlith {

std::string toString(ViewScopeAspect aspect) {
    switch (aspect) {
        case ViewScopeAspect::size:
            return "ViewScopeAspect.size";
        case ViewScopeAspect::isMobile:
            return "ViewScopeAspect.isMobile";
        case ViewScopeAspect::windowControls:
            return "ViewScopeAspect.windowControls";
    }
    // Reached only by a value outside the enumerators, such as one cast from an arbitrary int.
    return "ViewScopeAspect.unknown";
}

bool ViewScope::updateShouldNotify(const engine::InheritedView& old) const {
    const auto& o = static_cast<const ViewScope&>(old);
    return o.size != size || o.isMobile != isMobile || o.windowControls != windowControls;
}

// Narrows a change to the aspects a dependent registered through viewScopeFor. If only
// windowControls differs, a dependent registered for size alone gets false and one registered for
// windowControls gets true.
bool ViewScope::updateShouldNotifyDependent(const engine::InheritedView& old,
                                            const std::set<int>& aspects) const {
    const auto& o = static_cast<const ViewScope&>(old);
    for (int a : aspects) {
        switch (ViewScopeAspect(a)) {
            case ViewScopeAspect::size:
                if (o.size != size) {
                    return true;
                }
                break;
            case ViewScopeAspect::isMobile:
                if (o.isMobile != isMobile) {
                    return true;
                }
                break;
            case ViewScopeAspect::windowControls:
                if (o.windowControls != windowControls) {
                    return true;
                }
                break;
        }
    }
    return false;
}

namespace {

const ViewScope& requireViewScope(const ViewScope* scope) {
    if (!scope) {
        throw std::logic_error("no ViewScope above this context");
    }
    return *scope;
}

// Registers the caller for this one aspect, passed as the int that updateShouldNotifyDependent
// casts back. Throws std::logic_error without a ViewScope.
const ViewScope& viewScopeFor(engine::BuildContext& context, ViewScopeAspect aspect) {
    return requireViewScope(context.dependOnInheritedViewOfExactType<ViewScope>(int(aspect)));
}

}  // namespace

bool ViewScope::isMobileOf(engine::BuildContext& context, bool listen) {
    if (listen) {
        return viewScopeFor(context, ViewScopeAspect::isMobile).isMobile;
    }
    // Reads the scope through its element without registering a dependency, so a later change of
    // isMobile does not rebuild the caller.
    engine::InheritedElement* e = context.getElementForInheritedViewOfExactType<ViewScope>();
    return requireViewScope(e ? static_cast<const ViewScope*>(&e->view()) : nullptr).isMobile;
}

engine::Size ViewScope::windowControlsOf(engine::BuildContext& context) {
    return viewScopeFor(context, ViewScopeAspect::windowControls).windowControls;
}

engine::Size ViewScope::sizeOf(engine::BuildContext& context) {
    return viewScopeFor(context, ViewScopeAspect::size).size;
}

double BottomInsetScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<BottomInsetScope>();
    return scope ? scope->value : 0.0;
}

// An empty result covers both a missing scope and a scope whose value is unset, so
// contentTopPadding treats the two alike.
std::optional<double> TopInsetScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<TopInsetScope>();
    return scope ? scope->value : std::nullopt;
}

std::optional<double> FloatingBarScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<FloatingBarScope>();
    return scope ? std::optional(scope->value) : std::nullopt;
}

Measure& MeasureScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<MeasureScope>();
    // A scope that carries no measure fails in the same way as no scope at all.
    if (!scope || !scope->measure) {
        throw std::logic_error("no MeasureScope above this context");
    }
    return *scope->measure;
}

bool PageActivityScope::isActiveOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<PageActivityScope>();
    // Only an explicit false makes a page inactive; a missing scope or an unset value counts as
    // active.
    return !scope || scope->isActive.value_or(true);
}

namespace {

class MemoBuilderState final : public engine::State<MemoBuilder> {
public:
    // The builder runs with this state's context, so what it looks up there is a dependency of
    // this state, and a change must discard the cached view.
    void didChangeDependencies() override { built_.reset(); }
    void didUpdateView(const MemoBuilder& old) override {
        // A new builder with equal dependencies is ignored and the old result stays. Every
        // captured value that affects the output therefore has to be part of dependencies.
        if (old.dependencies != view().dependencies) {
            built_.reset();
        }
    }
    engine::ViewPtr build(engine::BuildContext& context) override {
        if (!built_) {
            built_ = view().builder(context);
        }
        return built_;
    }

private:
    engine::ViewPtr built_;
};

}  // namespace

std::shared_ptr<engine::StateBase> MemoBuilder::createState() const {
    return std::make_shared<MemoBuilderState>();
}

namespace {

class KeepScopeState final : public engine::State<KeepScope> {
public:
    void initState() override { request(); }
    // A state moved within the tree has released its handle in deactivate, so it must ask again
    // here.
    void activate() override { request(); }
    void deactivate() override { release(); }
    void dispose() override { release(); }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void request() {
        // At most one handle is outstanding at a time; a repeated request sends no second
        // notification.
        if (handle_) {
            return;
        }
        handle_ = std::make_shared<engine::KeepAliveHandle>();
        context().dispatchNotification(engine::KeepAliveNotification(handle_));
    }
    void release() {
        // Moving the handle out empties the member first, so dispose after deactivate releases
        // nothing twice and a later request starts with a new handle.
        if (auto h = std::move(handle_)) {
            h->release();
        }
    }
    engine::KeepAliveHandlePtr handle_;
};

}  // namespace

std::shared_ptr<engine::StateBase> KeepScope::createState() const {
    return std::make_shared<KeepScopeState>();
}

// The enclosing sheet's factory is tried first, and it may return null. Otherwise each call
// creates a separate controller at offset 0, so a caller that needs a stable one must keep the
// result.
engine::ScrollControllerPtr sheetScrollController(engine::BuildContext& context) {
    if (const SheetScrollControllerFactory* sheet = SheetScrollScope::of(context)) {
        if (engine::ScrollControllerPtr controller = (*sheet)(0.0)) {
            return controller;
        }
    }
    return std::make_shared<engine::ScrollController>(0.0);
}

namespace BuildContextExtension {

const ColorScheme& colorScheme(engine::BuildContext& context) {
    return Theme::of(context)->scheme();
}

bool isMobileView(engine::BuildContext& context) {
    // Does not listen: a caller that must follow changes needs ViewScope::isMobileOf with listen
    // set to true.
    return ViewScope::isMobileOf(context, false);
}

namespace {

engine::EdgeInsets mediaPadding(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::padding);
    return media ? media->padding : engine::EdgeInsets{};
}

}  // namespace

double bottomInset(engine::BuildContext& context) {
    return BottomInsetScope::of(context) + mediaPadding(context).bottom;
}

// The first match wins: a floating bar's value replaces the others outright, then a compact sheet
// gives 68, then the media top padding is added to 72. A top padding of 47 gives 119.
double appBarInset(engine::BuildContext& context) {
    if (auto floating = FloatingBarScope::of(context)) {
        return *floating;
    }
    if (isInCompactSheet(context)) {
        return layout::kCompactSheetInset;
    }
    return mediaPadding(context).top + layout::kAppBarExtent;
}

double contentTopPadding(engine::BuildContext& context) {
    if (auto top = TopInsetScope::of(context)) {
        return *top;
    }
    // Checked before appBarInset, so a compact sheet gets 68 without the content gap, even under a
    // FloatingBarScope. Elsewhere 12 is added to the bar inset: 119 becomes 131.
    if (isInCompactSheet(context)) {
        return layout::kCompactSheetInset;
    }
    return appBarInset(context) + layout::kContentGap;
}

bool isInCompactSheet(engine::BuildContext& context) {
    const SheetProvider* sheet = SheetProvider::of(context);
    return sheet && (sheet->type == SheetType::bottomSheet || sheet->type == SheetType::formSheet);
}

// Subtracts the top padding a list header brings itself, so that the header's content starts at
// contentTopPadding. With 131 and text scale 1 this is 131 - 24 = 107; the floor of 0 prevents a
// negative padding when the inset is smaller than the header's.
double sectionsTopPadding(engine::BuildContext& context) {
    return std::max(0.0, contentTopPadding(context) - listHeaderPaddingOf(context).top);
}

namespace {

engine::TextStyle colored(engine::TextStyle style, Color color) {
    style.color = toEngineColor(color);
    return style;
}

}  // namespace

engine::TextStyle listTitleStyle(engine::BuildContext& context) {
    return colored(textStyleOf(context, AppTextStyle::body), colorScheme(context).onSurface);
}

engine::TextStyle listSubtitleStyle(engine::BuildContext& context) {
    return colored(textStyleOf(context, AppTextStyle::subheadline),
                   colorScheme(context).onSurfaceVariant);
}

engine::TextStyle listCaptionStyle(engine::BuildContext& context) {
    return colored(textStyleOf(context, AppTextStyle::footnote),
                   colorScheme(context).onSurfaceVariant);
}

double adaptiveScale(engine::BuildContext& context) {
    return adaptiveScaleFor(MediaQuery::textScaleOf(context));
}

double mAp(engine::BuildContext& context) {
    return cappedAdaptiveScaleFor(MediaQuery::textScaleOf(context));
}

engine::EdgeInsets listHeaderPaddingOf(engine::BuildContext& context) {
    const Insets i = listHeaderPaddingFor(MediaQuery::textScaleOf(context));
    return {i.left, i.top, i.right, i.bottom};
}

// Pops at most one page. The walk starts at the nearest navigator and continues from each
// navigator's own context until one can pop.
void safeNestedPop(engine::BuildContext& context) {
    SheetProvider::of(context);
    // A navigator down to its first page would be left empty (a blank sheet or window): the
    // pop goes to the navigator around it, and nowhere when none can pop.
    for (engine::NavigatorState* navigator = engine::Navigator::of(context); navigator;
         navigator = engine::Navigator::of(navigator->context())) {
        if (navigator->canPop()) {
            navigator->pop();
            return;
        }
    }
}

}  // namespace BuildContextExtension

}  // namespace orlith
