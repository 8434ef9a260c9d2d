// The card surface's layout and hits, and the press surface's timing, looks and focus ring.

#include "orlith_ui/press_surface.h"
#include "engine/scrolling/scrollable.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Size;
using S = InteractionState;

const Color kBlue = Color::fromArgb32(0xFF2050F0);
const Color kRed = Color::fromArgb32(0xFFF02020);

class PressSurfaceTest : public testing::KitTest {
protected:
    PressSurfaceOptions surface(PressLook look) {
        PressSurfaceOptions o;
        o.color = kBlue;
        o.shape = AppShape::all(8);
        o.look = look;
        o.minimum = engine::BoxConstraints(100, engine::kInfinity, 40, engine::kInfinity);
        o.onPressed = [this] { ++presses; };
        o.statesController = states;
        o.tracksHover = true;
        o.hoverTint = true;
        return o;
    }
    RenderCardSurface* card() { return box<RenderCardSurface>(one<CardSurface>()); }
    // The press surface's own focus node, the nearest one above its content.
    engine::FocusNode* focusOf(engine::Element* content) {
        return content ? engine::Focus::maybeOf(*content, false) : nullptr;
    }
    bool pressedState() const { return states->value().has(S::pressed); }

    InteractionStatesControllerPtr states = std::make_shared<InteractionStatesController>();
    int presses = 0;
};

TEST_F(PressSurfaceTest, CardLayoutTapTargetMarginAndNestedClaims) {
    // Loose up to 300 × 300: a 20 × 20 child, minimum height 44, tap target 48 × 48.
    CardSurfaceConfig c;
    c.minimum = engine::BoxConstraints(0, engine::kInfinity, 44, engine::kInfinity);
    c.tapTarget = Size(48, 48);
    c.interactive = true;
    int downs = 0, ends = 0;
    c.onPointerDown = [&](const engine::PointerEvent&) { ++downs; };
    c.onPointerEnd = [&](const engine::PointerEvent&) { ++ends; };
    auto child = make<engine::SizedBox>(20.0, 20.0);
    show(make<engine::ConstrainedBox>(engine::BoxConstraints(0, 300, 0, 300),
                                      make<CardSurface>(c, child)));
    RenderCardSurface* r = card();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), Size(48, 48));
    EXPECT_EQ(r->cardRect(), engine::Rect(14, 2, 20, 44));
    engine::Element* kid =
        tester.find(tester.findAll([&](engine::Element& e) { return &e.view() == child.get(); }));
    EXPECT_EQ(tester.globalRect(kid).topLeft(), Offset(14, 14));

    // The margin outside the card presses the card without reaching the child.
    const Offset origin = tester.globalRect(one<CardSurface>()).topLeft();
    engine::HitTestResult hit = tester.host().hitTest(origin + Offset(4, 24));
    EXPECT_EQ(hit.path().front().target.get(), static_cast<engine::HitTestTarget*>(r));
    tester.tapAt(origin + Offset(4, 24));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ends, 1);

    // Tight constraints below the tap target win.
    show(make<engine::SizedBox>(30.0, 30.0, make<CardSurface>(c, child)));
    EXPECT_EQ(card()->size(), Size(30, 30));

    // A nested interactive card claims the press: the outer one sees only the end.
    downs = ends = 0;
    int innerDowns = 0;
    CardSurfaceConfig inner = c;
    inner.tapTarget = Size(0, 0);
    inner.onPointerDown = [&](const engine::PointerEvent&) { ++innerDowns; };
    inner.onPointerEnd = nullptr;
    c.minimum = engine::BoxConstraints(200, 200, 100, 100);
    show(make<CardSurface>(c, make<CardSurface>(inner, child)));
    tester.tapAt(origin + Offset(100, 50));
    EXPECT_EQ(innerDowns, 1);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ends, 1);
}

