/*
 * Builds the home window from the outside in: asset warm-up, launch gate, back handling, sidebar,
 * shell and, innermost, the paged view with its pages. The current page label drives navigation:
 * the dock and the bar write it, and the paged view's state listens to it and moves the page
 * controller. The pages listen to that same controller and to a counter of animated switches, and
 * from the two they choose between live content and a snapshot. On a mobile view a switch across
 * several pages first swaps two slots, so a slot number and an item index can differ until the
 * animation ends. The order within a switch matters: swap, jump, raise the counter, animate, then
 * watch for the end.
 */
#include "app/pages/home.h"

#include <algorithm>
#include <map>

#include "app/application.h"
#include "app/enum/enum.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/actions/system.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/view.h"
#include "app/startup_trace.h"
#include "app/state.h"
#include "app/ui/keyboard_inset_hold.h"
#include "app/ui/pobbi_mascot.h"
#include "app/view_pieces/app_sidebar.h"
#include "app/view_pieces/navigation_items.h"
#include "app/view_pieces/platform_asset_warmup.h"
#include "app/views/simple/me.h"
#include "base/timer.h"
#include "base/worker.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/overlay.h"
#include "engine/views/basic.h"
#include "engine/views/snapshot.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/bar_item_presence.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_bar.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/root_page.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/visibility.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

engine::Color pageSurfaceColor(engine::BuildContext& context) {
    return orlith::toEngineColor(orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceLevel::page, orlith::Theme::of(context)->scheme()));
}

// HomePage passes a null child while the window has no size, when there is a colour to paint and
// nothing else.
ViewPtr pageSurface(engine::BuildContext& context, ViewPtr child, engine::KeyPtr key = nullptr) {
    return make<engine::ColoredBox>(pageSurfaceColor(context), std::move(child), std::move(key));
}

// Keeps the order of the entries. An entry whose label has no navigation item is left out, so the
// result can be shorter than the input.
std::vector<NavigationItem> currentItemsOf(const std::vector<NavigationEntry>& entries) {
    const std::vector<NavigationItem> all = navigation().getItems();
    std::vector<NavigationItem> out;
    for (const auto& e : entries) {
        if (const NavigationItem* item = navigationItemOf(all, e.label)) {
            out.push_back(*item);
        }
    }
    return out;
}

// ---- launch screen ----

constexpr double kLaunchMascotSize = 132.0;
// The launch view and decodeLaunchPicture both use this state and the size above. Change them here
// and not at one use, or the picture decoded ahead is no longer the one drawn.
constexpr PobbiMascotState kLaunchMascotState = PobbiMascotState::connecting;

class SimpleLaunchView final : public reactive::ConsumerView {
public:
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const std::optional<LaunchStep> step = ref.watch(currentLaunchStepProvider);
        // The general loading text stands until a launch step is known.
        QString text = l10n.loading();
        if (step == LaunchStep::account) {
            // Within the account step the finer sync step names the text. While there is no sync
            // step yet, the label of the account step itself is used.
            const std::optional<PlatformSyncStep> sync = ref.watch(
                platformAccountProvider, [](const PlatformAccountState& s) { return s.step; });
            text = sync ? PlatformSyncStepL10n::label(*sync) : LaunchStepL10n::label(*step);
        } else if (step) {
            text = LaunchStepL10n::label(*step);
        }
        const orlith::ColorScheme& scheme = orlith::Theme::of(context)->scheme();
        engine::TextStyle style = orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
        style.color = orlith::toEngineColor(scheme.onSurfaceVariant);
        const PobbiMascotTheme theme = scheme.brightness == orlith::Brightness::dark
                                           ? PobbiMascotTheme::dark
                                           : PobbiMascotTheme::light;
        ViewPtr column = engine::column(
            {
                make<PobbiMascot>(kLaunchMascotState, kLaunchMascotSize, theme, std::nullopt,
                                  l10n.loading()),
                engine::text(text, style, engine::valueKey("simple-launch-step")),
            },
            engine::columnConfig(engine::MainAxisAlignment::center,
                                 engine::CrossAxisAlignment::center, engine::MainAxisSize::min,
                                 16));
        return make<engine::SizedBox>(engine::kInfinity, engine::kInfinity,
                                      pageSurface(context, make<engine::Center>(column)),
                                      engine::valueKey("simple-launch"));
    }
};

