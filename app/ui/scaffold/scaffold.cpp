/*
 * Assembles a page's bar, body and foot for the orlith scaffold and runs the page's search mode.
 * `build` decides where search and confirmation go, then hands the bar a builder that reads the
 * state's current fields when it runs. Entering or leaving search follows one order: measure,
 * change the query, start the motion, raise the bar revision. The motion and its clock are shared
 * with the search layer and with the bar items that fade or swell beneath it. Callbacks given to
 * views, notifiers and the key handler hold weak references, so one that fires after the state is
 * gone does nothing.
 */
#include "app/ui/scaffold/scaffold.h"

#include "app/ui/scaffold/bar_actions.h"
#include "app/ui/scaffold/scaffold_search.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/text/value.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/bar_item_presence.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/popup_anchor.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/sheet_navigator.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/ui_localizations.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace ScaffoldGlyphs {
namespace {
orlith::GlyphShapePtr stroke(std::vector<orlith::GlyphVertex> v) {
    return std::make_shared<const orlith::GlyphPolyline>(orlith::GlyphRole::line, false,
                                                         std::move(v), false);
}
}  // namespace

const orlith::GlyphPtr& search() {
    // Built on the first call and shared by later ones, like the other glyphs here. The handle
    // starts on the circle's edge along the diagonal: 10.3 + 6.9 × 0.707 ≈ 15.18.
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, false, 10.3, 10.3, 6.9),
                                           stroke({{15.18, 15.18}, {20.6, 20.6}})});
    return g;
}
const orlith::GlyphPtr& close() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{6, 6}, {18, 18}}), stroke({{18, 6}, {6, 18}})});
    return g;
}
const orlith::GlyphPtr& backArrow() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{5, 12}, {19, 12}}),
                                           stroke({{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}})},
        true);
    return g;
}
const orlith::GlyphPtr& backChevron() {
    // The head of `backArrow` without its shaft, moved 3.75 to the right so that its span from
    // 8.75 to 15.25 is centred on 12.
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{15.25, 5.5}, {8.75, 12, 0.4}, {15.25, 18.5}})},
        true);
    return g;
}
const orlith::GlyphPtr& more() {
    // Three equal dots at x 12, spaced 7.8 apart and symmetric about y 12.
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 4.2, 1.65),
                                           std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 12, 1.65),
                                           std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 19.8, 1.65)});
    return g;
}
}  // namespace ScaffoldGlyphs

// Puts the same separator view between neighbours, none before the first or after the last: three
// items give five entries, an empty list stays empty.
std::vector<ViewPtr> separatedBy(std::vector<ViewPtr> items, const ViewPtr& separator) {
    std::vector<ViewPtr> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.push_back(separator);
        out.push_back(std::move(items[i]));
    }
    return out;
}

// The edge gap is added even to an empty list; `buildBar` relies on this when search covers the
// actions and just the gap should remain.
std::vector<ViewPtr> genActions(std::vector<ViewPtr> items) {
    auto out = separatedBy(std::move(items), make<engine::SizedBox>(8.0, std::nullopt));
    out.push_back(make<orlith::ActionEdgeGap>());
    return out;
}

