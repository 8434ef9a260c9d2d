// The home page over the real container: the empty window, the launch gate and its limit, the
// launch step texts, the navigation items by width, the paged view's switches and fade, and
// Back inside a page and at its root.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/application.h"
#include "app/l10n/l10n_labels.h"
#include "app/pages/home.h"
#include "app/providers/actions/tests/recording_shell.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "app/ui/app_image.h"
#include "app/view_pieces/navigation_items.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/screens.h"
#include "app/views/tests/app_scopes.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/snapshot.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/root_page.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/container.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;

// A page that counts its states and can push a route of its own.
int g_pageStates = 0;
// The name is drawn as the page's text, so a test finds a page by its "page-" text, and
// g_pageStates tells a kept page from one that was built anew.
class CountingPage final : public engine::StatefulView {
public:
    explicit CountingPage(QString name) : name(std::move(name)) {}
    QString name;
    std::shared_ptr<engine::StateBase> createState() const override;
};
class CountingPageState final : public engine::State<CountingPage> {
public:
    // Runs once for a new state and not on a rebuild, so the counter stays the same as long as the
    // home page keeps its pages mounted.
    void initState() override { ++g_pageStates; }
    ViewPtr build(engine::BuildContext&) override {
        // The Focus around the text gives the page a focus node that a test can look up from the
        // text element. The box fills the page, so the text starts at the page's own left edge,
        // which the position checks rely on.
        return make<engine::Focus>(engine::FocusOptions{},
                                   make<engine::SizedBox>(engine::kInfinity, engine::kInfinity,
                                                          engine::text(view().name)));
    }
};
std::shared_ptr<engine::StateBase> CountingPage::createState() const {
    return std::make_shared<CountingPageState>();
}

class HomeTest : public ::testing::Test {
protected:
    // Swaps the four real pages for counting ones and the command shell for the recording one.
    // Both the counter and the shell are global to the process, so each test has to start them
    // afresh.
    void SetUp() override {
        engine::ensureGuiApplication();
        installNavigationItems();
        ScreenLinks counted = appScreenLinks();
        // Captures the label by value, because the returned builder runs long after this call has
        // ended, and makes a new view each time it is called.
        auto counting = [](PageLabel label) {
            return [label]() -> ViewPtr {
                return make<CountingPage>(QStringLiteral("page-") + PageLabelL10n::label(label));
            };
        };
        counted.pages = {.connection = counting(PageLabel::simpleConnection),
                         .lines = counting(PageLabel::simpleLines),
                         .store = counting(PageLabel::simpleStore),
                         .me = counting(PageLabel::simpleMe)};
        links = std::make_shared<const ScreenLinks>(std::move(counted));
        g_pageStates = 0;
        previousShell_ = setCommandShell(&shell);
        // With attaching off the home page goes straight to its pages. A test of the launch screen
        // sets it to true before its first show().
        globalState().attaching = false;
    }
    void TearDown() override {
        // Replaces the whole tree with an empty box, so that the pages are unmounted while the
        // recording shell and the container are still in place.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        setCommandShell(previousShell_);
        globalState().attaching = false;
        // AnimatedHomeTest replaces the source of the items, which is shared by the process.
        // Without this its four-item phone layout would leak into later tests.
        installNavigationItems();
    }