// The press timing, look by look.
TEST_F(PressSurfaceTest, PressTiming) {
    // Tint: the press shows at once and fades out over 250 ms after the tap, then onPressed.
    show(make<PressSurface>(surface(PressLook::tint), engine::text("A")));
    const Offset at = centerOf(one<CardSurface>());
    int p = tester.pointerDown(at);
    tester.pump();  // the card takes the new press controller in the next frame
    EXPECT_EQ(card()->pressAmount(), 1);
    EXPECT_TRUE(card()->tinted());
    EXPECT_TRUE(pressedState());
    tester.pointerUp(p, at);
    EXPECT_EQ(presses, 1);
    pumpMs(120);
    EXPECT_GT(card()->pressAmount(), 0);
    EXPECT_TRUE(pressedState());
    pumpMs(160);
    EXPECT_EQ(card()->pressAmount(), 0);
    EXPECT_FALSE(card()->tinted());
    EXPECT_FALSE(pressedState());

    // Ink with a mouse: the ink fades in over 200 ms from the pointer down.
    show(make<PressSurface>(surface(PressLook::ink), engine::text("A")));
    p = tester.pointerDown(at);
    tester.pump();
    pumpMs(100);
    EXPECT_NEAR(card()->pressAmount(), 0.5, 0.1);
    pumpMs(120);
    EXPECT_EQ(card()->pressAmount(), 1);
    EXPECT_NE(card()->currentFill(), kBlue);  // the ink lies over the fill
    tester.pointerUp(p, at);
    pumpMs(220);
    EXPECT_EQ(card()->pressAmount(), 0);
    EXPECT_EQ(presses, 2);

    // Ink by touch waits for the tap down.
    tester.pointerKind = engine::PointerDeviceKind::touch;
    p = tester.pointerDown(at);
    EXPECT_EQ(card()->pressAmount(), 0);
    pumpMs(150);
    EXPECT_GT(card()->pressAmount(), 0);
    tester.pointerUp(p, at);
    tester.pointerKind = engine::PointerDeviceKind::mouse;

    // Look none: nothing is painted, and the press drops at once on the tap.
    show(make<PressSurface>(surface(PressLook::none), engine::text("A")));
    p = tester.pointerDown(at);
    EXPECT_TRUE(pressedState());
    tester.pointerUp(p, at);
    EXPECT_FALSE(pressedState());
    EXPECT_EQ(card()->pressAmount(), 0);

    // Key activation flashes the full press and fades it over 250 ms.
    show(make<PressSurface>(surface(PressLook::tint), engine::text("A")));
    const int before = presses;
    focusOf(tester.find(tester.findByText("A")))->requestFocus();
    tester.sendKey(Qt::Key_Space);
    EXPECT_EQ(presses, before + 1);
    tester.pump();
    EXPECT_EQ(card()->pressAmount(), 1);
    pumpMs(270);
    EXPECT_EQ(card()->pressAmount(), 0);

    // Disabling while pressed drops the press at once.
    p = tester.pointerDown(at);
    tester.pump();
    EXPECT_EQ(card()->pressAmount(), 1);
    PressSurfaceOptions off = surface(PressLook::tint);
    off.disabled = true;
    show(make<PressSurface>(off, engine::text("A")));
    EXPECT_EQ(card()->pressAmount(), 0);
    EXPECT_FALSE(pressedState());
    EXPECT_TRUE(states->value().has(S::disabled));
    tester.pointerUp(p, at);
    EXPECT_EQ(presses, before + 1);
    tester.tap(one<CardSurface>());
    EXPECT_EQ(presses, before + 1);  // disabled: no taps
}

TEST_F(PressSurfaceTest, InsideAScrollableThePressWaitsAndAScrollRejectsIt) {
    auto list = [this] {
        engine::SliverChildBuilderDelegate d;
        d.childCount = 30;
        d.builder = [this](engine::BuildContext&, int) -> engine::ViewPtr {
            return make<PressSurface>(surface(PressLook::tint), engine::text("row"));
        };
        return make<engine::SizedBox>(300.0, 300.0, make<engine::ListView>(d, 50.0));
    };
    show(list());
    const Offset at(150, 25);
    // A quick tap shows no press at all, yet runs the action.
    int p = tester.pointerDown(at);
    pumpMs(100);
    EXPECT_FALSE(pressedState());
    tester.pointerUp(p, at);
    EXPECT_EQ(presses, 1);
    pumpMs(300);
    EXPECT_FALSE(pressedState());

    // Held still for 150 ms: the press shows; then a scroll takes the pointer and the press
    // drops at once, without the action.
    p = tester.pointerDown(at);
    pumpMs(160);
    EXPECT_TRUE(pressedState());
    for (int y = 20; y >= -40; y -= 10) {
        tester.pointerMove(p, Offset(150, y));
    }
    EXPECT_FALSE(pressedState());
    tester.pointerUp(p, Offset(150, -40));
    EXPECT_EQ(presses, 1);
}

TEST_F(PressSurfaceTest, LooksCrossFadeFromWhatIsOnScreen) {
    PressSurfaceOptions o = surface(PressLook::tint);
    show(make<PressSurface>(o, engine::text("A")));
    EXPECT_EQ(card()->currentFill(), kBlue);
    o.color = kRed;
    show(make<PressSurface>(o, engine::text("A")));
    pumpMs(100);
    const Color mid = card()->currentFill();
    EXPECT_NE(mid, kBlue);
    EXPECT_NE(mid, kRed);
    o.color = Color::fromArgb32(0xFF20F020);
    show(make<PressSurface>(o, engine::text("A")));
    EXPECT_NEAR(card()->currentFill().r(), mid.r(), 0.02);  // starts from the colour shown
    pumpMs(220);
    EXPECT_EQ(card()->currentFill(), o.color);

    // With animations off the change is immediate.
    scope.media.disableAnimations = true;
    o.color = kBlue;
    show(make<PressSurface>(o, engine::text("A")));
    pumpMs(0);
    EXPECT_EQ(card()->currentFill(), kBlue);
}