namespace {

// A page outside any modal route cannot be popped, so it gets no implied back button and its
// search does not dock as a pushed page's would.
bool routeCanPop(engine::BuildContext& context) {
    auto* route = engine::ModalRoute::of(context);
    if (!route)
        return false;
    return route->impliesAppBarDismissal();
}

// A bar button that swells when pressed; `icon` replaces the data's glyph.
ViewPtr barButton(const orlith::IconButtonData& data, ViewPtr icon = nullptr) {
    // No swelling for a button that has no callback or is loading.
    orlith::ElasticPressOptions press;
    press.enabled = data.onPressed && !data.isLoading;
    return make<orlith::ElasticPress>(make<orlith::AppBarActionButton>(data, std::move(icon)),
                                      press);
}

ViewPtr barItem(ViewPtr child) {
    return make<orlith::BarItemPresence>(orlith::PresenceKind::item, std::move(child));
}

bool applePlatform(engine::BuildContext& context) {
    const auto platform = orlith::Theme::of(context)->platform();
    return platform == orlith::TargetPlatform::iOS || platform == orlith::TargetPlatform::macOS;
}

// Whether the page is the one the user is looking at: active in its page scope and its route
// topmost in every navigator up the tree.
bool isFrontmost(engine::BuildContext& context) {
    // Without a scope, or with one that leaves `isActive` unset, the page counts as active.
    if (auto* e = context.getElementForInheritedViewOfExactType<orlith::PageActivityScope>()) {
        const auto& scope = static_cast<const orlith::PageActivityScope&>(e->view());
        if (!scope.isActive.value_or(true))
            return false;
    }
    // Climbs from the page's route to the one that holds its navigator, and so on outwards. A page
    // on top of a nested navigator still fails here when a route of an outer navigator covers it.
    // The climb ends with true when no enclosing route is left.
    const engine::BuildContext* at = &context;
    while (auto* route = engine::ModalRoute::enclosing(*at)) {
        if (!route->isCurrent())
            return false;
        auto* navigator = route->navigator();
        if (!navigator)
            break;
        at = &navigator->context();
    }
    return true;
}

// The page's live state. `search_` is a copy of the page's search options whose query belongs to
// this object: its presence, even when empty, means that search mode is on, while the typed text
// lives in `searchController_`. Handlers rely on `compactBar_` and `dockedSearch_` as the last
// `build` left them.
class ScaffoldState final : public engine::TickerProviderState<Scaffold> {
public:
    void initState() override {
        // Copied before anything else because `searching()` below reads it. This is also where a
        // query given by the page can turn search on; later updates keep the state's own.
        search_ = view().options.search;
        searchClock_ = engine::AnimationController::unbounded(*this);
        auto weakState = weakSelf();
        searchClock_->addStatusListener([weakState](engine::AnimationStatus status) {
            auto* s = weakState.get();
            // A running clock settles nothing. Once it stops, the settled flag follows the mode,
            // so it becomes true after opening and false after closing.
            if (!s || status == engine::AnimationStatus::forward ||
                status == engine::AnimationStatus::reverse)
                return;
            s->setSearchSettled(s->searching());
        });
        // A page may arrive already searching: its field shows at once.
        if (searching()) {
            searchMotion_->jumpTo(true);
            // Set directly, since `setSearchSettled` may raise `barRevision_`, which is not made
            // until further down.
            searchSettled_ = true;
        }
        focusListener_ = searchFocus_->addListener([weakState] {
            if (auto* s = weakState.get(); s && s->mounted())
                s->handleSearchFocusChange();
        });
        loading_ = std::make_shared<engine::ValueNotifier<bool>>(view().options.loading);
        barRevision_ = std::make_shared<engine::ValueNotifier<int>>(0);
        if (auto* manager = engine::FocusManager::of(context())) {
            // Held weakly so that `dispose` can tell whether the manager still exists before it
            // removes the handler registered under `this`.
            keyboard_ = manager->weak();
            auto self = weakSelf();
            manager->addKeyHandler(this, [self](const engine::KeyEvent& event) {
                auto* s = self.get();
                return s && s->handleSearchShortcut(event);
            });
        }
    }
    void didUpdateView(const Scaffold& old) override {
        const auto& search = view().options.search;
        if (search) {
            // Takes the page's new callback but keeps the current query, so a rebuild of the
            // parent neither opens nor closes search. When search options appear on a page that
            // had none, search starts closed, whatever query they carry.
            search_ = search->withQuery(search_ ? search_->query : std::nullopt);
        } else if (search_) {
            // Without a search state the motion jumps closed.
            search_.reset();
            // The search layer is about to leave the bar, so there is nothing to animate. The
            // clock goes back to zero with the jump so that no time from an earlier move remains.
            searchMotion_->jumpTo(false);
            searchClock_->setValue(0);
            setSearchSettled(false);
        }
        if (old.options.loading != view().options.loading)
            loading_->setValue(view().options.loading);
    }
    // Undoes the registrations of `initState` while the members they use still exist. The clock
    // was made with this state as its ticker provider, so it is stopped and released before the
    // base class is disposed.
    void dispose() override {
        if (auto* manager = keyboard_.get())
            manager->removeKeyHandler(this);
        searchFocus_->removeListener(focusListener_);
        searchClock_->stop();
        searchClock_.reset();
        TickerProviderState::dispose();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& o = view().options;
        const auto surface = orlith::ScaffoldSurface::of(context);
        const bool mobile = orlith::ViewScope::isMobileOf(context);
        const bool canPop = routeCanPop(context);
        // A form sheet with a confirmation and no search shows Cancel and the confirmation at its
        // foot. The flag is passed on so that the bar then leaves out both its close button and
        // the confirmation, which would otherwise appear twice.
        const bool footActions = surface.inSheet && o.confirmation && !o.search && surface.sheet &&
                                 surface.sheet->type == orlith::SheetType::formSheet;
        // Both results are kept as members because key, focus and button handlers need them
        // between builds. They are set before the bar's builder is made, as it reads them too.
        compactBar_ = orlith::isCompactBar(context, mobile);
        dockedSearch_ = search_ && searchDocked(surface, mobile, canPop);
        // Secondary pages, compact sheets and pushed mobile pages, take the headline style for
        // their title in place of the page title style.
        const bool secondary = surface.isCompact || (!surface.inSheet && mobile && canPop);

        orlith::OrlithScaffold::Parts parts;
        auto self = weakSelf();
        parts.appBar =
            std::static_pointer_cast<const orlith::ScaffoldBar>(make<orlith::ScaffoldBar>(
                surface.isCompact, barRevision_,
                [self, surface, footActions, secondary,
                 canPop](engine::BuildContext& c) -> ViewPtr {
                    // The bar may run its builder after this state is gone; an empty box then
                    // stands in for the bar.
                    auto* s = self.get();
                    if (!s)
                        return make<engine::SizedBox>(0.0, 0.0);
                    return s->buildBar(c, surface, footActions, secondary, canPop);
                },
                loading_));
        parts.body = make<orlith::SortModeScope>(false, view().body);
        if (footActions)
            parts.footActions = buildFootActions(context, *o.confirmation);
        if (dockedSearch_)
            parts.foot = buildDockedSearch();
        return make<orlith::OrlithScaffold>(std::move(parts));
    }

private:
    engine::WeakRef<ScaffoldState> weakSelf() { return weak(this); }

