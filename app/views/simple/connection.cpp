/*
 * Turns the account, core and last-action state into one page status, then builds the Connection
 * tab from it. The view's build watches the providers and fills a plain input struct, and a pure
 * function reduces that to flags, a mascot look and a text kind. A body builder, run later with
 * the real constraints, picks the wide or narrow form and makes three blocks: notices on top, the
 * mascot stage, the cards at the bottom. A custom render box places those blocks inside a scroll
 * view. Status rules and geometry thus stay apart from the providers, and the builder works only
 * on values copied from the build.
 */
#include "app/views/simple/connection.h"

#include <algorithm>
#include <cmath>

#include "app/core/error_messages.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/simple_connection.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/ui/brand_logo.h"
#include "app/ui/dashboard_density.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/screen_links.h"
#include "app/views/simple/common.h"
#include "app/views/simple/connection_banners.h"
#include "app/views/simple/connection_card.h"
#include "app/views/simple/connection_control.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/speed_card.h"
#include "app/views/simple/style.h"
#include "app/views/simple/update_status.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/sliver.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/typography.h"

namespace velquin {

// The three flags are worked out before any case returns, so they are set whichever look is
// chosen. The returns below run in priority order: account, busy, failed, suspended, connected,
// idle.
ConnectionPageStatus connectionPageStatusOf(const ConnectionPageInputs& in) {
    ConnectionPageStatus s;
    s.busy = in.actionLoading || in.core == CoreStatus::connecting;
    // A connected core is not enough: with started false and core connected this stays false, and
    // the page ends in the idle case.
    s.connected =
        in.started && in.active && !in.suspended && in.core == CoreStatus::connected && !s.busy;
    // Busy masks an old error, so a retry shows as connecting. A started session whose core is
    // disconnected counts as failed even when no action reported an error.
    s.failed = !s.busy && (in.actionError || (in.started && in.core == CoreStatus::disconnected));
    using M = PobbiMascotState;
    using E = PobbiMascotExpression;
    using T = ConnectionStatusText;
    // Fills the look and returns a copy of the status with the flags already in it, so each case
    // is a single return.
    auto set = [&s](M m, E e, T t) {
        s.mascot = m;
        s.expression = e;
        s.text = t;
        return s;
    };
    // An inactive account outranks everything else. The busy and failed flags may still be true in
    // the result while the mascot and text describe the account.
    if (!in.active) {
        E e = E::disconnected;
        switch (in.status) {
            case SimpleAccountStatus::guest:
                e = E::guest;
                break;
            case SimpleAccountStatus::noPlan:
                e = E::noPlan;
                break;
            case SimpleAccountStatus::expired:
                e = E::expired;
                break;
            case SimpleAccountStatus::exhausted:
                e = E::exhausted;
                break;
            // Only the face changes while the account loads; the mascot state stays disconnected
            // like the other account cases.
            case SimpleAccountStatus::loading:
                e = E::connecting;
                break;
            case SimpleAccountStatus::unavailable:
                e = E::failed;
                break;
            default:
                break;
        }
        return set(M::disconnected, e, T::account);
    }
    if (s.busy) {
        return set(M::connecting, E::connecting, T::connecting);
    }
    if (s.failed) {
        return set(M::failed, E::failed, T::failed);
    }
    // Comes after the failure case, so an error during suspension shows as failed. The connected
    // flag is already false here because it excludes suspension.
    if (in.suspended) {
        return set(M::disconnected, E::disconnected, T::suspended);
    }
    if (s.connected) {
        // Direct mode changes only the wording; the mascot and the connected flag are the same as
        // in other modes.
        return set(M::connected, E::connected,
                   in.mode == Mode::direct ? T::directRunning : T::connected);
    }
    // The idle look still tells the plans apart: a free account gets the free face, any other
    // active status the paid one.
    return set(M::disconnected, in.status == SimpleAccountStatus::free ? E::free : E::paid,
               T::disconnected);
}

// Maps the kind chosen above to localized words. Only the account kind needs the account itself,
// which supplies its own label.
QString connectionStatusText(ConnectionStatusText text, const SimpleAccountPresentation& account,
                             const AppLocalizations& l10n) {
    switch (text) {
        case ConnectionStatusText::connecting:
            return l10n.connecting();
        case ConnectionStatusText::failed:
            return l10n.simpleConnectionFailed();
        case ConnectionStatusText::suspended:
            return l10n.suspended();
        case ConnectionStatusText::directRunning:
            return l10n.simpleDirectRunning();
        case ConnectionStatusText::connected:
            return l10n.connected();
        case ConnectionStatusText::disconnected:
            return l10n.disconnected();
        case ConnectionStatusText::account:
            return account.connectionLabel(l10n);
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

// ---- layout ----

void RenderConnectionLayout::set(double minHeight, bool horizontal, bool fitMascot) {
    // Runs on each update of the view, so unchanged values must not cost a new layout.
    if (minHeight == minHeight_ && horizontal == horizontal_ && fitMascot == fitMascot_) {
        return;
    }
    minHeight_ = minHeight;
    horizontal_ = horizontal;
    fitMascot_ = fitMascot;
    markNeedsLayout();
}

// Gives a child the page's own parent data type unless it has it already. The layout casts to that
// type without a check, so it relies on this.
void RenderConnectionLayout::setupParentData(engine::RenderObject& child) {
    if (!dynamic_cast<ConnectionParentData*>(child.parentData())) {
        setParentData(child, std::make_unique<ConnectionParentData>());
    }
}

// Sizes the children first and writes their offsets last, since the positions depend on the
// measured heights. Children are taken by position: top, stage, bottom.
void RenderConnectionLayout::performLayout() {
    const engine::BoxConstraints& c = constraints();
    if (children_.size() != 3) {
        setSize(c.smallest());
        return;
    }
    engine::RenderBox& top = *children_[0];
    engine::RenderBox& stage = *children_[1];
    engine::RenderBox& bottom = *children_[2];
    auto offsetOf = [](engine::RenderBox& b) -> engine::Offset& {
        return static_cast<ConnectionParentData*>(b.parentData())->offset;
    };
    const double w = c.maxWidth;
    // Fixes the width exactly and leaves the height free unless a range is given.
    auto at = [](double width, double minH = 0, double maxH = engine::kInfinity) {
        return engine::BoxConstraints(width, width, minH, maxH);
    };
    if (!horizontal_) {
        // Top and bottom go first because the stage receives the height they leave over.
        bottom.layout(at(w), true);
        top.layout(at(w), true);
        const double gap = fitMascot_ ? 10 : 14;
        // An empty top block takes its gap with it, so the stage then starts at 0.
        const double topHeight = top.size().height() > 0 ? top.size().height() + gap : 0;
        // With a minimum height of 600, a bottom of 200, a top of 50 and a gap of 14, the top
        // takes 64 and 322 is left for the stage. Those parts add up to 600 again. The clamp gives
        // 0 when the blocks alone exceed the minimum.
        const double e = std::max(0.0, minHeight_ - bottom.size().height() - topHeight - gap);
        // The leftover is the stage's minimum height. When fitting the mascot it is also the
        // maximum, but that maximum never drops below 96: a leftover of 50 allows 50 to 96.
        // Otherwise the stage may grow and make the page longer.
        stage.layout(at(w, e, fitMascot_ ? std::max(e, 96.0) : engine::kInfinity), true);
        const double stageHeight = stage.size().height();
        setSize(
            c.constrain(engine::Size(w, stageHeight + topHeight + gap + bottom.size().height())));
        offsetOf(top) = engine::Offset(0, 0);
        offsetOf(stage) = engine::Offset(0, topHeight);
        offsetOf(bottom) = engine::Offset(0, topHeight + stageHeight + gap);
        return;
    }
    top.layout(at(w), true);
    // Splits the width after the gap in the ratio 100 to 73. A width of 716 leaves 692, so the
    // stage gets 400 and the bottom block 292. Both clamps keep the widths from going negative
    // when the row is narrower than the gap.
    const double a = std::max(0.0, 100 * (w - kRowGap) / 173);
    const double b = std::max(0.0, w - kRowGap - a);
    stage.layout(at(a), true);
    bottom.layout(at(b), true);
    const double topHeight = top.size().height();
    const double m = std::max(stage.size().height(), bottom.size().height());
    // Unlike the stacked form, the gap under the top block is kept even when that block is empty.
    const double height = std::max(minHeight_, topHeight + kRowGap + m);
    setSize(c.constrain(engine::Size(w, height)));
    // Centres the row in the space under the top block. With a top of 50, a row of 400 and a
    // height of 600, the row starts at 74 + 63 = 137. The shorter of the two blocks is then
    // centred within the row, so a stage of 300 starts at 187.
    const double y = topHeight + kRowGap + (height - (topHeight + kRowGap) - m) / 2;
    offsetOf(top) = engine::Offset(0, 0);
    offsetOf(stage) = engine::Offset(0, y + (m - stage.size().height()) / 2);
    offsetOf(bottom) = engine::Offset(a + kRowGap, y + (m - bottom.size().height()) / 2);
}

void RenderConnectionLayout::paint(engine::PaintingContext& context, engine::Offset offset) {
    defaultPaint(context, offset);
}

engine::RenderObjectPtr ConnectionLayout::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderConnectionLayout>(minHeight, horizontal, fitMascot);
}

// The existing render object is kept and given the new values, so a parameter added to the view
// must be passed here as well as at creation.
void ConnectionLayout::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderConnectionLayout&>(ro).set(minHeight, horizontal, fitMascot);
}

// ---- page ----

namespace {

using engine::make;
using engine::ViewPtr;

// Built once on the first call; later calls return a reference to the same shared glyph.
const orlith::GlyphPtr& shoppingBag() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphBox>(orlith::GlyphRole::body, false, 5, 8.4, 19,
                                                     20.5, 2.5),
            std::make_shared<const orlith::GlyphArc>(orlith::GlyphRole::line, false, 12, 8.4, 4.1,
                                                     M_PI, M_PI),
        });
    return g;
}

