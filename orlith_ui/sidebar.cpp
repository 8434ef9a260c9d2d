/*
 * Builds the desktop side navigation: a rail that widens in place, or opens its panel as an
 * overlay above the content. Both forms are drawn by sidebarPane from a PaneConfig, so they differ
 * only in which animation feeds the expansion value and what their callbacks do.
 * NavigationSidebarState owns both animations: the inline one follows the view's expanded flag,
 * the overlay one is created on first use and runs when the view has no onToggle. Closing the
 * overlay reverses its animation first, and the overlay is hidden only once that has come back to
 * its start. Focus moves into the overlay after it opens and returns to its earlier holder on
 * hiding, if the pane still had it.
 */
#include "orlith_ui/sidebar.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animation.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/overlay.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tooltip.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::TextDirection;
using engine::ViewPtr;

// Lays out a throwaway paragraph at maxWidth and counts its lines. The direction and text scale
// come from the context, so the same label can fit at scale 1 and fail at a larger one; the style
// must be the one the label is drawn with, or the answer won't match the screen.
bool fitsOneLine(engine::BuildContext& context, const QString& text, const engine::TextStyle& style,
                 double maxWidth) {
    engine::ParagraphStyle ps;
    ps.direction = engine::Directionality::of(context);
    ps.textScale = MediaQuery::textScaleOf(context);
    engine::Paragraph p(engine::TextSpan{text, {}, {}}, style, ps);
    p.layout(maxWidth);
    return p.lineCount() <= 1;
}

// Maps 0.4..1 onto 0..1, so labels appear only once the pane has some width: 0.7 gives 0.3 / 0.6 =
// 0.5. The clamp keeps smaller expansions at 0 instead of going negative.
double sidebarLabelOpacity(double expansion) {
    return std::clamp((expansion - 0.4) / 0.6, 0.0, 1.0);
}

// Each end of the mark has its own curve and its own part of t: the leading end is done at 0.6,
// the trailing end doesn't start before 0.35. In between the mark is stretched across the gap.
// With from equal to to, it stays at rest for every t.
MarkSpan selectionMarkSpan(int from, int to, double t, double pitch) {
    static const engine::Cubic leadCurve(0.215, 0.61, 0.355, 1.0);
    static const engine::Cubic trailCurve(0.645, 0.045, 0.355, 1.0);
    // Top of the 16-high mark when centred in row i. With a pitch of 44, row 0 gives 14 and row 1
    // gives 58.
    auto topOf = [pitch](int i) { return i * pitch + (pitch - 16) / 2; };
    const double leading = leadCurve.transform(std::clamp(t / 0.6, 0.0, 1.0));
    const double trailing = trailCurve.transform(std::clamp((t - 0.35) / 0.65, 0.0, 1.0));
    const double a = topOf(from), b = topOf(to);
    // Both values are positions of a mark's top edge; lower is the one for the end further down,
    // and gets its 16 of height on return. Moving down, the lower end leads; moving up, the upper
    // end does. Swapping the curves in one branch would make the height fall below 16.
    double top, lower;
    if (a <= b) {
        top = a + (b - a) * trailing;
        lower = a + (b - a) * leading;
    } else {
        top = a + (b - a) * leading;
        lower = a + (b - a) * trailing;
    }
    // From row 0 to row 1 at pitch 44, t = 0 gives top 14 and height 16, t = 0.35 still has top 14
    // but a longer mark, and t = 1 gives top 58 and height 16 again.
    return {top, lower - top + 16};
}