    // A counter rather than a flag, so that two changes in a row still give two different values.
    void barChanged() { barRevision_->setValue(barRevision_->value() + 1); }

    // A compact sheet docks the search at its foot; a side sheet, or a page that keeps it in
    // the bar, never does; otherwise a pushed page on a mobile view does.
    bool searchDocked(const orlith::ScaffoldSurface& surface, bool mobile, bool canPop) const {
        // Tested first, so `keepSearchInBar` has no effect on a compact sheet.
        if (surface.isCompact)
            return true;
        if (view().options.keepSearchInBar || surface.inSheet)
            return false;
        return mobile && canPop;
    }

    // Tests that a query is present, not that it has text: `enterSearch` sets an empty one to turn
    // the mode on.
    bool searching() const { return search_ && search_->query.has_value(); }

public:
    // Leaves search mode: the field empties (the page hears the empty query), loses focus and
    // the field turns back into the button.
    void handleExitSearching() {
        if (!searching() || !mounted() || exitingSearch_)
            return;
        // Taking the focus away below would otherwise leave a second time.
        exitingSearch_ = true;
        // Measured while the field is still in its open place, before clearing and closing can
        // change it. The closing motion uses this rectangle together with the button's, taken on
        // entry.
        if (searchOrigin_)
            searchOrigin_ = searchOrigin_->withField(measure(fieldKey_));
        handleClearInput();
        searchFocus_->unfocus();
        // Must come before `moveSearch` and `barChanged`: with animations disabled the former
        // copies `searching()` into the settled flag, and the bar is built from the same test.
        search_->query.reset();
        exitingSearch_ = false;
        moveSearch(false);
        barChanged();
    }

    bool searchSettled() const { return searchSettled_; }

private:
    // Raises the bar revision just when the flag changes, since that decides whether covered items
    // are in the bar. `moveSearch` writes the flag directly instead, as both of its callers raise
    // the revision themselves.
    void setSearchSettled(bool settled) {
        if (settled == searchSettled_)
            return;
        searchSettled_ = settled;
        if (mounted())
            barChanged();
    }

    void handleClearInput() {
        // Empties the field first, so a page that reacts to the empty query finds the text already
        // gone.
        searchController_->setValue({});
        if (search_ && search_->onSearch)
            search_->onSearch(QString());
    }

    // A docked field stays in place when cancelled, so unlike `handleExitSearching` this leaves
    // the query and the motion alone.
    void handleCancelDockedSearch() {
        handleClearInput();
        searchFocus_->unfocus();
    }

    // On a wide bar an empty field that loses focus leaves search; with text, or on a
    // compact bar, search stays on.
    void handleSearchFocusChange() {
        if (searchFocus_->hasFocus() || !searching() || compactBar_)
            return;
        if (searchController_->text().isEmpty())
            handleExitSearching();
    }

    // Callers change the query first and raise the bar revision afterwards. Clearing the settled
    // flag at once brings the covered items back into the bar, where they can fade during the
    // motion.
    void moveSearch(bool open) {
        searchSettled_ = false;
        if (orlith::BuildContextExtension::disableAnimations(context())) {
            // No clock will run to report the end, so the final pose and the settled flag are set
            // here.
            searchMotion_->jumpTo(open);
            searchClock_->setValue(0);
            searchSettled_ = searching();
            return;
        }
        // The kind of motion depends on what was measured on entry: whether there is an origin at
        // all, whether the search button stood alone, and the shape of the leading button on a
        // compact bar.
        const SearchReturn kind =
            searchReturnFor(searchOrigin_.has_value(), searchOrigin_ && searchOrigin_->single,
                            compactBar_, searchOrigin_ && searchOrigin_->leadingSquare);
        // The clock is read before it is reset: its value tells the motion how far the running
        // move has come. A move turned round at 0.2 passes 0.2 here; resetting first would pass 0.
        searchMotion_->moveTo(searchClock_->value(), open, kind);
        searchClock_->setValue(0);
        // Built from `move()` after `moveTo`, so the clock runs for the new move and not the one
        // it replaced.
        searchClock_->animateWith(std::make_shared<SearchClock>(searchMotion_->move()));
    }

