// Bar items while card routes move: what each kind makes of its route's record, the pulse, the
// take-over between equal slots, the glyph swap and the layout objects' setters.

#include "orlith_ui/bar_item_presence.h"
#include <cmath>

#include "engine/navigation/navigator.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Size;

// Each row feeds one record and an optional covering value to effectiveBarItems. The second flag
// survives only for the item kind: title, foot and held clear it, though their records here set
// it.
TEST(BarItemPresenceRecord, EffectiveRecordByKind) {
    struct Case {
        const char* name;
        PresenceKind kind;
        std::optional<BarItems> record;
        std::optional<double> covering;
        BarItems expected;
    };
    // Also the result when there is no record at all, so a bar item outside a route looks like one
    // at rest.
    const BarItems plain{false, false, true, std::nullopt};
    const BarItems moving{false, true, false, std::nullopt};
    // The first flag decides whether a held item heeds the cover. With it clear, as in moving, a
    // covering value of 0.5 changes nothing and the result is plain.
    const BarItems liftedHidden{true, true, false, std::nullopt};
    const BarItems liftedTracked{true, true, true, 0.3};
    // For a lifted held item the last field is one minus the covering value: 0.25 gives 0.75, and
    // no cover counts as 0 and gives 1.0. A value already in the record wins, so 0.3 stays 0.3
    // although the cover stands at 0.9.
    const Case cases[] = {
        {"no route", PresenceKind::item, std::nullopt, std::nullopt, plain},
        {"item keeps the record", PresenceKind::item, moving, std::nullopt, moving},
        {"title in place", PresenceKind::title, moving, std::nullopt, plain},
        {"foot lifted", PresenceKind::foot, liftedTracked, std::nullopt, {true, false, true, 0.3}},
        {"held in place", PresenceKind::held, moving, 0.5, plain},
        {"held follows the cover",
         PresenceKind::held,
         liftedHidden,
         0.25,
         {true, false, false, 0.75}},
        {"held without a cover",
         PresenceKind::held,
         liftedHidden,
         std::nullopt,
         {true, false, false, 1.0}},
        {"held tracks a drag", PresenceKind::held, liftedTracked, 0.9, {true, false, true, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto covering =
            c.covering ? std::make_shared<engine::ConstantAnimation<double>>(*c.covering) : nullptr;
        // Both the record and the covering animation go in as plain pointers, null where the row
        // has none, so the nulls are part of what is tested.
        EXPECT_EQ(effectiveBarItems(c.kind, c.record ? &*c.record : nullptr, covering.get()),
                  c.expected);
    }
}

TEST(BarItemPresenceRecord, PulseSwellsThenSettles) {
    // The start is compared exactly: a pulse that began off 1 would make the item jump on its
    // first frame. The end at 1 gets a tolerance of 0.01.
    EXPECT_EQ(presencePulseAt(0), std::make_pair(1.0, 1.0));
    const auto [x, y] = presencePulseAt(0.12);
    EXPECT_GT(x, 1.05);
    EXPECT_EQ(x, y) << "both swell alike at first";
    const auto [lx, ly] = presencePulseAt(0.2);
    EXPECT_GT(lx, ly) << "the height settles back before the width: the jelly wobble";
    const auto [ex, ey] = presencePulseAt(1);
    EXPECT_NEAR(ex, 1, 0.01);
    EXPECT_NEAR(ey, 1, 0.01);
}

class BarItemPresenceTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        tester.setSize(Size(400, 600));
    }
    // A page with one bar button at its top right.
    static engine::ViewPtr pageWith(GlyphPtr glyph, engine::BuildContext** context = nullptr,
                                    double inset = 0) {
        // The right padding pushes the button left by inset, so two pages with different insets
        // have slots that differ only in their horizontal place.
        return make<engine::ColoredBox>(
            engine::colorFromArgb(0xFFFFFFFF),
            make<engine::Padding>(
                engine::EdgeInsets::only(0, 0, inset, 0),
                make<engine::Align>(
                    engine::Alignment::topRight(),
                    make<engine::SizedBox>(
                        44.0, 44.0,
                        make<BarItemPresence>(
                            PresenceKind::item,
                            make<engine::Builder>([glyph, context](engine::BuildContext& c) {
                                // The builder runs long after pageWith has returned. The glyph is
                                // therefore captured by value, while the pointer that receives the
                                // context belongs to the test and must outlive the page.
                                if (context) {
                                    *context = &c;
                                }
                                return make<BarItemGlyph>(make<GlyphIcon>(glyph));
                            }))))));
    }
    void showNavigator(engine::ViewPtr home) {
        engine::Navigator::Options o;
        // Every route name leads to the same home view, wrapped in a card route of its own. The
        // home page thus has a route record, as the pages pushed over it do.
        o.onGenerateRoute = [home](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>([home](engine::BuildContext&) { return home; },
                                                   true, s);
        };
        show(make<ViewScope>(Size(400, 600), true, Size(),
                             make<engine::SizedBox>(400.0, 600.0, make<engine::Navigator>(o))));
    }
    // The presences' render objects, in tree order (a lifted one sits in the overlay).
    std::vector<RenderPresence*> presences() {
        // Collected anew on each call, since lifting and lowering move items in the tree. Don't
        // keep these pointers across a pump.
        std::vector<RenderPresence*> out;
        for (engine::Element* e : tester.findAll([](engine::Element& e) {
                 return dynamic_cast<RenderPresence*>(e.ownRenderObject()) != nullptr;
             })) {
            // The search has already matched the type with a dynamic_cast, so the static_cast
            // can't meet another render object.
            out.push_back(static_cast<RenderPresence*>(e->ownRenderObject()));
        }
        return out;
    }
    bool anyLifted() {
        // A lifted item is recognised by its render object in the tree, not by a flag on the
        // presence, so this also notices one left behind after the motion.
        return !tester
                    .findAll([](engine::Element& e) {
                        return dynamic_cast<RenderLiftedItem*>(e.ownRenderObject()) != nullptr;
                    })
                    .empty();
    }
};