// Shows the launch screen while start-up attaches and has not finished, for at most the limit
// from the gate's creation. The limit holds whatever the gate showed in between: once it has
// passed, the launch screen never comes back.
class SimpleLaunchGate final : public engine::StatefulView {
public:
    explicit SimpleLaunchGate(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The three flags go from false to true and are never set back. That is what keeps the launch
// screen from returning after the limit, the pages from being torn down once built, and the trace
// from being reported twice.
class SimpleLaunchGateState final : public reactive::ConsumerState<SimpleLaunchGate> {
public:
    void initState() override {
        // The limit counts from the creation of this state, not from the first frame on which the
        // launch screen shows.
        limit_.start(HomePage::kLaunchLimit, [this] {
            if (mounted()) {
                setState([this] { timedOut_ = true; });
            }
        });
    }
    // The timer's callback captures this state, so it is stopped before the base class is
    // disposed.
    void dispose() override {
        limit_.stop();
        ConsumerState::dispose();
    }
    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) override {
        // Three conditions hold the launch screen: the limit has not passed, start-up is
        // attaching, and initialisation is not done. The check of the limit comes first, so after
        // it has passed the other two are no longer looked at.
        const bool launching = !timedOut_ && globalState().attaching && !ref.watch(initProvider);
        // The line test only waits on the lines: the pages are built then, hidden beneath the
        // launch screen, so that showing them takes one raster. The steps before it work on
        // this thread and are not held up by them.
        if (!launching || ref.watch(currentLaunchStepProvider) == LaunchStep::lineTest) {
            // Stays set once reached. Pages built during the line test therefore remain in the
            // tree when the step moves on, instead of being dropped and built again.
            built_ = true;
        }
        // Reports the first build that shows the home without the launch screen, whether start-up
        // finished or the limit ran out.
        if (!launching && !shown_) {
            shown_ = true;
            startup_trace::homeShown();
        }
        std::vector<ViewPtr> children;
        if (built_) {
            // During the line test this child is in the tree but not visible; the same wrapper
            // then shows it when launching ends.
            children.push_back(make<engine::Visibility>(!launching, view().child, true));
        } else {
            // An empty box holds the first place in the stack, so the launch view stays the second
            // child when the pages are put beneath it.
            children.push_back(make<engine::SizedBox>(0.0, 0.0));
        }
        // Added last, so it is painted over the pages.
        if (launching) {
            children.push_back(make<SimpleLaunchView>());
        }
        return make<engine::Stack>(std::move(children), engine::Alignment::topLeft(),
                                   engine::StackFit::passthrough);
    }

private:
    base::Timer limit_;
    bool timedOut_ = false;
    bool built_ = false;
    bool shown_ = false;
};

std::shared_ptr<engine::StateBase> SimpleLaunchGate::createState() const {
    return std::make_shared<SimpleLaunchGateState>();
}

// ---- paddings ----

// Removes the given sides of the safe-area padding from what the child sees.
ViewPtr withPadding(engine::BuildContext& context, ViewPtr child, bool left, bool top, bool right,
                    bool bottom) {
    const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
    // Without a media query above there is no padding to take away, and the child goes back
    // unwrapped.
    if (!media) {
        return child;
    }
    orlith::MediaQueryData data = *media;
    engine::EdgeInsets p = data.padding;
    // A flag of true removes that side. With a bottom padding of 34, bottom = true gives the child
    // 0 and bottom = false leaves it 34; the other media data pass through unchanged in the copy.
    data.padding = engine::EdgeInsets(left ? 0 : p.left, top ? 0 : p.top, right ? 0 : p.right,
                                      bottom ? 0 : p.bottom);
    return make<orlith::MediaQuery>(data, std::move(child));
}

// ---- pages ----

class NavigationPage final : public reactive::ConsumerView {
public:
    NavigationPage(NavigationItem item, bool mobile, ViewPtr content)
        : item(std::move(item)), mobile(mobile), content(std::move(content)) {}
    NavigationItem item;
    bool mobile;
    ViewPtr content;

    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) const override {
        const PageLabel label = item.label;
        // Watches whether this page is the one shown, not the label itself. The label is captured
        // by value, so the selector does not depend on this view staying alive.
        const bool active =
            ref.watch(shownPageLabelProvider, [label](PageLabel shown) { return shown == label; });
        // The key goes on the innermost content, inside the page's navigator if it has one. The
        // back handling starts from this key's context and looks upward, so with the key outside
        // the navigator it would miss the page's own routes.
        ViewPtr page = make<engine::KeyedSubtree>(content, HomePage::pageKeyOf(label));
        page = make<orlith::PageFocusScope>(page);
        // On a mobile view the page gets no navigator of its own, so a lookup from its content
        // reaches the one that encloses the home.
        if (!mobile) {
            // Routes the page pushes stay in the page's area beside the sidebar.
            const engine::Navigator::Options o = orlith::RootPage(page).navigatorOptions();
            engine::FocusOptions focus;
            // Tab goes on from the page's last control to the sidebar; the arrows stop.
            focus.traversalEdgeBehavior = engine::TraversalEdgeBehavior::parentScope;
            focus.directionalTraversalEdgeBehavior = engine::TraversalEdgeBehavior::stop;
            // The navigator key is made from the label's name, which keeps the navigators of
            // different pages apart.
            page = make<engine::FocusScope>(
                focus,
                make<engine::Navigator>(o, engine::valueKey(QString::fromUtf8(
                                               std::string(enumName(label)) + "_navigator"))));
        }
        page = make<orlith::KeepScope>(page, engine::valueKey(static_cast<int>(label)));
        // A page kept behind the shown one takes no focus, and its tickers are switched off. Both
        // wrappers stay in the tree with a changed flag, so the page keeps its state when it goes
        // in or out of view.
        page = make<KeyboardInsetHold>(
            engine::excludeFocus(make<engine::TickerMode>(active, page), !active));
        // A screen reader reads the page shown, not the ones kept behind it.
        engine::SemanticsConfiguration kept;
        kept.isHidden = !active;
        page = make<engine::Semantics>(kept, page);
        return make<orlith::PageActivityScope>(active, page);
    }
};