    // Gives the same size to the provider that picks the navigation items, to the media data and
    // to the tester's surface; if they differed, items and layout would disagree. A second call
    // uses the same rootKey, so the navigator keeps its state and the call acts as a window
    // resize.
    void show(engine::Size size) {
        container.notifier(viewSizeProvider).setState({size.width(), size.height()});
        media.size = size;
        // The surface becomes 1 x 1 for an empty window, while the provider and the media data
        // keep the zero size that the home page is tested with.
        t.setSize(size.width() > 0 ? size : engine::Size(1, 1));
        engine::Navigator::Options o;
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<HomeRoute>(
                s, [](engine::BuildContext&) -> ViewPtr { return make<HomePage>(); });
        };
        // Compact goes up to and including 600, the same limit at which the item list changes from
        // four entries to two.
        t.pumpView(testing::withAppScopes(container, make<engine::Navigator>(o, rootKey),
                                          {.size = size,
                                           .compact = size.width() <= 600,
                                           .theme = theme,
                                           .media = media,
                                           .links = links}));
        t.pump(16ms);
    }
    // Settling afterwards lets a page change caused by the new width finish before the test looks.
    void resize(engine::Size size) {
        show(size);
        t.pumpAndSettle();
    }
    // On screen and, inside the paged view, on a page it paints.
    bool shows(const QString& text) {
        // A page parked beside the window still has its text in the tree, so finding the text is
        // not enough. The first check drops rectangles wholly left or right of the window: a 560
        // wide page at -560 ends at 0 and counts as outside.
        for (engine::Element* e : t.findByText(text)) {
            engine::Rect r = t.globalRect(e);
            if (r.right() <= 0 || r.left() >= media.size.width()) {
                continue;
            }
            // Climbs from the text to the nearest page viewport. below trails one step behind up,
            // so on arrival it is the viewport's direct child, and its index can be asked of
            // isShown. Text that is under no viewport, such as that of the launch screen, stays
            // counted as painted.
            engine::RenderObject* below = t.renderBox(e);
            bool painted = true;
            for (engine::RenderObject* up = below->parent(); up; below = up, up = up->parent()) {
                if (auto* v = dynamic_cast<engine::RenderPageViewport*>(up)) {
                    const auto& pages = v->children();
                    for (std::size_t i = 0; i < pages.size(); ++i) {
                        if (pages[i].get() == below) {
                            painted = v->isShown(static_cast<int>(i));
                        }
                    }
                    break;
                }
            }
            // One painted match is enough; a hidden copy of the same text elsewhere does not hide
            // it.
            if (painted) {
                return true;
            }
        }
        return false;
    }
    bool showsPage(PageLabel label) {
        return shows(QStringLiteral("page-") + PageLabelL10n::label(label));
    }
    void select(PageLabel label) { container.notifier(currentPageLabelProvider).setState(label); }
    // Needs a show() first, since the key has a state only while the navigator is mounted. The
    // casts are unchecked and rely on rootKey being used for the navigator alone.
    engine::NavigatorState* root() {
        auto* k = static_cast<const engine::GlobalKey<>*>(rootKey.get());
        return static_cast<engine::NavigatorState*>(k->currentState());
    }

    reactive::Container container;
    testing::RecordingShell shell;
    orlith::ThemeDataPtr theme = orlith::ThemeData::create();
    std::shared_ptr<const ScreenLinks> links;
    orlith::MediaQueryData media;
    engine::KeyPtr rootKey = engine::globalKey();
    // Declared after the container, the shell and the links, so it is destroyed before them and
    // the tree it holds never outlives what its views use.
    engine::ViewTester t{{1280, 880}};

private:
    CommandShell* previousShell_ = nullptr;
};

// The list is shared but getItems() hands out a new vector at each call: the contents are equal,
// the storage differs, so a caller that changes its copy leaves the others alone.
TEST_F(HomeTest, NavigationItemsAreOneSharedListOfFourInOrder) {
    EXPECT_EQ(&Navigation::instance(), &navigation());
    const std::vector<NavigationItem> a = navigation().getItems(), b = navigation().getItems();
    EXPECT_EQ(a, b);
    EXPECT_NE(a.data(), b.data());
    using M = NavigationItemMode;
    const std::vector<std::pair<PageLabel, std::vector<M>>> expected = {
        {PageLabel::simpleConnection, {M::mobile, M::desktop}},
        {PageLabel::simpleLines, {M::desktop}},
        {PageLabel::simpleStore, {M::desktop}},
        {PageLabel::simpleMe, {M::mobile, M::desktop}},
    };
    ASSERT_EQ(a.size(), expected.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].label, expected[i].first);
        EXPECT_EQ(a[i].modes, expected[i].second);
        // Each item draws a glyph and has no path.
        EXPECT_TRUE(a[i].glyph);
        EXPECT_FALSE(a[i].path);
    }
    EXPECT_NE(toString(a[0]).find("label"), std::string::npos);

    struct Case {
        double width;
        std::vector<PageLabel> labels;
    } cases[] = {
        {600, {PageLabel::simpleConnection, PageLabel::simpleMe}},
        {600.5,
         {PageLabel::simpleConnection, PageLabel::simpleLines, PageLabel::simpleStore,
          PageLabel::simpleMe}},
    };
    // No view is mounted here: the provider works out the items from the view size alone. At 600
    // just the two items with the mobile mode remain, at 600.5 all four appear, so 600 itself
    // still counts as narrow.
    for (const Case& c : cases) {
        container.notifier(viewSizeProvider).setState({c.width, 800});
        std::vector<PageLabel> got;
        for (const auto& e : container.read(currentNavigationItemsStateProvider).value) {
            got.push_back(e.label);
        }
        EXPECT_EQ(got, c.labels) << c.width;
    }
}