TEST_F(PressSurfaceTest, FocusRingShowsAfterAKeyAndGoesAtTheNextPress) {
    auto second = std::make_shared<InteractionStatesController>();
    PressSurfaceOptions b = surface(PressLook::tint);
    b.statesController = second;
    show(engine::column({make<PressSurface>(surface(PressLook::tint), engine::text("A")),
                         make<PressSurface>(b, engine::text("B"))}));
    auto ringOf = [&](const char* label) {
        engine::Element* text = tester.find(tester.findByText(label));
        for (engine::Element* e = text; e; e = e->parent()) {
            if (auto* r = dynamic_cast<RenderCardSurface*>(e->ownRenderObject())) {
                return r->currentSide();
            }
        }
        return BorderSide::none();
    };
    // Focus by code shows no ring.
    focusOf(tester.find(tester.findByText("A")))->requestFocus();
    pumpMs(250);
    EXPECT_TRUE(states->value().has(S::focused));
    EXPECT_FALSE(ringOf("A").isVisible());
    // Tab moves focus by key: the ring comes (fading in with the look).
    tester.sendKey(Qt::Key_Tab);
    EXPECT_TRUE(FocusMovedByKey::instance().moved());
    EXPECT_TRUE(second->value().has(S::focused));
    pumpMs(250);
    EXPECT_EQ(ringOf("B"), focusRingSide(scope.theme->scheme()));
    EXPECT_FALSE(ringOf("A").isVisible());
    tester.tapAt(Offset(390, 290));  // a press anywhere
    EXPECT_FALSE(FocusMovedByKey::instance().moved());
    pumpMs(250);
    EXPECT_FALSE(ringOf("B").isVisible());
}

TEST_F(PressSurfaceTest, HoverTintAndDarkTintLayer) {
    show(make<PressSurface>(surface(PressLook::tint), engine::text("A")));
    const Offset at = centerOf(one<CardSurface>());
    tester.hover(at);
    EXPECT_TRUE(states->value().has(S::hovered));
    EXPECT_NE(card()->currentFill(), kBlue);  // onSurface at 4 % over the fill
    tester.mouseExit();
    EXPECT_FALSE(states->value().has(S::hovered));

    // A dark card's pure black fill, fully pressed with the tint look: channels at 51.
    ThemeData::Options dark;
    dark.brightness = Brightness::dark;
    scope.theme = ThemeData::create(dark);
    PressSurfaceOptions o = surface(PressLook::tint);
    o.color = colors::black;
    show(make<PressSurface>(o, engine::text("")));
    pumpMs(250);                                            // past the fade from the old fill
    tester.pointerKind = engine::PointerDeviceKind::touch;  // no hover tint
    const int p = tester.pointerDown(at);
    tester.pump();
    ASSERT_TRUE(card()->tinted());
    const QImage img = tester.render();
    const QColor c = QColor::fromRgba(img.pixel(int(at.x()), int(at.y())));
    EXPECT_NEAR(c.red(), 51, 1) << c.name().toStdString();
    EXPECT_NEAR(c.green(), 51, 1);
    tester.pointerUp(p, at);
}

TEST_F(PressSurfaceTest, APressRegionMovedToANewParentDoesNotPress) {
    int presses = 0;
    auto key = engine::globalKey();
    auto build = [&](bool wrapped) {
        PressRegion::Options o;
        o.onPressed = [&] { ++presses; };
        engine::ViewPtr region = make<PressRegion>(o, make<engine::SizedBox>(80.0, 40.0), key);
        return wrapped ? make<engine::Opacity>(1.0, region) : region;
    };
    show(build(false));
    show(build(true));
    show(build(false));
    EXPECT_EQ(presses, 0);
}

TEST_F(PressSurfaceTest, ASurfaceMovedToANewParentDoesNotPress) {
    auto key = engine::globalKey();
    auto build = [&](bool wrapped) {
        PressSurfaceOptions o = surface(PressLook::tint);
        engine::ViewPtr s = make<PressSurface>(o, make<engine::SizedBox>(80.0, 40.0), key);
        return wrapped ? make<engine::Opacity>(1.0, s) : s;
    };
    show(build(false));
    show(build(true));
    show(build(false));
    EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace orlith