using SwitchStarts = std::shared_ptr<engine::ValueNotifier<int>>;

// Paints a page from a snapshot while it moves and, with the fade on, holds it in place and
// cross-fades it instead of sliding it.
class FadeTabPage final : public engine::StatefulView {
public:
    FadeTabPage(engine::PageControllerPtr controller, SwitchStarts switchStarts, int slot,
                bool fade, ViewPtr page, engine::KeyPtr key)
        : StatefulView(std::move(key)),
          controller(std::move(controller)),
          switchStarts(std::move(switchStarts)),
          slot(slot),
          fade(fade),
          page(std::move(page)) {}
    engine::PageControllerPtr controller;
    // Counts the animated switches begun.
    SwitchStarts switchStarts;
    // The position in the paged view, not the index of the item. The two differ while slots are
    // swapped, and the same page can then be given another slot on a rebuild.
    int slot;
    bool fade;
    ViewPtr page;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class FadeTabPageState final : public engine::State<FadeTabPage> {
public:
    void initState() override { listen(); }
    // Listeners are moved when the controller or the counter is another object. A new slot or fade
    // setting needs nothing here, as both are read from the view at each use.
    void didUpdateView(const FadeTabPage& old) override {
        if (old.controller != view().controller || old.switchStarts != view().switchStarts) {
            unlisten(old);
            listen();
        }
    }
    void dispose() override { unlisten(view()); }

    ViewPtr build(engine::BuildContext& context) override {
        // Runs again at each notification of the controller, so the offset follows the animation.
        const double offset = PageSnapshotFlag::offsetOf(*view().controller, view().slot);
        // A page wholly off screen holds no image: it would come back showing what it was
        // when it left.
        snapshot_->setAllowSnapshotting(PageSnapshotFlag::allowedAt(offset) &&
                                        std::abs(offset) < 1);
        ViewPtr child =
            make<orlith::LiquidGlassHost>(orlith::LiquidGlassScope::of(context), view().page);
        // One shape of tree whatever the offset: the paged view keeps its pages in slot order.
        const double d = view().fade ? offset : 0.0;
        // A moving page paints the image it was when it started to move, faded as it is drawn.
        child = make<engine::SnapshotView>(snapshot_, std::clamp(1 - std::abs(d), 0.0, 1.0),
                                           make<engine::RepaintBoundary>(child));
        return engine::Transform::translate(engine::Offset(-d * pageWidth(), 0), child);
    }

    bool snapshotAllowed() const { return snapshot_->allowSnapshotting(); }

private:
    // Gives 0 before the first layout, when there is no width to measure, so the translation is
    // then zero.
    double pageWidth() const {
        engine::ScrollPosition* p = view().controller->position();
        return p && p->haveDimensions() ? p->viewportDimension() : 0;
    }
    void listen() {
        listener_ = view().controller->addListener([this] {
            if (mounted()) {
                setState();
            }
        });
        // Pages are painted from images from the frame after a switch begins: the page at
        // rest keeps its live raster of the frame before, and one off screen is taken as it was
        // last drawn (it comes in as it was when the switch began).
        if (view().switchStarts) {
            startListener_ = view().switchStarts->addListener([this] {
                if (!mounted()) {
                    return;
                }
                // Sorts the page by where it stands as the switch begins. A page in its place
                // takes the first branch, one a full page or more away the second (the offset is
                // clamped, so both read as 1). A page caught between, from a switch still running,
                // gets neither.
                const double offset = PageSnapshotFlag::offsetOf(*view().controller, view().slot);
                if (!PageSnapshotFlag::allowedAt(offset)) {
                    snapshot_->expectSnapshot();
                } else if (std::abs(offset) >= 1) {
                    snapshot_->expectSnapshotAsLastDrawn();
                }
            });
        }
    }
    // Takes the view as an argument because after an update the listeners are still registered on
    // the objects of the old view, not on those of the current one. Clearing the ids makes a
    // second call do nothing.
    void unlisten(const FadeTabPage& v) {
        if (v.controller && listener_) {
            v.controller->removeListener(listener_);
        }
        if (v.switchStarts && startListener_) {
            v.switchStarts->removeListener(startListener_);
        }
        listener_ = 0;
        startListener_ = 0;
    }
    engine::ListenerId listener_ = 0;
    engine::ListenerId startListener_ = 0;
    // Starts with snapshots off; build turns them on by offset.
    engine::SnapshotControllerPtr snapshot_ = std::make_shared<engine::SnapshotController>(false);
};

std::shared_ptr<engine::StateBase> FadeTabPage::createState() const {
    return std::make_shared<FadeTabPageState>();
}

// ---- paged view ----

class HomePageView final : public engine::StatefulView {
public:
    using ItemBuilder = std::function<ViewPtr(int index)>;
    HomePageView(ItemBuilder builder, std::vector<NavigationItem> items)
        : builder(std::move(builder)), items(std::move(items)) {}
    // Called with the index of an item, already translated from the slot.
    ItemBuilder builder;
    std::vector<NavigationItem> items;
    std::shared_ptr<engine::StateBase> createState() const override;
};

std::vector<NavigationEntry> entriesOf(const std::vector<NavigationItem>& items) {
    return navigationEntriesOf(items);
}

// Gives the index of the first item with this label, or nothing if no item has it.
std::optional<int> indexOfLabel(const std::vector<NavigationItem>& items, PageLabel label) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].label == label) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Keeps the paged view on the current page label. The controller counts in slots, while the labels
// resolve to item indexes; slotOrder_ translates between them and is set just for the length of a
// switch across more than one page.
class HomePageViewState final : public reactive::ConsumerState<HomePageView> {
public:
    void initState() override {
        const PageLabel current = ref().read(currentPageLabelProvider);
        const PageLabel shown = shownPageLabelOf(current, entriesOf(view().items));
        // Opens directly on the shown page, without an animation. If its label is not among the
        // items, the first page is taken.
        controller_ = std::make_shared<engine::PageController>(
            indexOfLabel(view().items, shown).value_or(0), true, 1.0);
        ref().listen(currentPageLabelProvider,
                     std::function<void(const std::optional<PageLabel>&, const PageLabel&)>(
                         [this](const std::optional<PageLabel>& before, const PageLabel& next) {
                             if (before != next) {
                                 toPage(next);
                             }
                         }));
    }

