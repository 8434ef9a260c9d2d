// Status views and the switcher between loading, empty, no-results and content, on virtual
// time.

#include <gtest/gtest.h>

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/view.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/null_status.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/painted.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "orlith_ui/visibility.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;
using testing::opsOf;

// A glyph that is one solid square over the whole grid: at rest it paints as one filled
// square of the glyph's side.
class SquareIllustration final : public Illustration {
public:
    explicit SquareIllustration(bool error = false) : error_(error) {}
    GlyphPtr glyph() const override {
        // A function-local static builds the glyph once, on the first call, and every instance
        // then returns the same pointer. The error flag does not change the glyph, so sharing it
        // is enough.
        static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
            std::make_shared<const GlyphBox>(GlyphRole::body, true, 0, 0, 24, 24, 0)});
        return g;
    }
    bool isError() const override { return error_; }

private:
    bool error_;
};

class NullStatusTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // Sets the tester's surface as a side effect, so the media size and the real layout size stay
    // equal. The width is always 400; `reduced` turns animations off through the media data.
    ViewPtr scene(ViewPtr child, double height = 800, bool reduced = false) {
        MediaQueryData media;
        media.size = {400, height};
        media.disableAnimations = reduced;
        tester.setSize({400, height});
        return make<MediaQuery>(
            media, make<Theme>(theme, make<UiLocalizationsScope>(
                                          std::make_shared<test_support::EnglishTexts>(), child)));
    }
    // Static because the route builder in NoEntranceWhileThePageSlidesIn calls it from a lambda
    // that captures nothing. The action carries a key since it has no text to be found by.
    static ViewPtr status(const char* title, std::optional<QString> message = std::nullopt,
                          bool error = false) {
        return make<NullStatus>(
            title, std::make_shared<SquareIllustration>(error), message,
            make<engine::SizedBox>(120.0, 36.0, nullptr, engine::valueKey("action")));
    }
    // Compares the exact dynamic type, so a view derived from `type` does not match. Without a
    // match the result is a default rect, which lets a size check fail instead of reading a
    // missing element.
    engine::Rect rectOfType(const std::type_info& type) {
        auto found = tester.findAll([&](engine::Element& e) { return typeid(e.view()) == type; });
        return found.empty() ? engine::Rect() : tester.globalRect(found.front());
    }
    engine::Rect rectOfText(const QString& text) {
        auto found = tester.findByText(text);
        return found.empty() ? engine::Rect() : tester.globalRect(found.front());
    }
    // The fade that the entrance (or the switcher) puts over the element, 1 without one.
    double opacityOf(engine::Element* e) {
        // Multiplies each fade from the element up to the root, so nested fades combine: 0.5
        // inside 0.5 gives 0.25.
        double opacity = 1;
        for (; e; e = e->parent()) {
            if (auto* f = dynamic_cast<const engine::FadeTransition*>(&e->view())) {
                opacity *= f->opacity->value();
            }
        }
        return opacity;
    }
    // Returns -1 for text that is not in the tree, so that a check for opacity 0 means built but
    // still invisible and fails when the text is absent.
    double textOpacity(const QString& text) {
        auto found = tester.findByText(text);
        return found.empty() ? -1 : opacityOf(found.front());
    }
    // Reads the layer tree as it stands at the call, so a view has to be pumped first.
    std::vector<testing::PaintedOp> ops() {
        return testing::paintedOps(*tester.host().renderView().rootLayer());
    }
    // The illustration's ops: the shape first, then the glyph's square.
    engine::Rect shapeBounds() { return opsOf<engine::op::DrawPath>(ops()).front().bounds(); }

    // Declared before the tester and therefore destroyed after it.
    ThemeDataPtr theme = ThemeData::create();
    engine::ViewTester tester{{400, 800}};
};