// Attaching is on, yet the launch screen is missing too: an empty size is handled before the gate,
// so neither the launch screen nor a page is built for a window without area.
TEST_F(HomeTest, AnEmptyWindowBuildsOnlyTheSurface) {
    globalState().attaching = true;
    show({0, 0});
    EXPECT_TRUE(t.findByKey(engine::valueKey("simple-launch")).empty());
    EXPECT_TRUE(t.findByType<engine::PageView>().empty());
    EXPECT_EQ(g_pageStates, 0);
}

TEST_F(HomeTest, TheLaunchScreenEndsAfterTwelveSecondsEvenWhileStartUpHangs) {
    globalState().attaching = true;
    show({1280, 880});
    ASSERT_FALSE(t.findByKey(engine::valueKey("simple-launch")).empty());
    EXPECT_TRUE(shows("Loading…")) << "no step yet";
    // The step is replaced while the screen is up, and one frame is enough for the new text.
    container.notifier(currentLaunchStepProvider).setState(LaunchStep::core);
    t.pump(16ms);
    EXPECT_TRUE(shows("Starting the core…"));
    container.notifier(currentLaunchStepProvider).setState(LaunchStep::account);
    t.pump(16ms);
    EXPECT_TRUE(shows("Loading your account…")) << "no sync step yet";
    // During the account step the text follows the finer sync step as soon as there is one, and
    // falls back to the general account text without it.
    PlatformAccountState syncing;
    syncing.step = PlatformSyncStep::session;
    container.notifier(platformAccountProvider).setState(syncing);
    t.pump(16ms);
    EXPECT_TRUE(shows("Restoring your sign-in…"));

    // Four frames of 16 ms have passed since the first build, 64 ms in all. One second less than
    // the limit therefore ends 936 ms before it, and the next second passes it by 64 ms.
    t.pump(std::chrono::milliseconds(HomePage::kLaunchLimit) - 1s);
    EXPECT_FALSE(t.findByKey(engine::valueKey("simple-launch")).empty());
    t.pump(1s);
    t.pump(16ms);
    EXPECT_TRUE(t.findByKey(engine::valueKey("simple-launch")).empty());
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));

    // A later rebuild while start-up still hangs keeps the pages.
    resize({1200, 880});
    // initProvider was never set and attaching is still on, so what keeps the gate open is that
    // the limit has already run out. A gate worked out afresh at each build would bring the launch
    // screen back here.
    EXPECT_TRUE(t.findByKey(engine::valueKey("simple-launch")).empty());
}

TEST_F(HomeTest, TheGateOpensWhenStartUpHasFinished) {
    globalState().attaching = true;
    show({1280, 880});
    ASSERT_FALSE(t.findByKey(engine::valueKey("simple-launch")).empty());
    // Attaching stays true: the finished start-up opens the gate by itself, within one frame and
    // long before the limit.
    container.notifier(initProvider).setState(true);
    t.pump(16ms);
    EXPECT_TRUE(t.findByKey(engine::valueKey("simple-launch")).empty());
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));
}