    // A box's rectangle in the bar stack's coordinates; none when it is not laid out.
    std::optional<QRectF> measure(const std::shared_ptr<const engine::GlobalKey<>>& key) const {
        // `barKey_` is attached only while search lives in the bar, so with no search or a docked
        // one this gives none.
        auto* element = key->currentContext();
        auto* bar = barKey_->currentContext();
        if (!element || !bar)
            return std::nullopt;
        auto* box = dynamic_cast<engine::RenderBox*>(element->findRenderObject());
        auto* stack = dynamic_cast<engine::RenderBox*>(bar->findRenderObject());
        // A position can be computed only for a box that has been laid out and is still in the
        // tree.
        if (!box || !stack || !box->hasSize() || !box->attached())
            return std::nullopt;
        // Relative to the stack and not to the window, so the rectangle stays right wherever the
        // page itself is placed.
        return QRectF(box->localToGlobal({0, 0}, stack), box->size());
    }

    std::optional<SearchOrigin> measureSearchOrigin() const {
        // The lead slot is required, the other two are optional: `searchLeadKey_` is attached just
        // when the search button shares a group, `leadingKey_` just on a compact bar with a
        // leading button.
        const auto slot = measure(leadKey_);
        if (!slot)
            return std::nullopt;
        return SearchOrigin::of(*slot, measure(searchLeadKey_), measure(leadingKey_));
    }

    ViewPtr buildDockedSearch() {
        auto self = weakSelf();
        // Looks up `search_` when the user types instead of capturing the callback now, so a
        // callback replaced by `didUpdateView` takes effect without a new field.
        auto onSearch = [self](const QString& q) {
            if (auto* s = self.get(); s && s->search_ && s->search_->onSearch)
                s->search_->onSearch(q);
        };
        return make<DockedSearch>(searchController_, searchFocus_.get(), onSearch, [self] {
            if (auto* s = self.get(); s && s->mounted())
                s->handleCancelDockedSearch();
        });
    }

    // Builds the layer that lies over the app bar. It is made whether search is open or closed,
    // with `searching` telling the layer which, so that the closing motion still has a field to
    // draw.
    ViewPtr buildBarSearch(engine::BuildContext& c, bool compact) {
        const auto& o = view().options;
        BarSearchLayer layer;
        layer.motion = searchMotion_;
        layer.clock = searchClock_;
        layer.searching = searching();
        layer.compact = compact;
        layer.origin = searchOrigin_;
        layer.fieldKey = fieldKey_;
        BarActionFold fold;
        // On a compact bar the cancel button takes the slot that the search button would. Three
        // search actions then need 4 slots, so one stays and two fold; on a wide bar all three
        // stay.
        fold.hasSearchButton = compact;
        fold.actions = o.searchActions;
        const auto folded = foldBarActions(fold);
        for (const auto& a : folded.kept)
            layer.companions.push_back(barButton(a));
        if (!folded.folded.empty()) {
            std::vector<orlith::PopupMenuItemPtr> menu;
            for (const auto& a : folded.folded) {
                orlith::PopupMenuItem item;
                item.label = a.tooltip.value_or(QString());
                item.glyph = a.glyph;
                // An action that is loading or has no callback keeps its menu row but gets no
                // handler. The capture shares ownership of the function, so it outlives this list.
                if (a.onPressed && !a.isLoading)
                    item.onPressed = [f = a.onPressed] { (*f)(); };
                menu.push_back(orlith::PopupMenuItem::make(std::move(item)));
            }
            layer.companions.push_back(make<orlith::ElasticPress>(overflowButton(c, menu)));
        }
        auto self = weakSelf();
        // Just the compact bar gets a cancel button. On a wide bar search is left by a back
        // request or when the empty field loses focus.
        if (compact) {
            orlith::IconButtonData cancel;
            cancel.glyph = ScaffoldGlyphs::close();
            cancel.tooltip = orlith::UiLocalizations::of(c).cancel();
            cancel.onPressed = std::make_shared<const std::function<void()>>([self] {
                if (auto* s = self.get())
                    s->handleExitSearching();
            });
            layer.cancel = barButton(cancel);
        }
        orlith::SearchField::Options field;
        field.controller = searchController_;
        field.focusNode = searchFocus_.get();
        // Asks for focus when the field is built in search mode, which also covers a page that
        // arrives already searching.
        field.autofocus = searching();
        field.height = 44.0;
        field.onChanged = [self](const QString& q) {
            if (auto* s = self.get(); s && s->search_ && s->search_->onSearch)
                s->search_->onSearch(q);
        };
        layer.field = make<orlith::SearchField>(std::move(field));
        return buildBarSearchLayer(std::move(layer));
    }