const orlith::GlyphPtr& headset() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M4 13 V11 C4 6.6 7.6 3 12 3 C16.4 3 20 6.6 20 11 V17 "
                               "C20 19.2 18.2 21 16 21 H13")),
            std::make_shared<const orlith::GlyphBox>(orlith::GlyphRole::body, false, 3, 11, 8, 18,
                                                     2),
            std::make_shared<const orlith::GlyphBox>(orlith::GlyphRole::body, false, 16, 11, 21, 18,
                                                     2),
        });
    return g;
}

// The live-chat button of the title bar.
class ConnectionSupportButton final : public engine::StatelessView {
public:
    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        orlith::GlyphIcon::Options icon;
        icon.size = 20;
        orlith::IconButton::Options o;
        o.icon = make<orlith::GlyphIcon>(headset(), icon);
        o.tooltip = l10n.platformLiveSupport();
        const ScreenLinks& links = ScreenLinks::of(context);
        // The press comes after build has returned, so the open function is copied into the
        // handler. The context is held by reference and has to outlive the button.
        o.onPressed = [&context, open = links.support.open] { open(context).detach(); };
        ViewPtr button = make<orlith::IconButton>(o, engine::valueKey("connection-support"));
        return links.notifications.unreadDot(std::move(button));
    }
};