namespace {

// One curve shared by the inline and the overlay expansion, so both widen with the same motion. It
// is built on first use.
const engine::CurvePtr& standardEasing() {
    static const engine::CurvePtr curve = std::make_shared<engine::Cubic>(0.2, 0.0, 0.0, 1.0);
    return curve;
}

// Used for both the press region and the focus ring around it, so that their outlines agree.
const RoundedSuperellipseBorder& itemShape() {
    static const RoundedSuperellipseBorder shape = AppShape::all(10);
    return shape;
}

// The sidebar's colours, taken from the scheme whenever a pane is built, so a rebuild after a
// theme change picks up the new ones.
struct SidebarColors {
    Color selectedFill, label, icon, indicator;
    StateValue<Color> states;
    explicit SidebarColors(const ColorScheme& s)
        : selectedFill(s.onSurface.withAlpha(0.08f)),
          label(s.onSurface),
          icon(s.onSurfaceVariant),
          indicator(s.primary),
          states([on = s.onSurface](InteractionStates st) -> std::optional<Color> {
              // The order of the tests is the priority: a button that is pressed, focused and
              // hovered at once gets the pressed tint of 0.06, not a sum of the three.
              if (st.has(InteractionState::pressed)) {
                  return on.withAlpha(0.06f);
              }
              if (st.has(InteractionState::focused)) {
                  return on.withAlpha(0.1f);
              }
              if (st.has(InteractionState::hovered)) {
                  return on.withAlpha(0.04f);
              }
              // At rest the overlay is fully transparent, which leaves the selected fill beneath
              // it unchanged.
              return Color(0, 0, 0, 0);
          }) {}
};

// The common frame of the toggle and the destination rows. The wrapping runs from inside out: icon
// theme, tooltip, press region, focus ring, semantics, and last the padding, which carries the
// key. That padding adds 2 above and 2 below, so a button takes height + 4 in a column;
// sidebarPane relies on this for the pitch of the selection mark.
ViewPtr sidebarButton(const SidebarColors& colors, double height, double inset, bool selected,
                      const QString& tooltip, bool tooltipIsLabel, std::function<void()> onTap,
                      ViewPtr child, engine::KeyPtr key = nullptr) {
    engine::IconThemeData it;
    it.size = 24;
    it.color = toEngineColor(colors.icon);
    ViewPtr content =
        make<engine::IconTheme>(it, make<engine::SizedBox>(std::nullopt, height, std::move(child)));
    TooltipOptions to;
    // Where the tooltip isn't the button's label, it only repeats the row's own text and is kept
    // out of the semantics, so the name isn't announced twice.
    to.excludeFromSemantics = !tooltipIsLabel;
    // Below a row it would cover the next one.
    to.placement = TooltipPlacement::beside;
    content = make<Tooltip>(tooltip, content, to);
    PressRegion::Options po;
    po.onPressed = std::move(onTap);
    po.shape = itemShape();
    if (selected) {
        po.color = colors.selectedFill;
    }
    po.overlay = PressOverlay::of(colors.states);
    po.mouseCursor = engine::MouseCursor::basic;
    content = make<FocusRing>(itemShape(), make<PressRegion>(po, content));
    engine::SemanticsConfiguration sem;
    sem.isButton = true;
    sem.isSelected = selected;
    sem.isSemanticBoundary = true;
    // One control for a screen reader: the row's text or tooltip, and the press below.
    sem.mergesDescendants = true;
    // The toggle holds nothing but a glyph, so its tooltip text has to serve as its name.
    if (tooltipIsLabel) {
        sem.label = tooltip;
    }
    return make<engine::Padding>(engine::EdgeInsets::symmetric(inset, 2),
                                 make<engine::Semantics>(sem, content), std::move(key));
}

// A row laid out at the panel's full width and cut off by the pane, so collapsing never
// reflows it.
ViewPtr destinationRow(const SidebarDestination& d, bool selected, double width, double lead,
                       const engine::TextStyle& labelStyle, double labelOpacity) {
    // The destination's own icon wins; the glyph is used only when there is none, and is told
    // whether the row is selected.
    ViewPtr glyph = d.icon ? d.icon : ViewPtr(make<AnimatedGlyph>(d.glyph, selected));
    engine::Text::Options to;
    to.style = labelStyle;
    to.maxLines = 1;
    to.softWrap = false;
    to.overflow = engine::TextOverflow::ellipsis;
    // The label is faded, never removed, so the row has the same children at each expansion.
    ViewPtr label = make<engine::Opacity>(labelOpacity, make<engine::Text>(d.label, to));
    std::vector<ViewPtr> parts{make<engine::SizedBox>(lead, std::nullopt), glyph,
                               make<engine::SizedBox>(12.0, std::nullopt),
                               make<engine::Expanded>(label),
                               make<engine::SizedBox>(12.0, std::nullopt)};
    ViewPtr row = engine::row(std::move(parts));
    engine::PositionedDirectional::Insets in;
    in.start = 0;
    in.top = 0;
    in.bottom = 0;
    // The row keeps this width however narrow the pane is, and the hard-edge clip of the stack
    // cuts off the rest. Without the fixed width, the label would be shortened anew on each frame
    // of a collapse.
    in.width = width;
    return make<engine::Stack>(std::vector<ViewPtr>{make<engine::PositionedDirectional>(in, row)},
                               engine::AlignmentDirectional::topStart(), engine::StackFit::expand,
                               engine::Clip::hardEdge);
}

// Paints the mark as a 3-wide pill at the start edge, at the height given by its span.
class MarkPainter final : public engine::CustomPainter {
public:
    MarkPainter(Color color, double start, MarkSpan span, TextDirection dir)
        : color_(color), start_(start), span_(span), dir_(dir) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // The start edge is on the right in right-to-left layouts: with a width of 48 and a start
        // of 4, the mark's left side is at 48 - 4 - 3 = 41.
        const double x = dir_ == TextDirection::rtl ? size.width() - start_ - 3 : start_;
        const Rect r(x, span_.top, 3, span_.height);
        AppShape::pill().paintInterior(canvas, r, color_);
    }
    // Compares by value, because a new painter is made on each tick; once the mark rests,
    // rebuilding with the same values needs no repaint.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const MarkPainter*>(&old);
        return !o || o->color_ != color_ || o->start_ != start_ || o->span_.top != span_.top ||
               o->span_.height != span_.height || o->dir_ != dir_;
    }