TEST_F(NullStatusTest, SizesFollowTheScreenHeight) {
    struct Case {
        double height, side, gap;
    } cases[] = {{500, 120, 12}, {800, 160, 16}};
    for (const Case& c : cases) {
        // Both cases go through the same tester, so the second one also checks that the sizes
        // follow a change of height from 500 to 800.
        tester.pumpView(scene(status("Nothing here"), c.height));
        tester.pumpAndSettle();
        const engine::Rect picture = rectOfType(typeid(EmptyIllustration));
        EXPECT_DOUBLE_EQ(picture.width(), c.side);
        EXPECT_DOUBLE_EQ(picture.height(), c.side);
        EXPECT_NEAR(rectOfText("Nothing here").top() - picture.bottom(), c.gap, 1e-6);
        // At rest the glyph is 0.4 of the side and the shape 0.72, both centred.
        const auto squares = opsOf<engine::op::DrawPath>(ops());
        // An assert, not an expect: the lines below index the first two entries and must not run
        // with fewer.
        ASSERT_GE(squares.size(), 2u);
        // Whichever shape was picked: the cookies and the circle span it, the square 0.9.
        EXPECT_LE(squares[0].bounds().width(), 0.72 * c.side + 1e-6);
        // For the 160 side the picked shape must be between 103.68 and 115.2 wide, for the 120
        // side between 77.76 and 86.4.
        EXPECT_GE(squares[0].bounds().width(), 0.72 * 0.9 * c.side - 1e-6);
        EXPECT_NEAR(squares[0].bounds().center().x(), picture.center().x(), 0.5);
        EXPECT_NEAR(squares[1].bounds().width(), 0.4 * c.side, 1e-6);
        EXPECT_NEAR(squares[1].bounds().center().x(), picture.center().x(), 1e-6);
        EXPECT_NEAR(squares[1].bounds().center().y(), picture.center().y(), 1e-6);
    }
}

TEST_F(NullStatusTest, TheColumnSitsSlightlyAboveTheMiddle) {
    tester.pumpView(scene(status("Nothing here", "Pull to refresh")));
    tester.pumpAndSettle();
    const engine::Rect picture = rectOfType(typeid(EmptyIllustration));
    const engine::Rect action =
        tester.globalRect(tester.findByKey(engine::valueKey("action")).front());
    // The column has 24 of padding above the picture and below the action, so its outer edges lie
    // that far beyond them.
    const double top = picture.top() - 24, bottom = action.bottom() + 24;
    const double free = 800 - (bottom - top);
    // The top takes 0.4 of the free height and the bottom 0.6: with 500 free the column would
    // start at 200, where exact centring gives 250.
    EXPECT_NEAR(top, free / 2 * 0.8, 1.0);  // 20 % of the way from the centre to the top
    EXPECT_NEAR(picture.center().x(), 200, 1e-6);
    EXPECT_LE(rectOfText("Pull to refresh").width(), 320);
}

TEST_F(NullStatusTest, ItemsEnterOneAfterAnotherAndEndAtRest) {
    tester.pumpView(scene(status("Nothing here", "Pull to refresh")));
    tester.pump(milliseconds(40));
    EXPECT_EQ(textOpacity("Nothing here"), 0);  // waits 60 ms
    tester.pump(milliseconds(80));              // ~120 ms
    EXPECT_GT(textOpacity("Nothing here"), 0);
    EXPECT_EQ(textOpacity("Pull to refresh"), 0);
    // The action has no text, so its fade is read from the element found by key.
    const double actionBefore = opacityOf(tester.findByKey(engine::valueKey("action")).front());
    EXPECT_EQ(actionBefore, 0);  // 180 ms with a message
    // About 220 ms in total by now, past the start of the message, which was still invisible at
    // 120 ms.
    tester.pump(milliseconds(100));
    EXPECT_GT(textOpacity("Pull to refresh"), 0);
    tester.pump(milliseconds(900));
    EXPECT_EQ(textOpacity("Nothing here"), 1);
    EXPECT_EQ(textOpacity("Pull to refresh"), 1);
    EXPECT_EQ(opacityOf(tester.findByKey(engine::valueKey("action")).front()), 1);
    // Whatever entrance was drawn, it ends exactly at rest.
    const auto squares = opsOf<engine::op::DrawPath>(ops());
    // 64 is 0.4 of the 160 side used at a height of 800. The tight tolerance leaves no room for a
    // leftover entrance scale.
    EXPECT_NEAR(squares[1].bounds().width(), 64, 1e-9);
    tester.pump(milliseconds(50));
    // A finished entrance must stop asking for frames; otherwise the screen would keep redrawing
    // while nothing moves.
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(NullStatusTest, ReducedMotionShowsEverythingFinished) {
    tester.pumpView(scene(status("Nothing here"), 800, true));
    // Checked on the first frame, without settling. No transition view may be built at all, not
    // even one that already stands at its end.
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
    const auto squares = opsOf<engine::op::DrawPath>(ops());
    ASSERT_GE(squares.size(), 2u);
    EXPECT_NEAR(squares[1].bounds().width(), 64, 1e-9);  // solid, full size, at once
    tester.pump(milliseconds(50));
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST_F(NullStatusTest, NoEntranceWhileThePageSlidesIn) {
    // The global key gives the test the navigator's state, so it can push a route from outside the
    // tree.
    auto key = engine::globalKey<engine::NavigatorState>();
    engine::Navigator::Options o;
    o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
               const engine::DoubleAnimationPtr&) {
                return ViewPtr(make<engine::SizedBox>(0.0, 0.0));
            },
            s);
    };
    tester.pumpView(scene(make<engine::Navigator>(o, key)));
    // The status is on the pushed page, so its first build happens while that page is still in its
    // transition.
    key->currentState()->push(std::make_shared<engine::PageRouteBuilder>(
        [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
           const engine::DoubleAnimationPtr&) { return status("Nothing here"); },
        engine::RouteSettings{"page", {}}));
    tester.pump(milliseconds(20));
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
    tester.pumpAndSettle();
    // The entrance is dropped, not put off: it does not start once the page has come to rest
    // either.
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
    EXPECT_EQ(textOpacity("Nothing here"), 1);
}

