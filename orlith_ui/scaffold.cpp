/*
 * Assembles a page from bar, body and foot in one of two shapes: a compact sheet page under a
 * floating header, or a full frame whose body runs beneath the bar. OrlithScaffold::build picks
 * the shape; insets travel down through MediaQuery, FloatingBarScope and BottomInsetScope, so each
 * wrapper must sit above the content that reads it. ScaffoldFrame turns the bar's height into the
 * body's top padding, which the scaffold's inner builder reads back as its inset. FocusClearOfBar
 * uses that inset to uncover a focused field, and scroll notifications fade the backing behind the
 * bar.
 */
#include "orlith_ui/scaffold.h"

#include <algorithm>

#include "engine/animation/animation.h"
#include "engine/focus/focus_manager.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/bar_item_presence.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

ScaffoldSurface ScaffoldSurface::of(engine::BuildContext& context) {
    ScaffoldSurface s;
    s.sheet = SheetProvider::of(context);
    if (s.sheet) {
        // A sheet of type page leaves all three flags false although the sheet pointer is set, so
        // callers must test the flags rather than the pointer.
        s.inSheet = s.sheet->type != SheetType::page;
        s.isCompact =
            s.sheet->type == SheetType::bottomSheet || s.sheet->type == SheetType::formSheet;
        s.inBottomSheet = s.sheet->type == SheetType::bottomSheet;
    }
    return s;
}

bool isCompactBar(engine::BuildContext& context, bool isMobile) {
    return isMobile || ScaffoldSurface::of(context).inSheet;
}

// ---- RenderAppBarTitleBox ----

void RenderAppBarTitleBox::setTextDirection(engine::TextDirection d) {
    if (d == direction_) {
        return;
    }
    direction_ = d;
    markNeedsLayout();
}

// Only the maximum height is lifted; width limits and the minimum height still bind the child.
// Real layout, dry layout and dry baseline all go through here so that their results agree.
engine::BoxConstraints RenderAppBarTitleBox::childConstraints(const engine::BoxConstraints& c) {
    return engine::BoxConstraints(c.minWidth, c.maxWidth, c.minHeight, engine::kInfinity);
}

void RenderAppBarTitleBox::performLayout() {
    const engine::BoxConstraints& c = constraints();
    if (!child_) {
        setSize(c.smallest());
        return;
    }
    child_->layout(childConstraints(c), true);
    setSize(c.constrain(child_->size()));
    // The offset may be negative: a title 70 high in a box held to 56 gets (56 - 70) / 2 = -7 and
    // sticks out 7 at the top and 7 at the bottom.
    child_->parentDataAs<engine::BoxParentData>()->offset =
        engine::Alignment::center().alongOffset(size() - child_->size());
}

engine::Size RenderAppBarTitleBox::computeDryLayout(const engine::BoxConstraints& c) {
    if (!child_) {
        return c.smallest();
    }
    return c.constrain(child_->getDryLayout(childConstraints(c)));
}

std::optional<double> RenderAppBarTitleBox::computeDistanceToActualBaseline(
    engine::TextBaseline b) {
    if (!child_) {
        return std::nullopt;
    }
    std::optional<double> d = child_->getDistanceToActualBaseline(b);
    if (!d) {
        return std::nullopt;
    }
    // The child reports its baseline from its own top, so the centring offset stored by
    // performLayout is added to express it in this box.
    return *d + child_->parentDataAs<engine::BoxParentData>()->offset.y();
}

std::optional<double> RenderAppBarTitleBox::computeDryBaseline(const engine::BoxConstraints& c,
                                                               engine::TextBaseline b) {
    if (!child_) {
        return std::nullopt;
    }
    const engine::BoxConstraints inner = childConstraints(c);
    std::optional<double> d = child_->getDryBaseline(inner, b);
    if (!d) {
        return std::nullopt;
    }
    // No offset has been stored during a dry pass, so the centring is computed afresh from the dry
    // sizes, just as performLayout would do it.
    const engine::Size childSize = child_->getDryLayout(inner);
    return *d + engine::Alignment::center().alongOffset(getDryLayout(c) - childSize).y();
}

// ---- RenderBodyBoundary ----

void RenderBodyBoundary::performLayout() {
    // The size is fixed from the constraints before the child is laid out. Passing false below
    // declares that the child's size is not used; reading that size here would break the boundary.
    setSize(computeDryLayout(constraints()));
    if (child_) {
        child_->layout(constraints(), false);
    }
}

// ---- FocusClearOfBar ----