private:
    Color color_;
    double start_;
    MarkSpan span_;
    TextDirection dir_;
};

// The moving mark as a view. It is given only the current index; its state remembers the row the
// mark comes from.
class SelectionIndicator final : public engine::StatefulView {
public:
    SelectionIndicator(Color color, int index, double start, double pitch)
        : color(color), index(index), start(start), pitch(pitch) {}
    Color color;
    int index;
    double start;
    double pitch;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class SelectionIndicatorState final : public engine::TickerProviderState<SelectionIndicator> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        o.duration = std::chrono::milliseconds(320);
        controller_ = std::make_shared<engine::AnimationController>(*this, o);
        // Starting at the end of the animation, with from_ at the current row, shows the mark at
        // rest on the first build instead of sliding in.
        controller_->setValue(1);
        from_ = view().index;
    }
    void didUpdateView(const SelectionIndicator& old) override {
        // Only a change of index starts a move. A new colour or pitch is picked up by the builder,
        // which reads the current view, without restarting the animation.
        if (old.index != view().index) {
            from_ = old.index;
            controller_->forward(0.0);
        }
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(engine::BuildContext& c) override {
        auto self = weak(this);
        const TextDirection dir = engine::Directionality::of(c);
        // The mark's layer covers the whole list and lies above the rows, so it is kept out of hit
        // testing; otherwise it could take the presses meant for the buttons.
        return make<engine::IgnorePointer>(make<engine::AnimatedBuilder>(
            controller_, [self, dir](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                auto* s = self.get();
                const SelectionIndicator& v = s->view();
                const MarkSpan span =
                    selectionMarkSpan(s->from_, v.index, s->controller_->value(), v.pitch);
                return make<engine::CustomPaint>(
                    std::make_shared<MarkPainter>(v.color, v.start, span, dir));
            }));
    }

private:
    std::shared_ptr<engine::AnimationController> controller_;
    int from_ = 0;
};

std::shared_ptr<engine::StateBase> SelectionIndicator::createState() const {
    return std::make_shared<SelectionIndicatorState>();
}

// What one pane needs to draw itself. expansion is how far it is open now, 0..1, while expanded is
// the state it is heading for; during a collapse expansion may be 0.6 with expanded already false.
struct PaneConfig {
    double expansion = 0;
    bool expanded = false;
    std::vector<SidebarDestination> destinations;
    int selectedIndex = 0;
    std::function<void(int)> onSelected;
    std::function<void()> onToggle;
};