TEST_F(NullStatusTest, AnErrorIllustrationUsesTheErrorColour) {
    // Reduced motion puts the final colours into the first frame, so no entrance has to be waited
    // out.
    tester.pumpView(scene(status("Failed", std::nullopt, true), 800, true));
    const engine::Color error = toEngineColor(theme->scheme().error);
    const auto paths = opsOf<engine::op::DrawPath>(ops());
    ASSERT_GE(paths.size(), 2u);
    const engine::Color tint = paths[0].paint()->color;
    // Only the colour channels are compared, because the shape is a translucent tint of the error
    // colour; its alpha is checked apart.
    EXPECT_EQ(tint.rgb(), error.rgb());
    EXPECT_NEAR(tint.alphaF(), 0.15, 0.01);
    EXPECT_EQ(paths[1].paint()->color.rgb(), error.rgb());
}

// ---- The switcher ----

class SwitcherTest : public NullStatusTest {
protected:
    ViewPtr switcher(bool isLoading, bool isEmpty, bool isSearching = false,
                     bool holdArrival = false, bool withLoading = true) {
        NullStatusSwitcher::Options o;
        o.isLoading = isLoading;
        o.isEmpty = isEmpty;
        o.isSearching = isSearching;
        o.holdArrival = holdArrival;
        if (withLoading) {
            o.loading = make<engine::Center>(make<engine::Text>("Loading"));
        }
        // The cast is unchecked and relies on `status` making a NullStatus. If that helper ever
        // wraps its result in another view, this line has to change with it.
        o.empty = std::static_pointer_cast<const NullStatus>(status("No profiles"));
        return make<NullStatusSwitcher>(o, make<engine::Center>(make<engine::Text>("Content")));
    }
    // Tells only whether the text is in the tree. A slot that is fading out or still at opacity 0
    // counts as shown.
    bool shown(const QString& text) { return !tester.findByText(text).empty(); }
};

TEST_F(SwitcherTest, LoadedContentShowsAtOnce) {
    tester.pumpView(scene(switcher(false, false)));
    EXPECT_TRUE(shown("Content"));
    // Read without pumping further: content that is there from the start has no fade to run.
    EXPECT_EQ(textOpacity("Content"), 1);
    EXPECT_FALSE(shown("Loading"));
}

TEST_F(SwitcherTest, NoResultsThenEmptyWhenTheSearchClears) {
    tester.pumpView(scene(switcher(false, true, true)));
    tester.pumpAndSettle();
    // The options carry only "No profiles"; the switcher supplies this text itself when the list
    // is empty during a search.
    EXPECT_TRUE(shown("No results"));
    EXPECT_FALSE(tester.findByType<EmptyIllustration>().empty());

    tester.pumpView(scene(switcher(false, true, false)));
    EXPECT_TRUE(shown("No profiles"));
    EXPECT_TRUE(shown("No results"));  // leaving
    // 160 ms is just past the 150 ms exit, while the incoming status is still fading; 200 ms more
    // completes it.
    tester.pump(milliseconds(160));
    EXPECT_FALSE(shown("No results"));  // 150 ms out
    auto* incoming = tester.findByText("No profiles").front();
    EXPECT_LT(opacityOf(incoming), 1);
    tester.pump(milliseconds(200));
    EXPECT_EQ(textOpacity("No profiles"), 1);
}