namespace {

// Listens to the focus manager while the state lives and moves the scroll position directly, so a
// focus change causes no rebuild here.
class FocusClearOfBarState final : public engine::State<FocusClearOfBar> {
public:
    void initState() override {
        manager_ = engine::FocusManager::of(context());
        if (manager_) {
            managerRef_ = manager_->weak();
            listener_ = manager_->addListener([this] { focusChanged(); });
        }
    }
    void dispose() override {
        // The manager may be destroyed before this state, so it is reached through the weak
        // reference and not through manager_.
        if (engine::FocusManager* m = managerRef_.get(); m && listener_) {
            m->removeListener(listener_);
        }
        listener_ = 0;
    }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void focusChanged() {
        engine::FocusManager* m = managerRef_.get();
        // Traditional highlight mode is the one used for keyboard navigation; focus gained by
        // touch leaves the scroll position alone.
        if (!m || !mounted() || m->highlightMode() != engine::FocusHighlightMode::traditional) {
            return;
        }
        engine::FocusNode* node = m->primaryFocus();
        engine::BuildContext* focused = node ? node->context() : nullptr;
        // Only the nearest enclosing FocusClearOfBar reacts. With nested ones, the outer state
        // finds the inner one here and leaves the work to it, so the field is not scrolled twice.
        if (!focused || focused->findAncestorStateOfType<FocusClearOfBarState>() != this) {
            return;
        }
        engine::WeakRef<engine::Element> target = focused->weak();
        auto self = weak(this);
        // Positions are measured after the frame, when layout is up to date. Both ends are held
        // weakly because the state or the focused element may be gone by then.
        context().addPostFrameCallback([self, target] {
            if (self && target) {
                self->reveal(*target.get());
            }
        });
    }

    void reveal(engine::BuildContext& focused) {
        if (!mounted() || !focused.mounted()) {
            return;
        }
        engine::ScrollableState* scrollable = engine::Scrollable::maybeOf(focused);
        // A field inside a horizontal list first finds that list, so the search climbs from each
        // non-vertical scrollable to the next one outside it.
        while (scrollable && scrollable->position() &&
               scrollable->position()->metrics().axis != engine::Axis::vertical) {
            scrollable = engine::Scrollable::maybeOf(scrollable->context());
        }
        if (!scrollable || !scrollable->position()) {
            return;
        }
        auto* own = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        auto* field = dynamic_cast<engine::RenderBox*>(focused.findRenderObject());
        auto* area = dynamic_cast<engine::RenderBox*>(scrollable->context().findRenderObject());
        if (!own || !field || !area || !own->attached() || !field->attached()) {
            return;
        }
        // All positions are compared in global coordinates. With this view's top at 0, an inset of
        // 68 and a field at 40, the overlap is 28; scrolling from 200 to 172 moves the field down
        // to 68, just clear of the bar.
        const double edge = own->localToGlobal(engine::Offset()).y() + view().inset;
        const double overlap = edge - field->localToGlobal(engine::Offset()).y();
        // Nothing is done when the field already starts at or below the edge, or when the scroll
        // area itself begins there and so does not run under the bar.
        if (overlap <= 0 || area->localToGlobal(engine::Offset()).y() >= edge) {
            return;
        }
        const engine::ScrollPositionPtr& p = scrollable->position();
        // The clamp keeps the jump within the scroll range: at 10 with an overlap of 28 the target
        // -18 becomes the minimum extent, 0 in a plain list.
        p->jumpTo(std::clamp(p->pixels() - overlap, p->minScrollExtent(), p->maxScrollExtent()));
    }

    engine::FocusManager* manager_ = nullptr;
    engine::WeakRef<engine::FocusManager> managerRef_;
    engine::ListenerId listener_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> FocusClearOfBar::createState() const {
    return std::make_shared<FocusClearOfBarState>();
}

using engine::make;
using engine::ViewPtr;

namespace {

// A bottom sheet's corners on displays without rounded corners.
constexpr double kSheetCornerRadius = 28;

MediaQueryData mediaOf(engine::BuildContext& context) {
    // Without a MediaQuery above, default metrics stand in, so callers need no null check.
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    return media ? *media : MediaQueryData{};
}

// Insets `child` by the chosen safe insets and hides them from the media it sees.
ViewPtr safeArea(bool top, ViewPtr child) {
    return make<engine::Builder>([top, child](engine::BuildContext& context) -> ViewPtr {
        MediaQueryData media = mediaOf(context);
        const engine::EdgeInsets p = media.padding;
        // The bottom inset is never consumed here but passed on to the child. With a top padding
        // of 24, top = true pads by 24 and shows the child 0, while top = false pads nothing and
        // still shows it 24.
        const engine::EdgeInsets used{p.left, top ? p.top : 0.0, p.right, 0.0};
        media.padding = {0, top ? 0.0 : p.top, 0, p.bottom};
        return make<engine::Padding>(used, make<MediaQuery>(media, child));
    });
}

engine::FlexConfig minColumn() {
    return engine::columnConfig(engine::MainAxisAlignment::start,
                                engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min);
}

// The bar over the body: the body fills the frame down to the keyboard's top edge and sees the
// bar's height as its top inset; the bar sees the window's own metrics. While the body's content
// lies scrolled under a floating bar, the bar's own height is backed by the page colour (its
// scrim fades only below it), so the title never stands over the content's texts.
class ScaffoldFrame final : public engine::StatefulView {
public:
    ScaffoldFrame(ScaffoldBarPtr bar, ViewPtr body)
        : StatefulView(nullptr), bar(std::move(bar)), body(std::move(body)) {}
    ScaffoldBarPtr bar;
    ViewPtr body;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Rebuilds the layers from the media and the bar, while the backing's opacity runs on its own
// controller and is driven by scrolling alone.
class ScaffoldFrameState final : public engine::TickerProviderState<ScaffoldFrame> {
public:
    static constexpr int kBackingMillis = 150;