    // Does nothing for a docked field, which is permanently visible and has no mode to enter. When
    // search is already on, it just returns the focus to the field.
    void enterSearch() {
        if (!search_ || !mounted() || dockedSearch_)
            return;
        if (searching()) {
            searchFocus_->requestFocus();
            return;
        }
        // Measured before the mode changes, while the search button still lies at rest; once
        // search settles, the button leaves the bar and could no longer be measured.
        searchOrigin_ = measureSearchOrigin();
        // An empty query, as opposed to none, switches search mode on. `moveSearch` and the new
        // bar read it, so it is set ahead of both.
        search_->query = QString();
        searchController_->setValue({});
        moveSearch(true);
        barChanged();
    }

    // Returns true only when the key was used here; false leaves it to others. Pages lower in the
    // stack have handlers of their own, hence the check that this page is frontmost.
    bool handleSearchShortcut(const engine::KeyEvent& event) {
        if (event.type != engine::KeyEventType::down || !search_ || !mounted())
            return false;
        // Tests the Ctrl bit alone, so Ctrl+F still matches when Shift is held too.
        if (event.key != Qt::Key_F || !(event.modifiers & Qt::ControlModifier))
            return false;
        if (!isFrontmost(context()))
            return false;
        if (searching() || dockedSearch_) {
            // With a field already on screen the shortcut selects its whole text, so that typing
            // replaces the old query.
            searchFocus_->requestFocus();
            const int length = static_cast<int>(searchController_->text().size());
            searchController_->setSelection({0, length});
        } else {
            enterSearch();
        }
        return true;
    }

    ViewPtr buildBar(engine::BuildContext& c, const orlith::ScaffoldSurface& surface,
                     bool footActions, bool secondary, bool canPop) {
        const auto& o = view().options;
        // Search that is docked at the foot leaves the bar's leading view, title and actions
        // untouched, so the wrapping below applies only when this holds.
        const bool inBar = search_ && !dockedSearch_;
        // Once search has settled open, the items it covers leave the bar.
        const bool covered = inBar && searching() && searchSettled_;
        orlith::AppBar::Options bar;
        ViewPtr leading = buildLeading(c, surface, footActions, canPop);
        // On a compact bar the field spreads over the leading button and the title, so both fade
        // beneath it. A wide bar leaves them in view. The key lets `measureSearchOrigin` find the
        // button.
        if (leading && inBar && compactBar_) {
            leading = underBarSearch(
                searchMotion_, searchClock_, SearchChannel::leadingOpacity, searching(),
                make<engine::KeyedSubtree>(
                    searchSwell(
                        searchMotion_, searchClock_, 44, 0, {},
                        [](const SearchFrame& f) { return f[SearchChannel::lift]; }, leading),
                    leadingKey_));
            // An empty box of the button's size keeps the leading slot, and with it the layout,
            // while the button itself is out of the bar.
            if (covered)
                leading = make<engine::SizedBox>(44.0, 44.0);
        }
        if (leading) {
            bar.leading = barItem(make<engine::Center>(leading));
            bar.titleSpacing = 0.0;
        }
        ViewPtr title = o.titleView ? o.titleView : engine::text(view().title);
        if (leading && !surface.isCompact)
            title = make<engine::Padding>(engine::EdgeInsets{0, 0, compactBar_ ? 16.0 : 20.0, 0},
                                          title);
        // Once covered, the title shrinks to nothing; until then it fades with the motion.
        if (inBar && compactBar_)
            title = covered ? make<engine::SizedBox>(0.0, 0.0)
                            : underBarSearch(searchMotion_, searchClock_,
                                             SearchChannel::titleOpacity, searching(), title);
        bar.title = make<orlith::BarItemPresence>(orlith::PresenceKind::title, title);
        bar.titleTextStyle = orlith::textStyleOf(
            c, secondary ? orlith::AppTextStyle::headline : orlith::AppTextStyle::pageTitle, true);
        if (surface.isCompact) {
            bar.centerTitle = true;
            bar.toolbarHeight = orlith::ScaffoldBar::kDockedHeight;
        }
        // While covered, the action list holds nothing but its edge gap.
        bar.actions = covered ? genActions({}) : buildActions(c, footActions);
        ViewPtr appBar = make<orlith::TonalButtonTheme>(false, true, orlith::TonalButtonSize::bar,
                                                        make<orlith::AppBar>(std::move(bar)));
        // With no search in the bar there is no layer to stack, so the app bar is used as it is.
        if (!inBar)
            return appBar;
        std::vector<ViewPtr> stack{appBar,
                                   engine::Positioned::fill(buildBarSearch(c, compactBar_))};
        if (searching()) {
            // The next back request leaves search instead of the page.
            auto self = weakSelf();
            stack.push_back(make<orlith::BackLayerScope>([self] {
                if (auto* s = self.get())
                    s->handleExitSearching();
            }));
        }
        // `barKey_` sits on the stack that holds both the app bar and the field, so button and
        // field rectangles share one coordinate system. Moving the key would shift what `measure`
        // returns.
        return make<engine::Stack>(std::move(stack), engine::Alignment::topLeft(),
                                   engine::StackFit::passthrough, engine::Clip::none, barKey_);
    }