// Draws the pane at one moment of its expansion; it holds no state and is called again on each
// tick. The sizes follow from the rail width of 48 and the panel width of 220.
ViewPtr sidebarPane(engine::BuildContext& c, const PaneConfig& p) {
    constexpr double R = NavigationSidebar::kRailWidth, E = NavigationSidebar::kPanelWidth;
    // The side inset that leaves a 40-wide button in the rail, at most 12: (48 - 40) / 2 = 4.
    const double d = std::min((R - 40) / 2, 12.0);
    // The space before the glyph that centres its 24 in the rail's button: (48 - 8 - 24) / 2 = 8.
    // It stays the same in the open panel, so glyphs don't move sideways while the pane widens.
    const double g = (R - 2 * d - 24) / 2;
    // The width left for a label in destinationRow: 220 - 8 - 8 - 24 - 24 = 156, the last 24 being
    // the two gaps of 12 beside the label. Change this together with the parts of that row, or the
    // decision to show a tooltip goes wrong.
    const double room = E - 2 * d - g - 24 - 24;
    // The button height grows with the text scale: 40 at scale 1, 55 at scale 2. The 8 from d and
    // the glyph sizes don't scale.
    const double H = MediaQuery::textScaleOf(c) * 15 + 25;
    const ColorScheme& s = Theme::of(c)->scheme();
    const SidebarColors colors(s);
    engine::TextStyle labelStyle = textStyleOf(c, AppTextStyle::subheadline);
    labelStyle.color = toEngineColor(colors.label);
    const double opacity = sidebarLabelOpacity(p.expansion);
    // Goes linearly from 48 to 220, so an expansion of 0.5 gives 134; any easing is already in the
    // expansion value.
    const double width = R + (E - R) * p.expansion;
    const UiLocalizations& t = UiLocalizations::of(c);
    const engine::AlignmentDirectional start = engine::AlignmentDirectional::centerStart();

    ViewPtr toggle = sidebarButton(
        colors, H, d, false, p.expanded ? t.showLess() : t.showMore(), true, p.onToggle,
        make<engine::SizedBox>(
            R - 2 * d, std::nullopt,
            make<engine::Center>(make<GlyphIcon>(Glyphs::sidebar(p.expansion)))));

    std::vector<ViewPtr> rows;
    const int n = int(p.destinations.size());
    for (int i = 0; i < n; ++i) {
        const SidebarDestination& dest = p.destinations[std::size_t(i)];
        // A row goes without its tooltip text only when the pane is fully open and the whole label
        // fits. The text is measured last, so no paragraph is laid out for this while the pane
        // moves.
        const bool shown =
            p.expanded && p.expansion == 1 && fitsOneLine(c, dest.label, labelStyle, room);
        // The callback is copied because the row's closure outlives the config, which is only
        // borrowed for this call.
        auto cb = p.onSelected;
        // Rows are keyed by their label, so labels should be distinct within one sidebar.
        rows.push_back(sidebarButton(
            colors, H, d, i == p.selectedIndex, shown ? QString() : dest.label, false,
            [cb, i] {
                if (cb) {
                    cb(i);
                }
            },
            destinationRow(dest, i == p.selectedIndex, E - 2 * d, g, labelStyle, opacity),
            engine::valueKey(dest.label)));
    }
    std::vector<ViewPtr> layers{engine::column(
        std::move(rows),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min))};
    // An index outside the list, such as -1 for no selection, leaves the mark out altogether.
    if (p.selectedIndex >= 0 && p.selectedIndex < n) {
        // The pitch is the button height plus its 2 of padding above and below, 44 at text scale
        // 1.
        layers.push_back(engine::Positioned::fill(
            make<SelectionIndicator>(colors.indicator, p.selectedIndex, d, H + 4)));
    }
    // The rows and the mark share one stack inside the scroll view, so they scroll together while
    // the toggle above stays put.
    ViewPtr list =
        make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverToBoxAdapter>(
            make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                engine::StackFit::loose, engine::Clip::none))});
    return make<engine::SizedBox>(
        width, std::nullopt,
        engine::column(
            {make<engine::SizedBox>(std::nullopt, 4.0), make<engine::Align>(start, toggle),
             make<engine::SizedBox>(std::nullopt, 8.0), make<engine::Expanded>(list),
             make<engine::SizedBox>(std::nullopt, 4.0)},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch)));
}