    void initState() override {
        engine::AnimationController::Options o;
        o.duration = engine::fromMillis(kBackingMillis);
        backing_ = std::make_shared<engine::AnimationController>(*this, o);
    }
    void dispose() override { backing_.reset(); }

    ViewPtr build(engine::BuildContext& context) override {
        const ScaffoldFrame& v = view();
        const MediaQueryData media = mediaOf(context);
        // The bar's height includes the top safe inset: 24 plus a preferred height of 56 gives 80,
        // which serves as the body's top padding, the backing's height and the bar's maximum
        // height.
        const double height = v.bar ? media.padding.top + v.bar->preferredHeight() : 0.0;
        MediaQueryData bodyMedia = media;
        if (v.bar) {
            bodyMedia.padding.top = height;
        }
        ViewPtr body = make<MediaQuery>(bodyMedia, v.body);
        const bool floating = v.bar && !v.bar->docked;
        if (floating) {
            auto self = weak(this);
            body = make<engine::NotificationListener<engine::ScrollNotification>>(
                [self](const engine::ScrollNotification& n) {
                    if (auto* s = self.get();
                        s && n.depth == 0 && n.metrics.axis == engine::Axis::vertical) {
                        // Depth 0 leaves out scrollables nested inside the page's own one, and the
                        // half-pixel threshold keeps a rounding remainder at the top from showing
                        // the backing.
                        s->setScrolledUnder(n.metrics.extentBefore() > 0.5);
                    }
                    return false;
                },
                body);
        }
        std::vector<ViewPtr> layers{make<engine::Positioned>(
            engine::Positioned::Insets{0, 0, 0, media.viewInsets.bottom, {}, {}}, body)};
        if (v.bar) {
            if (floating) {
                const Color page =
                    SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(context)->scheme());
                // Order matters in the stack: the backing is painted over the body and under the
                // bar. IgnorePointer lets touches through to the content beneath, even while the
                // backing is invisible.
                layers.push_back(make<engine::Positioned>(
                    engine::Positioned::Insets{0, 0, 0, {}, {}, height},
                    make<engine::IgnorePointer>(make<engine::FadeTransition>(
                        backing_, make<engine::ColoredBox>(toEngineColor(page))))));
            }
            MediaQueryData barMedia = media;
            barMedia.padding.bottom = 0;
            layers.push_back(make<engine::Positioned>(
                engine::Positioned::Insets{0, 0, 0, {}, {}, {}},
                make<engine::ConstrainedBox>(
                    engine::BoxConstraints{0, engine::kInfinity, 0, height},
                    make<MediaQuery>(barMedia, v.bar))));
        }
        return make<Surface>(
            Surface::Options{Theme::of(context)->scaffoldBackgroundColor(), std::nullopt,
                             engine::Clip::none, 0, std::nullopt, true},
            make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                engine::StackFit::expand, engine::Clip::none));
    }

private:
    void setScrolledUnder(bool under) {
        // Scroll notifications arrive continuously, so only a change of state starts the
        // animation. No setState is needed, since FadeTransition listens to the controller.
        if (under == scrolledUnder_) {
            return;
        }
        scrolledUnder_ = under;
        if (under) {
            backing_->forward();
        } else {
            backing_->reverse();
        }
    }