    std::vector<ViewPtr> buildActions(engine::BuildContext& c, bool footActions) {
        const auto& o = view().options;
        std::optional<orlith::IconButtonData> searchButton;
        // Present also while search is open, until it settles: the motion needs the button under
        // the field.
        if (search_ && !dockedSearch_) {
            orlith::IconButtonData d;
            d.glyph = ScaffoldGlyphs::search();
            d.tooltip = orlith::UiLocalizations::of(c).search();
            auto self = weakSelf();
            d.onPressed = std::make_shared<const std::function<void()>>([self] {
                if (auto* s = self.get())
                    s->enterSearch();
            });
            searchButton = std::move(d);
        }

        // The search button takes a slot but is not a candidate, so it cannot fold. The
        // confirmation is left out when the sheet's foot shows it.
        BarActionFold fold;
        fold.hasSearchButton = searchButton.has_value();
        fold.actions = o.actions;
        fold.takenSlots = static_cast<int>(o.extraActions.size());
        fold.primary = o.primaryAction;
        if (!footActions)
            fold.confirmation = o.confirmation;
        fold.hasMenuItems = !o.menuItems.empty();
        const auto folded = foldBarActions(fold);

        std::vector<orlith::IconButtonData> buttons;
        // Search goes first, which the code below depends on: it treats index 0 as the search
        // button whenever there is one.
        if (searchButton)
            buttons.push_back(*searchButton);
        buttons.insert(buttons.end(), folded.kept.begin(), folded.kept.end());

        std::vector<ViewPtr> items;
        std::size_t next = 0;
        // The first two buttons share one tonal group and the rest stand alone. Search with two
        // kept actions gives a group of two and one single button.
        if (buttons.size() >= 2) {
            ViewPtr first = make<orlith::AppBarActionButton>(buttons[0]);
            // Inside a group the search button has its own key, because `leadKey_` further down
            // marks the whole group.
            if (searchButton)
                first = make<engine::KeyedSubtree>(
                    searchLead(searchMotion_, searchClock_, std::move(first)), searchLeadKey_);
            items.push_back(make<orlith::TonalButtonGroup>(
                orlith::TonalButtonSize::bar,
                std::vector<ViewPtr>{first, make<orlith::AppBarActionButton>(buttons[1])}));
            next = 2;
        }
        const bool grouped = next == 2;
        // Starts at 2 after a group and at 0 otherwise, so a lone button goes through here.
        for (; next < buttons.size(); ++next) {
            // A lone search button's glyph fades with the motion.
            ViewPtr icon;
            if (searchButton && next == 0)
                icon = searchGlyph(searchMotion_, searchClock_,
                                   make<orlith::GlyphIcon>(ScaffoldGlyphs::search()));
            items.push_back(barButton(buttons[next], std::move(icon)));
        }
        if (searchButton) {
            // The lead slot (the search button, alone or in its group) swells and fades under
            // search, the other actions fade.
            for (std::size_t i = 0; i < items.size(); ++i) {
                // The slot is 44 wide for one button and 88 for a group of two.
                if (i == 0) {
                    std::function<std::optional<SearchOrigin>()> origin;
                    if (!grouped)
                        origin = [self = weakSelf()]() -> std::optional<SearchOrigin> {
                            auto* s = self.get();
                            return s ? s->searchOrigin_ : std::nullopt;
                        };
                    ViewPtr slot = searchSwell(
                        searchMotion_, searchClock_, grouped ? 88 : 44, grouped ? 44 : 0,
                        std::move(origin),
                        [](const SearchFrame& f) {
                            return f[SearchChannel::lift] + f[SearchChannel::actionSwell];
                        },
                        items[i]);
                    // The key wraps the swelling slot, and its rectangle is the one
                    // `measureSearchOrigin` cannot do without.
                    items[i] =
                        underBarSearch(searchMotion_, searchClock_, SearchChannel::leadOpacity,
                                       searching(), make<engine::KeyedSubtree>(slot, leadKey_));
                } else
                    items[i] = underBarSearch(searchMotion_, searchClock_,
                                              SearchChannel::actionsOpacity, searching(), items[i]);
            }
        }
        for (const auto& extra : o.extraActions)
            items.push_back(make<orlith::ElasticPress>(extra));
        std::vector<orlith::PopupMenuItemPtr> menu;
        // Folded actions come before the page's own menu items, in the order `foldBarActions` left
        // them.
        for (const auto& a : folded.folded) {
            orlith::PopupMenuItem item;
            item.label = a.tooltip.value_or(QString());
            item.glyph = a.glyph;
            if (a.onPressed && !a.isLoading)
                item.onPressed = [f = a.onPressed] { (*f)(); };
            menu.push_back(orlith::PopupMenuItem::make(std::move(item)));
        }
        for (const auto& m : o.menuItems)
            menu.push_back(m);
        // The menu has entries exactly when `folded.overflow` is true, so the button appears in
        // the cases for which the fold kept a slot.
        if (!menu.empty())
            items.push_back(make<orlith::ElasticPress>(overflowButton(c, menu)));
        // The actions recede with the page while a sheet covers it.
        const engine::DoubleAnimationPtr opacity = actionsOpacity(c);
        for (auto& item : items)
            item = barItem(make<engine::FadeTransition>(opacity, std::move(item)));
        return genActions(std::move(items));
    }