// The steps before the line test work on the UI thread: the pages wait. While the line test
// waits on the lines they are built beneath the launch screen, hidden from a screen reader as
// from the eye, and the end of start-up shows those same pages.
TEST_F(HomeTest, ThePagesAreBuiltHiddenWhileTheLineTestRunsAndShownWhenStartUpEnds) {
    globalState().attaching = true;
    show({1280, 880});
    const QString connection =
        QStringLiteral("page-") + PageLabelL10n::label(PageLabel::simpleConnection);
    // Searches the semantics tree, which is what a screen reader gets. The paint check in shows()
    // could not tell whether a covered page is still read out.
    auto readable = [&] {
        const engine::SemanticsNode* root = t.semantics();
        return root != nullptr && root->findByLabel(connection) != nullptr;
    };
    // Each of these steps gets a frame of its own, so a page built too early would be counted at
    // the step that caused it.
    for (LaunchStep step : {LaunchStep::core, LaunchStep::account, LaunchStep::setup}) {
        container.notifier(currentLaunchStepProvider).setState(step);
        t.pump(16ms);
        EXPECT_EQ(g_pageStates, 0) << static_cast<int>(step);
    }
    // From this step on the pages exist, but the launch text is still what is seen and read.
    container.notifier(currentLaunchStepProvider).setState(LaunchStep::lineTest);
    t.pump(16ms);
    EXPECT_EQ(g_pageStates, 4) << "every page is built beneath the launch screen";
    EXPECT_TRUE(shows(LaunchStepL10n::label(LaunchStep::lineTest)));
    EXPECT_FALSE(readable());

    // Clearing the step together with the end of start-up must neither drop nor rebuild the pages:
    // a count of 8 instead of 4 below would mean that the hidden set was thrown away and a second
    // one built.
    container.notifier(currentLaunchStepProvider).setState(std::nullopt);
    container.notifier(initProvider).setState(true);
    t.pump(16ms);
    EXPECT_TRUE(t.findByKey(engine::valueKey("simple-launch")).empty());
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));
    EXPECT_TRUE(readable());
    EXPECT_EQ(g_pageStates, 4) << "the pages built beneath are the ones shown";
}

TEST_F(HomeTest, TheLaunchScreenFindsItsPictureDecodedAheadAtItsWindowsPixelRatio) {
    // The picture is decoded from a copy that is gone before the launch screen is built: the
    // character shows only when it asks for what was decoded ahead, asset and width alike.
    const QString file = QStringLiteral("assets/images/pobbi-expressions/connecting.webp");
    // ceil(0.76 × 132 × ratio) pixels wide.
    for (auto [ratio, width] : {std::pair{1.0, 101}, {1.5, 151}, {2.0, 201}}) {
        // A new folder for each ratio. The subfolders are made first because QFile::copy does not
        // create them.
        QTemporaryDir assets;
        ASSERT_TRUE(assets.isValid());
        ASSERT_TRUE(QDir(assets.path()).mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VELQUIN_SOURCE_DIR "/app/") + file, assets.filePath(file)));
        // The assets root is shared by the process, so it is set back after the loop.
        setAppAssetsRoot(assets.path());
        // Runs the decoding to its end before the file is removed. If the launch screen later
        // asked for another asset or width, it would have to read the file, which is no longer
        // there.
        t.loop().run(decodeLaunchPicture(ratio));
        ASSERT_TRUE(QFile::remove(assets.filePath(file)));

        // The ratio has to reach both the tester and the media data, or the launch screen would
        // ask for a width other than the one decoded ahead.
        engine::ViewTester screen({1280, 880}, ratio);
        orlith::MediaQueryData scaled = media;
        scaled.devicePixelRatio = ratio;
        screen.pumpView(testing::withAppScopes(container, makeSimpleLaunchView(),
                                               {.theme = theme, .media = scaled, .links = links}));
        const auto images = screen.findByType<engine::RawImage>();
        ASSERT_EQ(images.size(), 1u) << ratio;
        const QImage& image = static_cast<const engine::RawImage&>(images[0]->view()).image;
        EXPECT_FALSE(image.isNull()) << ratio;
        // 0.76 × 132 is 100.32, rounded up to 101. At 1.5 it is 150.48 and gives 151, at 2 it is
        // 200.64 and gives 201.
        EXPECT_EQ(image.width(), width) << ratio;
        screen.pumpView(make<engine::SizedBox>(0.0, 0.0));
    }
    setAppAssetsRoot(std::nullopt);
}