    std::shared_ptr<engine::AnimationController> backing_;
    bool scrolledUnder_ = false;
};

std::shared_ptr<engine::StateBase> ScaffoldFrame::createState() const {
    return std::make_shared<ScaffoldFrameState>();
}

// The foot comes and goes with its route's bar items.
ViewPtr presentFoot(const ViewPtr& foot) {
    // A missing foot stays null instead of becoming an empty wrapper, so the receiver can still
    // tell that there is none.
    return foot ? make<BarItemPresence>(PresenceKind::foot, foot) : nullptr;
}

// The body is built during layout, behind a layout boundary: relayout inside the page stops
// there.
ViewPtr bodyScope(ViewPtr child) {
    return make<engine::LayoutBuilder>(
        [child](engine::BuildContext&, const engine::BoxConstraints&) { return child; });
}

}  // namespace

ViewPtr AppBarClearance::build(engine::BuildContext& context) const {
    MediaQueryData media = mediaOf(context);
    media.padding.top = 0;
    // The inset is read from the outer context, before the overrides below it take effect. Both
    // the media's top padding and the bar scope are then zeroed, because content may reserve the
    // bar through either one.
    return make<engine::Padding>(
        engine::EdgeInsets{0, BuildContextExtension::appBarInset(context), 0, 0},
        make<MediaQuery>(media, make<FloatingBarScope>(0.0, child)));
}

ViewPtr OrlithScaffold::build(engine::BuildContext& context) const {
    const ScaffoldSurface surface = ScaffoldSurface::of(context);
    const bool bottomSheet = surface.inBottomSheet;
    const bool compact = surface.isCompact;
    const double bottom = BottomInsetScope::of(context);
    // Only a compact sheet that does not fill its detent takes its content's height; every other
    // page fills the height it is given.
    const bool shrinkWraps = compact && !SheetOverhangScope::fillsDetentOf(context);

    const ViewPtr body = parts.body ? parts.body : make<engine::SizedBox>(0.0, 0.0);
    ViewPtr inner = make<engine::Builder>([=](engine::BuildContext& c) -> ViewPtr {
        // This must use the builder's own context, which lies below ScaffoldFrame's MediaQuery.
        // There the top padding is already the bar's full height, say 80, where the outer context
        // would give only the window's 24. In compact sheets safeArea has zeroed it, hence the
        // constant.
        const double inset = compact ? kCompactBarInset : mediaOf(c).padding.top;
        ViewPtr column = make<engine::Flex>(
            engine::columnConfig(
                engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                shrinkWraps ? engine::MainAxisSize::min : engine::MainAxisSize::max),
            std::vector<ViewPtr>{make<engine::Flexible>(
                make<FloatingBarScope>(inset, body), 1,
                shrinkWraps ? engine::FlexFit::loose : engine::FlexFit::tight)});
        // With a zero inset nothing covers the body, so no focus listener is installed.
        if (inset > 0) {
            column = make<FocusClearOfBar>(inset, std::move(column));
        }
        return make<FloatingBarScope>(inset, std::move(column));
    });
    inner = safeArea(compact, std::move(inner));
    if (parts.foot) {
        // The foot's height is added to whatever inset an outer scope gives: 34 outside becomes 34
        // + 64 = 98 inside. Without a foot the outer scope stays in force.
        inner = make<BottomInsetScope>(bottom + kFootHeight, std::move(inner));
    }

    if (compact) {
        const Color header =
            SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(context)->scheme());
        ViewPtr bar = parts.appBar;
        ViewPtr page = make<FloatingHeaderBody>(header, make<SheetToolBar>(bar, bottomSheet),
                                                std::move(inner), presentFoot(parts.foot));
        // The actions stand outside the flexible page, so they get their height first and the page
        // shares what remains instead of running beneath them.
        if (parts.footActions) {
            page = make<engine::Flex>(
                minColumn(),
                std::vector<ViewPtr>{make<engine::Flexible>(std::move(page), 1,
                                                            shrinkWraps ? engine::FlexFit::loose
                                                                        : engine::FlexFit::tight),
                                     parts.footActions});
        }
        if (!shrinkWraps) {
            return make<ScaffoldFrame>(nullptr, std::move(page));
        }
        // ScaffoldFrame's stack expands to all the space it gets, so a page that should stay as
        // tall as its content bypasses the frame and sits in a minimal column.
        ViewPtr wrapped = make<engine::Flex>(
            minColumn(), std::vector<ViewPtr>{make<engine::Flexible>(std::move(page))});
        if (bottomSheet) {
            wrapped = make<engine::ClipRSuperellipse>(
                engine::Radius{kSheetCornerRadius, kSheetCornerRadius}, std::move(wrapped));
        }
        return wrapped;
    }

    ViewPtr content = std::move(inner);
    if (parts.foot) {
        // The foot lies over the body rather than below it; scrolling content clears it by the
        // enlarged BottomInsetScope set above.
        content = make<engine::Stack>(
            std::vector<ViewPtr>{content, make<engine::Align>(engine::Alignment::bottomCenter(),
                                                              presentFoot(parts.foot))},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::hardEdge);
    }
    return make<ScaffoldFrame>(parts.appBar, bodyScope(std::move(content)));
}

}  // namespace orlith