    ViewPtr overflowButton(engine::BuildContext& c, std::vector<orlith::PopupMenuItemPtr> menu) {
        // Resolved here because the button's builder receives just the `open` callback and no
        // context.
        const QString tooltip = orlith::UiLocalizations::of(c).more();
        return make<orlith::PopupAnchor>(
            [tooltip](std::function<void()> open) -> ViewPtr {
                // `open` becomes the button's press handler, so pressing it shows the menu; the
                // entries are captured by value and last as long as the anchor.
                orlith::IconButton::Options b;
                b.onPressed = std::move(open);
                b.icon =
                    make<orlith::BarItemGlyph>(make<orlith::GlyphIcon>(ScaffoldGlyphs::more()));
                b.tooltip = tooltip;
                return make<orlith::IconButton>(std::move(b));
            },
            [menu](engine::BuildContext&) -> ViewPtr { return make<orlith::PopupMenu>(menu); },
            orlith::PopupPlacement::overAnchorEnd);
    }

    // Picks one leading button by a fixed precedence: a sheet's close, then `onClose`, then
    // `onBack`, then the implied back of a route that can be popped. Otherwise there is none.
    // Inside a sheet the page's own callbacks are not consulted.
    ViewPtr buildLeading(engine::BuildContext& c, const orlith::ScaffoldSurface& surface,
                         bool footActions, bool canPop) {
        const auto& o = view().options;
        const auto& texts = orlith::UiLocalizations::of(c);
        // Captures by reference, which holds because it is called only within this method; the
        // action itself is moved into shared storage and may live longer.
        auto closeButton = [&](std::function<void()> action) -> ViewPtr {
            orlith::IconButtonData d;
            d.glyph = ScaffoldGlyphs::close();
            d.onPressed = std::make_shared<const std::function<void()>>(std::move(action));
            d.tooltip = texts.close();
            return barButton(d);
        };
        if (surface.inSheet) {
            // The foot already offers Cancel, which closes the sheet the same way.
            if (footActions)
                return nullptr;
            auto self = weakSelf();
            return closeButton([self] {
                if (auto* s = self.get(); s && s->mounted())
                    orlith::BuildContextExtension::safeNestedPop(s->context());
            });
        }
        if (o.onClose)
            return closeButton(o.onClose);
        std::function<void()> back;
        if (o.onBack) {
            auto self = weakSelf();
            // The page's callback is copied, so it runs as it was at build time, and not at all
            // once the page is unmounted.
            back = [self, f = o.onBack] {
                if (auto* s = self.get(); s && s->mounted())
                    f();
            };
        } else if (canPop) {
            auto self = weakSelf();
            back = [self] {
                // The navigator is looked up on the press, so the handler keeps no pointer to it
                // between builds.
                if (auto* s = self.get(); s && s->mounted())
                    if (auto* nav = engine::Navigator::of(s->context()))
                        nav->maybePop();
            };
        } else {
            return nullptr;
        }
        // The flat form shows the arrow on every platform and skips the tonal bar button; the
        // usual form below shows a chevron on iOS and macOS.
        if (o.flatBack) {
            orlith::IconButton::Options b;
            b.onPressed = back;
            b.icon = make<orlith::GlyphIcon>(ScaffoldGlyphs::backArrow(),
                                             orlith::GlyphIcon::Options{{}, 18.0, {}});
            b.tooltip = texts.back();
            orlith::ElasticPressOptions press;
            return make<orlith::ElasticPress>(make<orlith::IconButton>(std::move(b)), press);
        }
        orlith::IconButtonData d;
        d.glyph = applePlatform(c) ? ScaffoldGlyphs::backChevron() : ScaffoldGlyphs::backArrow();
        d.onPressed = std::make_shared<const std::function<void()>>(back);
        d.tooltip = texts.back();
        return barButton(d);
    }