// The opened panel: a barrier over the whole overlay that closes it on a tap, and above it the
// pane, placed over the rail it grew from.
class SidebarOverlay final : public engine::StatelessView {
public:
    SidebarOverlay(Rect rect, double width, engine::DoubleAnimationPtr progress,
                   std::function<void()> onClose,
                   std::function<ViewPtr(engine::BuildContext&, double)> paneBuilder,
                   engine::FocusScopeNode* scope)
        : rect(rect),
          width(width),
          progress(std::move(progress)),
          onClose(std::move(onClose)),
          paneBuilder(std::move(paneBuilder)),
          scope(scope) {}
    Rect rect;
    double width;
    engine::DoubleAnimationPtr progress;
    std::function<void()> onClose;
    std::function<ViewPtr(engine::BuildContext&, double)> paneBuilder;
    engine::FocusScopeNode* scope;
    ViewPtr build(engine::BuildContext& c) const override {
        const TextDirection dir = engine::Directionality::of(c);
        const ColorScheme& s = Theme::of(c)->scheme();
        engine::GestureCallbacks gc;
        auto close = onClose;
        gc.onTap = [close] {
            if (close) {
                close();
            }
        };
        ViewPtr barrier = make<engine::GestureDetector>(gc, make<engine::SizedBox>(0.0, 0.0),
                                                        engine::HitTestBehavior::opaque);
        auto anim = progress;
        auto builder = paneBuilder;
        // Only this builder runs on each tick; the surface, focus scope and barrier around it are
        // kept.
        ViewPtr pane = make<engine::AnimatedBuilder>(
            anim, [anim, builder](engine::BuildContext& bc, const ViewPtr&) -> ViewPtr {
                return builder(bc, anim->value());
            });
        EdgeBorder edge;
        edge.end = Divider::createBorderSide(c);
        Surface::Options so;
        so.color = ChromeSurfaceExt::chromeSurface(s);
        so.shape = edge;
        so.elevation = 8;
        so.shadowColor = s.shadow;
        // Presses on empty parts of the panel stop here instead of reaching the barrier and
        // closing it.
        so.absorbsHits = true;
        engine::FocusOptions fo;
        fo.focusNode = scope;
        fo.autofocus = true;
        // Escape is bound here, below the app's own shortcuts, so that it closes the panel
        // rather than whatever the app binds it to (going back, hiding the window).
        pane = make<engine::Shortcuts>(
            engine::ShortcutMap{{{Qt::Key_Escape}, std::make_shared<engine::DismissIntent>()}},
            make<engine::Actions>(
                engine::ActionMap{engine::onIntent<engine::DismissIntent>([close](const auto&) {
                    if (close) {
                        close();
                    }
                })},
                make<engine::FocusScope>(fo, make<Surface>(so, pane))));
        // Only one horizontal side is pinned and no width is given, so the pane's own width
        // decides and it grows away from the screen edge. In right-to-left, a rail at 952..1000 in
        // an overlay 1000 wide gives right = 0.
        engine::Positioned::Insets in;
        in.top = rect.top();
        in.height = rect.height();
        if (dir == TextDirection::rtl) {
            in.right = width - rect.right();
        } else {
            in.left = rect.left();
        }
        return make<engine::Stack>(std::vector<ViewPtr>{engine::Positioned::fill(barrier),
                                                        make<engine::Positioned>(in, pane)},
                                   engine::Alignment::topLeft(), engine::StackFit::expand,
                                   engine::Clip::none);
    }
};