TEST_F(SwitcherTest, TheSlotFadesAndScalesFrom92Percent) {
    tester.pumpView(scene(switcher(true, false)));
    tester.pumpView(scene(switcher(false, false)));
    // The incoming slot starts at scale 0.92 about its centre.
    tester.pump(milliseconds(20));
    const engine::Rect early = rectOfText("Content");
    tester.pump(milliseconds(400));
    const engine::Rect rest = rectOfText("Content");
    EXPECT_LT(early.width(), rest.width());
    // With a resting width of 50, the early width must be at least 46.
    EXPECT_GE(early.width(), 0.92 * rest.width() - 1e-6);
    // The text is centred in its slot, so scaling about the slot's centre changes its width but
    // not its middle.
    EXPECT_NEAR(early.center().x(), rest.center().x(), 1e-6);
}

TEST_F(SwitcherTest, LoadingSlotFromTheStartWithoutAHold) {
    tester.pumpView(scene(switcher(true, false)));
    EXPECT_TRUE(shown("Loading"));
    tester.pumpView(scene(switcher(false, false)));
    tester.pumpAndSettle();
    EXPECT_FALSE(shown("Loading"));
    EXPECT_TRUE(shown("Content"));
    // A later reload keeps the content.
    tester.pumpView(scene(switcher(true, false)));
    // Settled first, so that a switch to the loading slot would have had time to finish and be
    // noticed.
    tester.pumpAndSettle();
    EXPECT_TRUE(shown("Content"));
    EXPECT_FALSE(shown("Loading"));
}

TEST_F(SwitcherTest, AHeldArrivalShowsLoadingOnlyAfter400Ms) {
    tester.pumpView(scene(switcher(true, false, false, true)));
    EXPECT_FALSE(shown("Loading"));
    tester.pump(milliseconds(390));
    EXPECT_FALSE(shown("Loading"));
    // 420 ms in total, just over the hold; the check before it, at 390 ms, was just under.
    tester.pump(milliseconds(30));
    EXPECT_TRUE(shown("Loading"));

    // Loading that ends earlier never shows the loading slot.
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    // The plain box pumped before this took the old switcher out of the tree, so this one starts a
    // new hold from zero.
    tester.pumpView(scene(switcher(true, false, false, true)));
    tester.pump(milliseconds(200));
    tester.pumpView(scene(switcher(false, false, false, true)));
    // Now 600 ms after the start, so a hold that outlived the load would have run out and shown
    // its slot.
    tester.pump(milliseconds(400));
    EXPECT_FALSE(shown("Loading"));
    EXPECT_TRUE(shown("Content"));
    // Without a loading view nothing is shown until the load ends.
    tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
    tester.pumpView(scene(switcher(true, false, false, true, false)));
    // Well past the 400 ms hold, so the content is missing because the load is still running, not
    // because of the delay.
    tester.pump(milliseconds(600));
    EXPECT_FALSE(shown("Content"));
}

TEST_F(SwitcherTest, ReducedMotionSwitchesAtOnce) {
    tester.pumpView(scene(switcher(true, false), 800, true));
    tester.pumpView(scene(switcher(false, true), 800, true));
    // No time passes after the second pump, so the old slot has to leave in that same frame,
    // unlike the animated switch, where both stay for a while.
    EXPECT_FALSE(shown("Loading"));
    EXPECT_TRUE(shown("No profiles"));
    EXPECT_EQ(textOpacity("No profiles"), 1);
    EXPECT_TRUE(tester.findByType<FadeSlideEnterTransition>().empty());
}

TEST_F(SwitcherTest, TheRelayInsideASlotSeesItsPresence) {
    engine::DoubleAnimationPtr seen;
    NullStatusSwitcher::Options o;
    o.isLoading = true;
    // The builder runs inside the slot, so its context looks the presence up from below the
    // switcher. It stores the result in the local, which is read after the pump.
    o.loading = make<engine::Builder>([&](engine::BuildContext& c) -> ViewPtr {
        seen = ActivityPresence::maybeOf(c);
        return make<engine::SizedBox>(0.0, 0.0);
    });
    tester.pumpView(scene(make<NullStatusSwitcher>(o, make<engine::SizedBox>(0.0, 0.0))));
    ASSERT_TRUE(seen);
    // The slot shown first is fully present at once, without running up from 0.
    EXPECT_EQ(seen->value(), 1);
}

}  // namespace
}  // namespace orlith