    void didUpdateView(const HomePageView& old) override {
        if (entriesOf(old.items) != entriesOf(view().items)) {
            // Reset here and not left to toPage, which returns early when the current label has no
            // item. An order made for the old items could otherwise point past the end of a
            // shorter list in build.
            slotOrder_.reset();
            toPage(ref().read(currentPageLabelProvider), true);
        }
    }

    void dispose() override {
        // The watch's callback captures this state, so it is removed before the base class is
        // disposed.
        stopWatchingAnimation();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) override {
        const bool fade = ref.watch(appSettingProvider, [](const AppSettingProps& a) {
            return a.tabAnimation;
        }) == TabAnimation::fade;
        std::vector<ViewPtr> pages;
        const int count = static_cast<int>(view().items.size());
        for (int s = 0; s < count; ++s) {
            // Slot s shows item k. With the order 2, 1, 0, 3 slot 0 shows item 2 and slot 2 shows
            // item 0.
            const int k = slotOrder_ ? (*slotOrder_)[s] : s;
            const PageLabel label = view().items[k].label;
            // Keyed by label and not by slot, so a page takes its state along when a swap moves
            // it.
            pages.push_back(make<FadeTabPage>(controller_, switchStarts_, s, fade,
                                              view().builder(k),
                                              engine::valueKey(static_cast<int>(label))));
        }
        auto pageView = std::make_shared<engine::PageView>(std::move(pages), controller_);
        pageView->userScrolling = false;
        return pageView;
    }