    ViewPtr buildFootActions(engine::BuildContext& c, const orlith::IconButtonData& confirm) {
        const auto& texts = orlith::UiLocalizations::of(c);
        orlith::LabelButtonOptions cancel;
        cancel.onTap = [self = weakSelf()] {
            if (auto* s = self.get(); s && s->mounted())
                orlith::BuildContextExtension::safeNestedPop(s->context());
        };
        orlith::LabelButtonOptions ok;
        // While loading, or without a callback, the handler stays unset, so a second tap cannot
        // start the action again. The spinner below then replaces the label if it is loading.
        if (confirm.onPressed && !confirm.isLoading)
            ok.onTap = [f = confirm.onPressed] { (*f)(); };
        ViewPtr okLabel = confirm.isLoading ? make<orlith::ActivityIndicator>(24.0)
                                            : engine::text(confirm.tooltip.value_or(QString()));
        return make<engine::Padding>(
            engine::EdgeInsets{16, 8, 16, 16},
            make<orlith::AlertActions>(
                std::vector<ViewPtr>{make<orlith::TextButton>(cancel, engine::text(texts.cancel())),
                                     make<orlith::TextButton>(ok, okLabel)}));
    }

    // Empty when the page has no search. The query inside it is changed by `enterSearch` and
    // `handleExitSearching`, not by typing.
    std::optional<AppBarSearchState> search_;
    std::shared_ptr<engine::ValueNotifier<bool>> loading_;
    std::shared_ptr<engine::ValueNotifier<int>> barRevision_;
    // One controller serves both the docked field and the field in the bar, so the text survives
    // when a change of layout moves search from one to the other.
    std::shared_ptr<engine::TextEditingController> searchController_ =
        std::make_shared<engine::TextEditingController>();
    // Owned here; the fields receive a raw pointer, so the node has to stay in place as long as
    // they use it.
    std::unique_ptr<engine::FocusNode> searchFocus_ =
        std::make_unique<engine::FocusNode>(QStringLiteral("scaffold search"));
    engine::WeakRef<engine::FocusManager> keyboard_;
    // 1 − the page's sheet cover, made again only when the route's cover changes.
    engine::DoubleAnimationPtr actionsOpacity(engine::BuildContext& c) {
        engine::DoubleAnimationPtr cover = orlith::sheetCoverOf(c);
        // Keeps the same animation across bar builds. The second test matters on the first call
        // when the cover is null: it equals the initial `cover_`, yet no opacity has been made.
        if (cover != cover_ || !actionsOpacity_) {
            cover_ = cover;
            // Runs against the cover: a sheet that covers the page by 0.25 leaves the actions at
            // 0.75 opacity.
            actionsOpacity_ = engine::animateTween<double>(
                cover, std::make_shared<const engine::Tween<double>>(1.0, 0.0));
        }
        return actionsOpacity_;
    }
    engine::DoubleAnimationPtr cover_, actionsOpacity_;
    // Holds the pose and the current move; `searchClock_` supplies the time within that move.
    // Views receive both, so they have to be changed together.
    std::shared_ptr<SearchMotion> searchMotion_ = std::make_shared<SearchMotion>();
    engine::AnimationControllerPtr searchClock_;
    // Taken on entry and kept after search closes, since the return motion needs it; the next
    // entry measures again.
    std::optional<SearchOrigin> searchOrigin_;
    // True once an opening has finished, or at once when it was not animated. Together with
    // `searching()` it lets the bar drop the items under the field.
    bool searchSettled_ = false;
    bool exitingSearch_ = false;
    engine::ListenerId focusListener_{};
    std::shared_ptr<const engine::GlobalKey<>> barKey_ = engine::globalKey<>();
    std::shared_ptr<const engine::GlobalKey<>> leadKey_ = engine::globalKey<>();
    std::shared_ptr<const engine::GlobalKey<>> searchLeadKey_ = engine::globalKey<>();
    std::shared_ptr<const engine::GlobalKey<>> leadingKey_ = engine::globalKey<>();
    std::shared_ptr<const engine::GlobalKey<>> fieldKey_ = engine::globalKey<>();
    // Until the first `build` sets it, a loss of focus is treated as on a compact bar and does not
    // leave search.
    bool compactBar_ = true;
    bool dockedSearch_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> Scaffold::createState() const {
    return std::make_shared<ScaffoldState>();
}

}  // namespace velquin