TEST_F(HomeTest, NarrowingDropsTheWideTabsAndWideningBringsThemBack) {
    show({1280, 880});
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection)) << "the start label is no item";
    // Store is one of the two items without the mobile mode, so the narrow window below has no
    // page for it.
    select(PageLabel::simpleStore);
    t.pump(16ms);
    EXPECT_TRUE(showsPage(PageLabel::simpleStore)) << "the desktop jumps";
    EXPECT_FALSE(showsPage(PageLabel::simpleConnection));
    const int states = g_pageStates;

    // The home page falls back to Connect but leaves the selected label alone. That is why
    // widening again returns to Store without another select().
    resize({560, 880});
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));
    EXPECT_FALSE(showsPage(PageLabel::simpleStore));
    EXPECT_FALSE(t.findByText("Me").empty()) << "the dock shows";

    resize({1280, 880});
    EXPECT_TRUE(showsPage(PageLabel::simpleStore));
    // The pages dropped in the narrow window may get new states when they return, so the count may
    // grow but cannot fall.
    EXPECT_GE(g_pageStates, states);
}

TEST_F(HomeTest, OffScreenPagesKeepTheirStateButRunNoTickersAndTakeNoFocus) {
    show({1280, 880});
    const int states = g_pageStates;
    EXPECT_EQ(states, 4) << "every page is built once";
    // Visits other pages and ends on Connect, so the later checks compare a page that was left
    // with the one now shown.
    for (PageLabel label :
         {PageLabel::simpleMe, PageLabel::simpleLines, PageLabel::simpleConnection}) {
        select(label);
        t.pump(16ms);
    }
    EXPECT_EQ(g_pageStates, states) << "switching keeps the pages";
    // Reads both switches from the page's own context, found by its global key. The key's context
    // exists for an off-screen page too, since the page stays mounted.
    auto activity = [&](PageLabel label) {
        auto* key = static_cast<const engine::GlobalKey<>*>(HomePage::pageKeyOf(label).get());
        engine::BuildContext* c = key->currentContext();
        EXPECT_NE(c, nullptr);
        return std::make_pair(orlith::PageActivityScope::isActiveOf(*c),
                              engine::TickerMode::of(*c));
    };
    EXPECT_EQ(activity(PageLabel::simpleConnection), std::make_pair(true, true));
    // An inactive page is still in the tree, so without the ticker switch its animations would go
    // on asking for frames.
    EXPECT_EQ(activity(PageLabel::simpleMe), std::make_pair(false, false));
    // A screen reader reads the shown page alone.
    const engine::SemanticsNode* root = t.semantics();
    ASSERT_NE(root, nullptr);
    for (PageLabel label : {PageLabel::simpleConnection, PageLabel::simpleLines,
                            PageLabel::simpleStore, PageLabel::simpleMe}) {
        const QString text = QStringLiteral("page-") + PageLabelL10n::label(label);
        EXPECT_EQ(root->findByLabel(text) != nullptr, label == PageLabel::simpleConnection)
            << text.toStdString();
    }
}

TEST_F(HomeTest, OnlyTheShownPageTakesFocus) {
    show({1280, 880});
    // Asks for the focus through the node nearest to the page's text and waits a frame, so that
    // the answer is read after the request has been dealt with.
    auto focusOf = [&](PageLabel label) {
        const auto found = t.findByText(QStringLiteral("page-") + PageLabelL10n::label(label));
        EXPECT_EQ(found.size(), 1u);
        engine::FocusNode* node = engine::Focus::maybeOf(*found.front(), false);
        node->requestFocus();
        t.pump(16ms);
        return node->hasFocus();
    };
    // The hidden page is asked first, while no test has yet given the focus to the shown one, so
    // the refusal comes from the page being hidden.
    EXPECT_FALSE(focusOf(PageLabel::simpleMe));
    EXPECT_TRUE(focusOf(PageLabel::simpleConnection));
}