    // The item shown at `slot`.
    int itemAt(int slot) const {
        // A slot outside the order, or any slot while no order is set, is returned as it came.
        return slotOrder_ && slot >= 0 && slot < static_cast<int>(slotOrder_->size())
                   ? (*slotOrder_)[slot]
                   : slot;
    }

    // Brings the page of the label into view: by a jump on a wide view or when immediate is set,
    // otherwise by an animation that crosses at most one page.
    void toPage(PageLabel label, bool immediate = false) {
        if (!mounted()) {
            return;
        }
        const std::optional<int> target = indexOfLabel(view().items, label);
        // A label without a page leaves the view where it is.
        if (!target) {
            return;
        }
        const int a = *target;
        const TabAnimation animation = ref().read(appSettingProvider).tabAnimation;
        const bool mobile = ref().read(isMobileViewProvider);
        // Marks the watch of an earlier switch as outdated. That matters for a jump, which leaves
        // the earlier watch registered; its callback then finds another generation and changes
        // nothing.
        const int g = ++generation_;
        int c = a;
        // The page is a fraction in mid-switch: 2.3 rounds to slot 2, and itemAt turns that into
        // the item shown there. With no page yet, c stays equal to the target and no slots are
        // swapped.
        if (std::optional<double> page = controller_->page()) {
            c = itemAt(static_cast<int>(std::lround(*page)));
        }
        // Ends the swap of an unfinished switch before a new one is planned. Since c now goes back
        // to its own slot, the view must jump there with it, or another page would appear in its
        // place.
        if (slotOrder_) {
            slotOrder_.reset();
            setState();
            controller_->jumpToPage(c);
        }
        if (!mobile || immediate) {
            controller_->jumpToPage(a);
            return;
        }
        if (std::abs(a - c) > 1) {
            // Bring the current page next to the target, so the animation crosses one page.
            const int d = c < a ? a - 1 : a + 1;
            std::vector<int> order(view().items.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = static_cast<int>(i);
            }
            // The order is still the natural one here, so items can be used as slot numbers. The
            // target is neither c nor d, so it keeps its own slot and animateToPage can use its
            // index unchanged.
            std::swap(order[d], order[c]);
            slotOrder_ = order;
            setState();
            controller_->jumpToPage(d);
        }
        const bool fade = animation == TabAnimation::fade;
        // Raised before the animation starts, because the pages decide by their offset at this
        // moment which kind of snapshot to expect.
        switchStarts_->setValue(switchStarts_->value() + 1);
        controller_->animateToPage(a, fade ? HomePage::kFadeDuration : HomePage::kSlideDuration,
                                   fade ? engine::curves::easeInOut : engine::curves::easeOut);
        watchAnimation(g);
    }