TEST_F(BarItemPresenceTest, EqualSlotsHandOverWithoutAFade) {
    struct Case {
        const char* name;
        bool sameGlyph;
        double apart;  // how far the new page's button sits from the old one
        bool handsOver;
    };
    // The rows at 0.4 and 0.6 px bracket the tolerance within which two slots count as equal. Both
    // use a new glyph, so only the distance tells them apart.
    const Case cases[] = {
        {"same glyph", true, 0, true},
        {"new glyph", false, 0, true},
        {"0.4 px apart", false, 0.4, true},
        {"0.6 px apart: two items", false, 0.6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::BuildContext* homeCtx = nullptr;
        showNavigator(pageWith(Glyphs::check(), &homeCtx));
        ASSERT_TRUE(homeCtx);
        // The context was filled in by the first build of the home page, which is why it is
        // asserted before the push goes through it.
        engine::Navigator::of(*homeCtx)->push(BaseNavigator::routeOf(
            *homeCtx,
            pageWith(c.sameGlyph ? Glyphs::check() : Glyphs::sidebar(1), nullptr, c.apart), true));
        tester.pump();
        // The flags gather over the whole motion: lift, swap and pulse are each visible in some
        // frames only, so a single sample could miss them.
        bool sawLift = false, sawSwap = false, sawFade = false, sawPulse = false;
        // 40 frames of 16 ms sample the first 640 ms after the push.
        for (int i = 0; i < 40; ++i) {
            pumpMs(16);
            sawLift = sawLift || anyLifted();
            // An Opacity view stands for the glyph swap. The fade between two separate items
            // doesn't use one: the 0.6 px row expects a fade but no swap.
            sawSwap = sawSwap || !tester.findByType<engine::Opacity>().empty();
            for (RenderPresence* p : presences()) {
                // Only a painted presence in between counts; one fully present or fully absent is
                // passed over.
                if (p->painted() && !p->present() && !p->absent()) {
                    const engine::Matrix m = p->transform();
                    // The pulse shows as unequal horizontal and vertical scales. While both swell
                    // alike, as at 0.12 of the pulse, it goes unnoticed here; the later wobble
                    // gives it away.
                    sawPulse = sawPulse || std::abs(m.m11() - m.m22()) > 1e-3;
                }
            }
            std::vector<RenderPresence*> ps = presences();
            int painted = 0;
            for (RenderPresence* p : ps) {
                painted += p->painted() ? 1 : 0;
            }
            // A fade would show the two buttons at once, each part-transparent.
            sawFade = sawFade || painted > 1;
        }
        EXPECT_TRUE(sawLift) << "lifted while the pages move";
        EXPECT_EQ(sawFade, !c.handsOver);
        // Swap and pulse go together: both need a hand-over and a different glyph. With the same
        // glyph the item hands over with nothing to show for it.
        EXPECT_EQ(sawSwap, c.handsOver && !c.sameGlyph);
        EXPECT_EQ(sawPulse, c.handsOver && !c.sameGlyph);
        tester.pumpAndSettle();
        EXPECT_FALSE(anyLifted()) << "lowered once nothing moves";
        // Replaces the whole tree, so the next row starts without this row's navigator and pages.
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(BarItemPresenceTest, NeverLiftedWithSemanticsOn) {
    engine::BuildContext* homeCtx = nullptr;
    showNavigator(pageWith(Glyphs::check(), &homeCtx));
    // Semantics go on before the push, so the motion starts with them on. The next test covers
    // switching them midway.
    tester.semantics();
    engine::Navigator::of(*homeCtx)->push(
        BaseNavigator::routeOf(*homeCtx, pageWith(Glyphs::sidebar(1)), true));
    for (int i = 0; i < 30; ++i) {
        pumpMs(16);
        // Checked in every frame, as even one lifted frame would break the rule.
        EXPECT_FALSE(anyLifted());
    }
}

// An assistive tool that comes or goes while a card moves lowers or lifts the items at once.
TEST_F(BarItemPresenceTest, SemanticsSwitchedMidMotionLowersAndLiftsAtOnce) {
    engine::BuildContext* homeCtx = nullptr;
    showNavigator(pageWith(Glyphs::check(), &homeCtx));
    ASSERT_TRUE(homeCtx);
    engine::PipelineOwner* pipeline = homeCtx->pipelineOwner();
    ASSERT_TRUE(pipeline);
    engine::Navigator::of(*homeCtx)->push(
        BaseNavigator::routeOf(*homeCtx, pageWith(Glyphs::sidebar(1)), true));
    // Stops at the first lifted frame, so that the switches below fall within the motion. It gives
    // up after 20 frames, or 320 ms, and the assertion then fails.
    for (int i = 0; i < 20 && !anyLifted(); ++i) {
        pumpMs(16);
    }
    ASSERT_TRUE(anyLifted());
    pipeline->setSemanticsEnabled(true);
    // One frame is all the change gets: waiting for the motion to end would lower the item anyway
    // and prove nothing.
    pumpMs(16);
    EXPECT_FALSE(anyLifted());
    pipeline->setSemanticsEnabled(false);
    pumpMs(16);
    EXPECT_TRUE(anyLifted()) << "the card still moves";
    tester.pumpAndSettle();
    EXPECT_FALSE(anyLifted());
}

// A tab's page behind another keeps its bar items but has its tickers off: they stay hidden
// while a card moves over its route.
TEST_F(BarItemPresenceTest, NeverLiftedFromAPageNotShown) {
    // The shown row is the control: it proves that the same push does lift the item when tickers
    // run.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        engine::BuildContext* homeCtx = nullptr;
        showNavigator(make<engine::TickerMode>(shown, pageWith(Glyphs::check(), &homeCtx)));
        ASSERT_TRUE(homeCtx);
        // The pushed page has no bar item, so a lift can only come from the home page.
        engine::Navigator::of(*homeCtx)->push(BaseNavigator::routeOf(
            *homeCtx, make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF)), true));
        bool sawLift = false;
        for (int i = 0; i < 30; ++i) {
            pumpMs(16);
            sawLift = sawLift || anyLifted();
        }
        EXPECT_EQ(sawLift, shown);
        show(make<engine::SizedBox>(1.0, 1.0));
    }
}