// The four items on a phone-sized window, so every switch animates.
class AnimatedHomeTest : public HomeTest {
protected:
    // The base SetUp installs the normal items, so it has to run before the source is replaced.
    // Giving all entries both modes keeps four pages at a width of 560, where there would
    // otherwise be two.
    void SetUp() override {
        HomeTest::SetUp();
        setNavigationItemsSource([] {
            std::vector<NavigationEntry> out = navigationEntriesOf(navigation().getItems());
            for (auto& e : out) {
                e.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
            }
            return out;
        });
    }
    // Measures the page through its text: 0 is the page in view, and at a width of 560 the next
    // one in order lies at 560.
    double left(PageLabel label) {
        return t
            .globalRect(t.find(t.findByText(QStringLiteral("page-") + PageLabelL10n::label(label))))
            .left();
    }
    // Copies the settings and changes one field, so the others keep their values.
    void setTabAnimation(TabAnimation a) {
        container.notifier(appSettingProvider).update([a](const AppSettingProps& p) {
            AppSettingProps n = p;
            n.tabAnimation = a;
            return n;
        });
    }
};

TEST_F(AnimatedHomeTest, AFarSwitchCrossesOnePageAndASwitchDuringItEndsInOrder) {
    show({560, 880});
    setTabAnimation(TabAnimation::slide);
    t.pump(16ms);
    ASSERT_TRUE(showsPage(PageLabel::simpleConnection));
    // Goes from index 0 to index 3. Sliding past all pages would show Lines and Store on the way;
    // here the two ends are next to each other for the time of the switch.
    select(PageLabel::simpleMe);
    t.pump(16ms);
    t.pump(100ms);
    // Half way, only the Connect and Me pages are on screen.
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));
    EXPECT_TRUE(showsPage(PageLabel::simpleMe));
    EXPECT_FALSE(showsPage(PageLabel::simpleLines));
    EXPECT_FALSE(showsPage(PageLabel::simpleStore));

    // Comes while the order is still changed for the first switch. Once all has settled, page i
    // must lie at (i - 1) × 560 again: -560, 0, 560 and 1120.
    select(PageLabel::simpleLines);  // during the first switch
    t.pumpAndSettle();
    EXPECT_TRUE(showsPage(PageLabel::simpleLines));
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleConnection), -560);
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleLines), 0);
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleStore), 560);
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleMe), 1120) << "natural order once both have ended";
}

TEST_F(AnimatedHomeTest, MovingPagesPaintFromImagesAndRestingPagesLive) {
    show({560, 880});
    setTabAnimation(TabAnimation::slide);
    t.pump(16ms);
    // Counts the snapshot views that hold an image at this moment. A resting page has the view
    // too, but no image, so the number of views alone would say nothing.
    auto imaged = [&] {
        int n = 0;
        for (engine::Element* e : t.findByType<engine::SnapshotView>()) {
            auto* r = dynamic_cast<engine::RenderSnapshot*>(t.renderBox(e));
            n += r && r->image() ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(imaged(), 0);
    select(PageLabel::simpleMe);
    t.pump(16ms);
    t.pump(100ms);
    EXPECT_EQ(imaged(), 2) << "the page leaving and the page arriving";
    t.pumpAndSettle();
    // The images are given up at rest. A page that kept its image would go on showing a frozen
    // picture of itself.
    EXPECT_EQ(imaged(), 0);
}

TEST_F(AnimatedHomeTest, TheFadeHoldsPagesInPlaceAndCrossFadesOver220Ms) {
    show({560, 880});
    setTabAnimation(TabAnimation::fade);
    t.pump(16ms);
    select(PageLabel::simpleLines);
    t.pump(16ms);
    t.pump(100ms);
    // A slide would have moved both pages by now; in a fade they lie on top of each other at 0.
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleConnection), 0) << "held in place";
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleLines), 0);
    // The whole duration is added to the 100 ms already gone, so the fade has ended whatever the
    // exact frame it began in.
    t.pump(HomePage::kFadeDuration);
    t.pump(16ms);
    EXPECT_DOUBLE_EQ(left(PageLabel::simpleLines), 0);
    engine::RenderPageViewport* viewport = nullptr;
    // A std::function because the lambda calls itself through visitChildren. It does not go below
    // a viewport and stops searching once one is found, so the home page's own viewport is the
    // result.
    std::function<void(engine::RenderObject&)> find = [&](engine::RenderObject& r) {
        if (auto* v = dynamic_cast<engine::RenderPageViewport*>(&r)) {
            viewport = v;
        } else if (!viewport) {
            r.visitChildren(find);
        }
    };
    find(*t.renderBox(t.find(t.findByType<engine::PageView>())));
    ASSERT_NE(viewport, nullptr);
    // Both pages lie at 0, so their position cannot tell them apart; what counts is which index
    // the viewport paints. Index 1 is Lines, index 0 Connect.
    EXPECT_TRUE(viewport->isShown(1));
    EXPECT_FALSE(viewport->isShown(0)) << "the old page has faded out and is no longer painted";
}