// Lives as long as the sidebar and switches between its two modes. Closures handed to views,
// animations and frame callbacks hold it weakly, so they don't keep it alive.
class NavigationSidebarState final : public engine::TickerProviderState<NavigationSidebar> {
public:
    void initState() override {
        overlay_ = std::make_shared<engine::OverlayPortalController>();
        engine::AnimationController::Options o;
        o.duration = NavigationSidebar::kExpansionDuration;
        inline_ = std::make_shared<engine::AnimationController>(*this, o);
        // Takes the initial state at once; only later changes of expanded are animated.
        inline_->setValue(view().expanded ? 1 : 0);
        inlineProgress_ = inline_;
    }
    void didUpdateView(const NavigationSidebar& old) override {
        if (old.expanded != view().expanded) {
            // Runs from the current value, so a change halfway through turns the pane around where
            // it is.
            inline_->animateTo(view().expanded ? 1 : 0, NavigationSidebar::kExpansionDuration,
                               standardEasing());
        }
        // The overlay belongs to the mode without onToggle. When the view gets one while the
        // overlay is open, the expansion drops to 0 with no closing motion, and hiding waits until
        // the frame is done because this runs during an update.
        if (view().onToggle && overlay_->isShowing()) {
            if (overlayExpansion_) {
                overlayExpansion_->setValue(0);
            }
            auto self = weak(this);
            context().addPostFrameCallback([self] {
                if (auto* s = self.get()) {
                    s->hideIfDismissed();
                }
            });
        }
    }
    void dispose() override {
        // The curved animation is built on the overlay's controller, so it is let go before it.
        overlayProgress_.reset();
        overlayExpansion_.reset();
        inline_.reset();
    }

    bool overlayShowing() const { return overlay_->isShowing(); }

    ViewPtr build(engine::BuildContext& c) override {
        auto self = weak(this);
        const NavigationSidebar& v = view();
        auto inlinePane = make<engine::AnimatedBuilder>(
            inline_, [self](engine::BuildContext& bc, const ViewPtr&) -> ViewPtr {
                auto* s = self.get();
                const NavigationSidebar& sv = s->view();
                PaneConfig p{s->inline_->value(),
                             sv.expanded,
                             sv.destinations,
                             sv.selectedIndex,
                             sv.onSelected,
                             [self] {
                                 if (auto* st = self.get()) {
                                     st->handleToggle();
                                 }
                             }};
                return sidebarPane(bc, p);
            });
        const MediaQueryData* m = MediaQuery::maybeOf(c);
        ViewPtr inlineView =
            make<engine::Padding>(m ? m->padding : engine::EdgeInsets{}, inlinePane);
        (void)v;
        return make<engine::OverlayPortal>(
            overlay_,
            [self](engine::BuildContext& oc) -> ViewPtr {
                auto* s = self.get();
                if (!s || !s->mounted()) {
                    return make<engine::SizedBox>(0.0, 0.0);
                }
                return s->buildOverlay(oc);
            },
            inlineView);
    }

private:
    // Creates the controller and its eased animation together on first use, so a sidebar that only
    // expands inline never makes them.
    engine::AnimationController& overlayExpansion() {
        if (!overlayExpansion_) {
            engine::AnimationController::Options o;
            o.duration = NavigationSidebar::kExpansionDuration;
            overlayExpansion_ = std::make_shared<engine::AnimationController>(*this, o);
            overlayProgress_ =
                std::make_shared<engine::CurvedAnimation>(overlayExpansion_, standardEasing());
        }
        return *overlayExpansion_;
    }

    // Finds where the sidebar lies within the overlay by way of global coordinates, since the two
    // needn't share an origin. Without laid-out boxes the rect and width stay empty.
    ViewPtr buildOverlay(engine::BuildContext& oc) {
        auto* own = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        engine::OverlayState* overlay = engine::Overlay::of(oc);
        auto* host = overlay
                         ? dynamic_cast<engine::RenderBox*>(overlay->context().findRenderObject())
                         : nullptr;
        Rect rect;
        double width = 0;
        if (own && own->hasSize() && host && host->hasSize()) {
            const Offset topLeft = host->globalToLocal(own->localToGlobal(Offset()));
            rect = Rect(topLeft, own->size());
            width = host->size().width();
        }
        // Makes sure overlayProgress_ exists before it is passed on below.
        overlayExpansion();
        auto self = weak(this);
        auto close = [self] {
            if (auto* s = self.get()) {
                s->closeOverlay();
            }
        };
        auto builder = [self, close](engine::BuildContext& bc, double value) -> ViewPtr {
            auto* s = self.get();
            const NavigationSidebar& sv = s->view();
            auto selected = sv.onSelected;
            // The overlay's pane always counts as expanded, so its toggle offers to close.
            // Choosing a destination reports it first and then closes the panel.
            PaneConfig p{value,
                         true,
                         sv.destinations,
                         sv.selectedIndex,
                         [selected, close](int i) {
                             if (selected) {
                                 selected(i);
                             }
                             close();
                         },
                         close};
            const MediaQueryData* m = MediaQuery::maybeOf(bc);
            return make<engine::Padding>(m ? m->padding : engine::EdgeInsets{}, sidebarPane(bc, p));
        };
        return make<SidebarOverlay>(rect, width, overlayProgress_, close, builder,
                                    paneScope_.get());
    }