TEST_F(BarItemPresenceTest, GlyphAndFilledOutsideAPresence) {
    // Starts out non-null, so finding null afterwards proves that the builder ran and that
    // filledOf returned null without a presence above.
    std::shared_ptr<engine::ValueNotifier<bool>> filled =
        std::make_shared<engine::ValueNotifier<bool>>(true);
    show(make<engine::SizedBox>(
        44.0, 44.0, make<BarItemGlyph>(make<engine::Builder>([&filled](engine::BuildContext& c) {
            filled = BarItemPresence::filledOf(c);
            return make<GlyphIcon>(Glyphs::check());
        }))));
    EXPECT_EQ(filled, nullptr);
    // Without a presence the glyph is built plainly, with none of the views that animate a swap.
    EXPECT_TRUE(tester.findByType<engine::Opacity>().empty());
    EXPECT_TRUE(tester.findByType<engine::AnimatedBuilder>().empty());
}

TEST_F(BarItemPresenceTest, LiftedItemSettersRelayoutOnlyOnChange) {
    auto item = std::make_shared<RenderLiftedItem>();
    // The first layout clears the dirty flag; without it the checks below couldn't tell a setter's
    // effect from the initial state.
    item->layout(engine::BoxConstraints::tight(Size(100, 100)));
    // These equal the values a new object holds, so neither call may mark it dirty.
    item->setRest(Size());
    item->setSlot(std::nullopt);
    EXPECT_FALSE(item->needsLayout()) << "equal values";
    item->setSlot(engine::BoxConstraints::tight(Size(10, 10)));
    EXPECT_TRUE(item->needsLayout());
    // Laying out clears the flag again, so the repeated slot is tested from a clean state.
    item->layout(engine::BoxConstraints::tight(Size(100, 100)));
    item->setSlot(engine::BoxConstraints::tight(Size(10, 10)));
    EXPECT_FALSE(item->needsLayout());
}

}  // namespace
}  // namespace orlith