    const std::optional<std::vector<int>>& slotOrder() const { return slotOrder_; }

private:
    // Puts the slots back in natural order once the switch that set them has ended.
    void watchAnimation(int generation) {
        stopWatchingAnimation();
        engine::ScrollPosition* p = controller_->position();
        if (!p) {
            return;
        }
        // The notifier itself is held, so the listener is later removed from the object it was
        // added to, even if the controller has another position by then.
        watched_ = p->isScrollingNotifier();
        watchId_ = watched_->addListener([this, generation] {
            // Waits for scrolling to end; a notification that it has begun is passed over.
            if (!watched_ || watched_->value()) {
                return;
            }
            if (mounted() && generation_ == generation && slotOrder_) {
                // No jump is needed with this reset: the target's slot is the same in the swapped
                // and in the natural order, so the page in view does not move.
                slotOrder_.reset();
                setState();
            }
        });
    }
    // Can be called with no watch set, and is called before each new one so that at most one
    // listener is registered.
    void stopWatchingAnimation() {
        if (watched_ && watchId_) {
            watched_->removeListener(watchId_);
        }
        watched_.reset();
        watchId_ = 0;
    }

    engine::PageControllerPtr controller_;
    SwitchStarts switchStarts_ = std::make_shared<engine::ValueNotifier<int>>(0);
    // Maps each slot to the item it shows; empty means the natural order.
    std::optional<std::vector<int>> slotOrder_;
    int generation_ = 0;
    std::shared_ptr<engine::ValueNotifier<bool>> watched_;
    engine::ListenerId watchId_ = 0;
};

std::shared_ptr<engine::StateBase> HomePageView::createState() const {
    return std::make_shared<HomePageViewState>();
}

// ---- shell ----

void handleToPage(reactive::ViewRef& ref, const std::vector<NavigationEntry>& items, int index) {
    // Sets just the label; the paged view moves by listening to it. An index outside the entries
    // is ignored.
    if (index >= 0 && index < static_cast<int>(items.size())) {
        ref.notifier(currentPageLabelProvider).setState(items[index].label);
    }
}

class HomeShell final : public reactive::ConsumerView {
public:
    explicit HomeShell(ViewPtr body) : body(std::move(body)) {}
    ViewPtr body;

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        const NavigationState nav = ref.watch(navigationStateProvider);
        const bool floating = ref.watch(
            appSettingProvider, [](const AppSettingProps& a) { return a.floatingNavigationBar; });
        const bool mobile = nav.viewMode == ViewMode::mobile;
        const std::vector<NavigationItem> items = currentItemsOf(nav.navigationItems);
        const int current = static_cast<int>(nav.currentIndex);
        const std::vector<NavigationEntry> entries = nav.navigationItems;
        auto select = [&ref, entries](int i) { handleToPage(ref, entries, i); };