// The logo keeps its size while the flexible name gives way, so a long brand name ends in an
// ellipsis on one line.
ViewPtr brandTitle(engine::BuildContext& context, const QString& brand) {
    SimpleTextOptions s;
    s.strong = true;
    engine::Text::Options t;
    t.style = simpleTextStyleOf(context, SimpleTextStyle::pageTitle, s);
    t.maxLines = 1;
    t.overflow = engine::TextOverflow::ellipsis;
    engine::FlexConfig row = engine::rowConfig();
    row.spacing = 8;
    row.mainAxisSize = engine::MainAxisSize::min;
    return engine::row({make<BrandLogo>(28.0, engine::valueKey("connection-brand-logo")),
                        make<engine::Flexible>(make<engine::Text>(brand, t))},
                       row);
}

// A column whose children fill the width and whose height is just what they need.
ViewPtr stretched(std::vector<ViewPtr> children, double spacing) {
    engine::FlexConfig c = engine::columnConfig();
    c.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    c.mainAxisSize = engine::MainAxisSize::min;
    c.spacing = spacing;
    return engine::column(std::move(children), c);
}

}  // namespace

ViewPtr SimpleConnectionView::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const bool platformOnly = ref.watch(platformOnlyProvider);
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    ConnectionPageInputs in;
    in.active = account.active();
    in.status = account.status();
    in.started = ref.watch(isStartProvider);
    // The suspend state is read only after a start, so a stopped session is never reported as
    // suspended.
    in.suspended = in.started && ref.watch(suspendProvider);
    in.core = ref.watch(coreStatusProvider);
    const reactive::AsyncValue<Empty>& action = ref.watch(simpleConnectionActionProvider);
    in.actionLoading = action.isLoading();
    in.actionError = action.hasError();
    const std::exception_ptr error = action.errorOrNull();
    // Selects the mode alone, the one part of the configuration this page uses.
    in.mode = ref.watch(patchClashConfigProvider, [](const auto& c) { return c.mode; });
    const ConnectionPageStatus status = connectionPageStatusOf(in);
    const QString statusText = connectionStatusText(status.text, account, l10n);
    const bool dark = orlith::BuildContextExtension::colorScheme(context).isDark();
    const double topInset = orlith::BuildContextExtension::appBarInset(context);
    const double bottomInset = orlith::BuildContextExtension::bottomInset(context);
    // Hidden while busy, so the message of a previous attempt does not sit beside the connecting
    // state. A failure that comes only from the core has no exception and shows no message here.
    const QString errorText =
        !status.busy && error ? userFacingErrorMessage(error, l10n) : QString();
    const engine::Color errorColor =
        orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(context).error);

    // Captures by value because the frame calls it after this build has returned. It uses the
    // context it is handed, not the outer one.
    auto body = [=](engine::BuildContext& c, const engine::BoxConstraints& constraints) -> ViewPtr {
        const bool wide = SimplePageFrame::isWide(c, constraints);
        const double side = wide ? 32 : 16;
        const double topPad = topInset + (wide ? 18 : 6);
        const double bottomPad = bottomInset + 24;
        const double width = constraints.maxWidth;
        // An unbounded height counts as 0, which leaves the layout without a minimum to fill.
        const double height = constraints.hasBoundedHeight() ? constraints.maxHeight : 0;
        // Wide pages fill the window, so the row can be centred in it; narrow pages take their
        // natural height.
        const double minHeight = wide ? std::max(0.0, height - topPad - bottomPad) : 0;
        // Four fifths of the padded width, up to a cap. On a narrow page 360 wide that is 262.4,
        // cut to 171; at 200 wide it is 134.4.
        const double mascotSize =
            std::max(0.0, std::min(wide ? 240.0 : 171.0, 0.8 * (width - 2 * side)));

        // No spacing between these items: if all of them have no height, the block has none either
        // and the stacked layout drops its gap.
        std::vector<ViewPtr> topItems;
        topItems.push_back(ScreenLinks::of(c).notifications.noticeStrip());
        topItems.push_back(make<SimpleUpdateStatus>(10.0));
        topItems.push_back(make<PlatformMembershipCard>(false));
        ViewPtr topBlock = stretched(std::move(topItems), 0);

        // The control supplies the label, the busy flag and the tap handler; this callback only
        // draws them, so it holds copies of what it needs from the page.
        ViewPtr control = make<SimpleConnectionControl>(
            [status, statusText, mascotSize, dark](const QString& label, bool busy,
                                                   std::function<void()> onTap) -> ViewPtr {
                ViewPtr mascot =
                    make<PobbiMascot>(status.mascot, mascotSize,
                                      dark ? PobbiMascotTheme::dark : PobbiMascotTheme::light,
                                      status.expression, QString());
                orlith::PressSurfaceOptions press;
                press.color = orlith::Color(0, 0, 0, 0);
                press.shape = orlith::AppShape::all(1000);
                press.look = orlith::PressLook::ink;
                // While it connects, a press does nothing but the control keeps the keyboard
                // focus, so the user stays where they were.
                press.onPressed = onTap ? onTap : busy ? std::function<void()>([] {}) : nullptr;
                engine::SemanticsConfiguration sem;
                sem.isButton = true;
                // Follows the real tap handler, not the empty one used while busy, so assistive
                // technology sees a disabled button with no tap action during that time.
                sem.isEnabled = onTap != nullptr;
                sem.label = label;
                sem.value = statusText;
                sem.mergesDescendants = true;
                if (onTap) {
                    sem.actions[engine::SemanticsAction::tap] = onTap;
                }
                return make<engine::Semantics>(
                    sem, make<orlith::PressSurface>(press, std::move(mascot),
                                                    engine::valueKey("connection-mascot-toggle")));
            });
        engine::FlexConfig stageColumn = engine::columnConfig();
        stageColumn.mainAxisSize = engine::MainAxisSize::min;
        stageColumn.spacing = 15;
        // The state is a live region: a screen reader reads "Connected" out when it comes.
        engine::SemanticsConfiguration live;
        live.liveRegion = true;
        ViewPtr badge = make<engine::Semantics>(
            live, make<SimpleStatusBadge>(statusText, status.connected,
                                          engine::valueKey("connection-status")));
        // Sets only a minimum height, so a small mascot does not shrink the stage and larger text
        // can still extend it.
        ViewPtr stage = make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, engine::kInfinity, wide ? 280 : 222, engine::kInfinity),
            make<engine::Center>(engine::column({control, badge}, stageColumn,
                                                engine::valueKey("connection-mascot-content"))),
            engine::valueKey("connection-mascot-stage"));

        std::vector<ViewPtr> bottomItems;
        if (!errorText.isEmpty()) {
            engine::Text::Options t;
            t.style = orlith::textStyleOf(c, orlith::AppTextStyle::subheadline);
            t.style.color = errorColor;
            t.align = engine::TextAlign::center;
            bottomItems.push_back(make<engine::Text>(errorText, t));
        }
        // The inner column spaces the two cards by 14, and the banners follow with no added gap,
        // so an empty banner area leaves no blank strip. The outer spacing of 14 separates the
        // error message, when there is one, from the cards.
        bottomItems.push_back(stretched(
            {stretched(
                 {make<engine::RepaintBoundary>(make<SimpleConnectionCard>(false)),
                  make<engine::RepaintBoundary>(make<SimpleNetworkSpeedCard>(status.connected))},
                 14),
             make<ConnectionBanners>(true)},
            0));
        ViewPtr bottomBlock = stretched(std::move(bottomItems), 14);

        // The three blocks are one box inside the scroll view, so content taller than the minimum
        // height scrolls as a whole.
        return make<engine::CustomScrollView>(std::vector<ViewPtr>{
            make<engine::SliverPadding>(engine::EdgeInsets{side, topPad, side, bottomPad},
                                        make<engine::SliverToBoxAdapter>(make<ConnectionLayout>(
                                            topBlock, stage, bottomBlock, minHeight, wide)))});
    };

    Scaffold::Options o;
    o.titleView = brandTitle(context, l10n.brandName());
    orlith::IconButtonData store;
    store.glyph = shoppingBag();
    store.tooltip = l10n.simpleStore();
    // Holds the context and the ref by reference and uses them at press time, so both must stay
    // valid for as long as the button can be pressed.
    store.onPressed = std::make_shared<const std::function<void()>>(
        [&context, &ref] { openSimpleStore(context, ref); });
    o.actions = {store};
    o.extraActions.push_back(ScreenLinks::of(context).draw.button());
    o.extraActions.push_back(make<ConnectionSupportButton>());
    // Never below 1: a text scale of 0.85 gives 1, while 1.5 is passed on unchanged.
    const double scale = std::max(1.0, orlith::MediaQuery::textScaleOf(context));
    return make<Scaffold>(
        make<DashboardDensityScope>(DashboardDensity::mobile, scale,
                                    make<SimplePageFrame>(platformOnly, std::move(body))),
        l10n.brandName(), std::move(o));
}

}  // namespace velquin