TEST(PageSnapshotFlagTest, SnapshotsOnlyWhileAPageIsOffItsPlace) {
    struct Case {
        double offset;
        // The limit of 0.001 itself still counts as in place, on either side, so a tiny rounding
        // error left at the end of a switch does not keep a page as an image. 0.0011 is already
        // off its place.
        bool allowed;
    } cases[] = {{0, false},     {0.001, false}, {-0.001, false},
                 {0.0011, true}, {-0.5, true},   {1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(PageSnapshotFlag::allowedAt(c.offset), c.allowed) << c.offset;
    }
}

TEST_F(HomeTest, BackPopsThePagesOwnRouteAndAtItsRootHidesTheWindow) {
    show({1280, 880});
    auto* key = static_cast<const engine::GlobalKey<>*>(
        HomePage::pageKeyOf(PageLabel::simpleConnection).get());
    ASSERT_NE(key->currentContext(), nullptr);
    // Looks up the navigator from inside the page, which finds the nearest one. Comparing it with
    // root() shows that a push here stays within the page.
    engine::NavigatorState* page = engine::Navigator::of(*key->currentContext());
    ASSERT_NE(page, root()) << "a desktop page has a navigator of its own";
    ASSERT_EQ(page->history().size(), 1u);
    EXPECT_NE(dynamic_cast<orlith::RootPageRoute*>(page->history().front()), nullptr);
    page->push(std::make_shared<engine::PageRouteBuilder>(
        [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
           const engine::DoubleAnimationPtr&) { return engine::text("pushed"); }));
    t.pumpAndSettle();
    ASSERT_FALSE(t.findByText("pushed").empty());

    // Back is given to the root navigator, as the system would do, and has to be passed on to the
    // shown page, whose history holds two routes at this point.
    root()->handleBack();
    t.pumpAndSettle();
    EXPECT_TRUE(t.findByText("pushed").empty());
    EXPECT_EQ(shell.hides, 0);

    // The page's history is down to its root route, which is not popped. Back therefore goes on to
    // the window.
    root()->handleBack();
    t.pumpAndSettle();
    // The hide is asked for in work on the loop, so that is drained before counting.
    t.loop().runUntilIdle();
    EXPECT_EQ(shell.hides, 1) << "minimizeOnExit hides the window";
    EXPECT_TRUE(shell.exits.empty());
    EXPECT_TRUE(showsPage(PageLabel::simpleConnection));
}

TEST_F(HomeTest, BackAtAPagesRootExitsInOrderWithoutMinimizeOnExit) {
    // Set before the first show(), by changing one field of a copy of the settings.
    container.notifier(appSettingProvider).update([](const AppSettingProps& p) {
        AppSettingProps n = p;
        n.minimizeOnExit = false;
        return n;
    });
    show({1280, 880});
    root()->handleBack();
    t.pumpAndSettle();
    // Moves the virtual clock well past the waits of the exit sequence. A second exit from a later
    // timer would show up as another entry in the list.
    t.loop().advance(std::chrono::seconds(30));
    EXPECT_EQ(shell.hides, 0);
    EXPECT_EQ(shell.exits, std::vector<int>{0}) << "the ordered exit ends the process once";
}

}  // namespace
}  // namespace velquin