        // Both lists are filled whichever bar is in use, since the dock and the fixed bar are both
        // built and shown or hidden by their visibility wrappers.
        std::vector<orlith::NavigationDockDestination> dock;
        std::vector<orlith::NavigationDestination> bar;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QString label = PageLabelL10n::label(items[i].label);
            const bool me = items[i].label == PageLabel::simpleMe;
            dock.push_back(
                {items[i].glyph, label, me ? ViewPtr(make<PlatformMeIcon>(28.0)) : nullptr});
            ViewPtr barIcon = me ? ViewPtr(make<PlatformMeIcon>(24.0))
                                 : ViewPtr(make<orlith::AnimatedGlyph>(
                                       items[i].glyph, static_cast<int>(i) == current));
            bar.push_back({barIcon, label});
        }
        // The dock needs a mobile view with the floating setting on, the fixed bar a mobile view
        // with it off, so at most one of them shows; a wider view has neither.
        const bool showDock = mobile && floating;
        // The dock floats over the body, so its height is handed down as an inset. The fixed bar
        // takes its own room in the column below, and the inset is 0. On a mobile view the body
        // sees the top safe-area padding but not the other sides.
        ViewPtr bodyLayer = make<orlith::BottomInsetScope>(
            showDock ? orlith::NavigationDock::insetOf(context) : 0.0,
            mobile ? withPadding(context, body, true, false, true, true) : body);
        bodyLayer = make<engine::FocusTraversalGroup>(
            std::make_shared<orlith::PageTraversalPolicy>(), bodyLayer);
        // No top inset is given, so the dock sits at the bottom edge at its own height instead of
        // stretching over the body. Its bottom safe-area padding is kept.
        ViewPtr dockLayer = make<engine::Positioned>(
            engine::Positioned::Insets{0.0, std::nullopt, 0.0, 0.0, std::nullopt, std::nullopt},
            orlith::AnimatedVisibility::bottomNavigation(
                showDock,
                make<orlith::BarItemPresence>(
                    orlith::PresenceKind::held,
                    withPadding(context, make<orlith::NavigationDock>(dock, current, select), true,
                                true, true, false))));
        // The dock comes after the body, so it is painted above it.
        ViewPtr stack = make<engine::Stack>(
            std::vector<ViewPtr>{
                make<engine::Positioned>(
                    engine::Positioned::Insets{0.0, 0.0, 0.0, 0.0, std::nullopt, std::nullopt},
                    bodyLayer),
                dockLayer},
            engine::Alignment::topLeft(), engine::StackFit::expand);
        ViewPtr fixedBar = orlith::AnimatedVisibility::bottomNavigation(
            mobile && !floating,
            withPadding(context, make<orlith::NavigationBar>(bar, current, select), true, true,
                        true, false));
        return pageSurface(context,
                           engine::column({make<engine::Expanded>(stack), fixedBar},
                                          engine::columnConfig(engine::MainAxisAlignment::start,
                                                               engine::CrossAxisAlignment::stretch,
                                                               engine::MainAxisSize::max)));
    }
};

class HomeContent final : public reactive::ConsumerView {
public:
    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) const override {
        const std::vector<NavigationItem> items =
            currentItemsOf(ref.watch(currentNavigationItemsStateProvider).value);
        const bool mobile = ref.watch(isMobileViewProvider);
        // The builder is stored in the paged view and called from its later builds, so it holds
        // copies of the items and the mobile flag.
        return make<HomePageView>(
            [items, mobile](int i) -> ViewPtr {
                const NavigationItem& item = items[static_cast<std::size_t>(i)];
                // An item without a builder, or whose builder gives nothing, still becomes a page
                // with an empty box. The number of pages thus equals the number of items, which
                // the slot arithmetic relies on.
                ViewPtr content = item.builder ? (*item.builder)() : nullptr;
                if (!content) {
                    content = make<engine::SizedBox>(std::nullopt, std::nullopt);
                }
                return make<NavigationPage>(item, mobile, content);
            },
            items);
    }
};

}  // namespace