    // With onToggle the owner decides: the pane moves only when a new view arrives with expanded
    // changed. Otherwise the overlay's direction decides, so a press while it is closing opens it
    // again.
    void handleToggle() {
        if (view().onToggle) {
            view().onToggle();
            return;
        }
        engine::AnimationController& e = overlayExpansion();
        if (e.status() == engine::AnimationStatus::forward ||
            e.status() == engine::AnimationStatus::completed) {
            closeOverlay();
            return;
        }
        engine::FocusManager* manager = engine::FocusManager::of(context());
        engine::FocusNode* focused = manager ? manager->primaryFocus() : nullptr;
        // Kept weakly, as the focused view may be gone by the time the overlay closes.
        focusBefore_ = focused ? focused->weak() : engine::WeakRef<engine::FocusNode>();
        overlay_->show();
        e.forward();
        // Keys go to the open panel (Escape closes it), wherever focus was before.
        auto self = weak(this);
        // The pane's scope is attached only once the overlay has been built, so the focus request
        // waits for the frame; the checks cover a sidebar removed or an overlay hidden by then.
        context().addPostFrameCallback([self] {
            auto* s = self.get();
            if (s && s->paneScope_->attached() && s->overlay_->isShowing()) {
                s->paneScope_->requestFocus();
            }
        });
    }

    // Starts the closing motion and leaves the overlay showing until it ends. An animation already
    // at its start would report no further change, so that case hides directly.
    void closeOverlay() {
        engine::AnimationController& e = overlayExpansion();
        if (e.status() == engine::AnimationStatus::dismissed) {
            hideIfDismissed();
            return;
        }
        e.reverse();
        auto self = weak(this);
        // Registered at the first close and kept for later ones; an id of 0 means there is no
        // listener yet.
        if (!statusListener_) {
            statusListener_ = e.addStatusListener([self](engine::AnimationStatus st) {
                if (st == engine::AnimationStatus::dismissed) {
                    if (auto* s = self.get()) {
                        s->hideIfDismissed();
                    }
                }
            });
        }
    }

    // Checks the status again, so a delayed call does nothing if the panel has been reopened
    // meanwhile. With no controller made yet there is no motion to wait for, and the overlay is
    // hidden at once.
    void hideIfDismissed() {
        if (!mounted() || !overlayExpansion_) {
            if (mounted()) {
                overlay_->hide();
            }
            return;
        }
        if (overlayExpansion_->status() == engine::AnimationStatus::dismissed) {
            // Must be read before hiding, which takes the pane and its focus away. If the user has
            // already moved the focus elsewhere, it is left there.
            const bool hadFocus = paneScope_->hasFocus();
            overlay_->hide();
            engine::WeakRef<engine::FocusNode> before = focusBefore_;
            focusBefore_ = {};
            if (hadFocus && before && before->attached() && before->canRequestFocus()) {
                before->requestFocus();
            }
        }
    }

    engine::OverlayPortalControllerPtr overlay_;
    std::shared_ptr<engine::AnimationController> inline_;
    engine::DoubleAnimationPtr inlineProgress_;
    std::shared_ptr<engine::AnimationController> overlayExpansion_;
    std::shared_ptr<engine::CurvedAnimation> overlayProgress_;
    engine::ListenerId statusListener_ = 0;
    // Owned here and lent to the overlay as a raw pointer, so the same scope serves each opening.
    std::unique_ptr<engine::FocusScopeNode> paneScope_ =
        std::make_unique<engine::FocusScopeNode>(QStringLiteral("sidebar overlay"));
    engine::WeakRef<engine::FocusNode> focusBefore_;
};

}  // namespace

std::shared_ptr<engine::StateBase> NavigationSidebar::createState() const {
    return std::make_shared<NavigationSidebarState>();
}

}  // namespace orlith