// Creates a label's key on first use and returns the same one from then on, so the page's content
// is recognised across rebuilds. The map is static and std::map does not move its elements, so the
// returned reference stays valid as more labels are added.
const engine::KeyPtr& HomePage::pageKeyOf(PageLabel label) {
    static std::map<PageLabel, engine::KeyPtr> keys;
    engine::KeyPtr& key = keys[label];
    if (!key) {
        key = engine::globalKey();
    }
    return key;
}

double PageSnapshotFlag::offsetOf(const engine::PageController& controller, int slot) {
    engine::ScrollPosition* p = controller.position();
    // The offset of 0 is also below the snapshot threshold, so a page that has not been measured
    // is painted live. The check of the viewport keeps the division below from dividing by zero.
    if (!p || !p->haveDimensions() || p->viewportDimension() <= 0) {
        return 0;
    }
    // At 600 pixels in a 400 wide viewport the view stands at 1.5: slot 1 gives -0.5, slot 2 gives
    // 0.5, and slot 3 gives 1.5, clamped to 1.
    return std::clamp(slot - p->pixels() / p->viewportDimension(), -1.0, 1.0);
}

ViewPtr makeSimpleLaunchView() {
    return make<SimpleLaunchView>();
}

base::Task<void> decodeLaunchPicture(double devicePixelRatio) {
    // Resolved from the same state as the launch view uses, and likewise without an expression
    // override, so both arrive at the same asset.
    const QString asset =
        imageAssetOf(pobbi::effectiveExpression(kLaunchMascotState, std::nullopt));
    const int width = pobbiPictureWidth(kLaunchMascotSize, devicePixelRatio);
    // Kept in the decoded pictures the mascot reads from.
    auto decode = [asset, width] { loadAppImage(asset, width); };
    // The work runs on another thread and owns copies of the asset name and the width.
    co_await base::onWorker(std::move(decode));
}

ViewPtr HomeBackScopeContainer::build(engine::BuildContext&) const {
    // Answers false on both paths: the request has been dealt with here, by a pop or by the close
    // action, and the home route itself is not to be popped.
    return make<orlith::PopGuard>(child, [](engine::BuildContext& context) -> base::Task<bool> {
        reactive::Container& container = reactive::ProviderScope::containerOf(context);
        const PageLabel shown = container.read(shownPageLabelProvider);
        // The cast holds because pageKeyOf fills its map with keys from engine::globalKey().
        auto* key = static_cast<const engine::GlobalKey<>*>(HomePage::pageKeyOf(shown).get());
        engine::BuildContext* pageContext = key->currentContext();
        // The page has no context while it is not in the tree, for example when the launch screen
        // shows before the pages are built. The search then starts from the guard's own context.
        engine::BuildContext& from = pageContext ? *pageContext : context;
        engine::NavigatorState* navigator = engine::Navigator::of(from);
        // On a wide view this is normally the page's own navigator, so a route opened beside the
        // sidebar closes first. With nothing left to pop, the request goes on to the close action.
        if (navigator && navigator->canPop()) {
            navigator->pop();
            co_return false;
        }
        co_await container.notifier(systemActionProvider).handleClose();
        co_return false;
    });
}

ViewPtr HomePage::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // Written as a negated comparison so that NaN counts as empty too, along with zero and
    // negative sizes.
    const bool empty = ref.watch(
        viewSizeProvider, [](const ViewSize& s) { return !(s.width > 0) || !(s.height > 0); });
    // The launch gate is not in the tree in this case, so its time limit does not run while the
    // window has no size.
    if (empty) {
        return make<engine::SizedBox>(engine::kInfinity, engine::kInfinity,
                                      pageSurface(context, nullptr));
    }
    // The back handling sits inside the launch gate together with the pages, so it takes effect
    // once the gate has built them.
    return make<PlatformAssetWarmup>(make<SimpleLaunchGate>(make<HomeBackScopeContainer>(
        make<AppSidebarContainer>(make<HomeShell>(make<HomeContent>())))));
}

}  // namespace velquin
