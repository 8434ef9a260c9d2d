// Tonal buttons (the theme's panes and slot styles, the group's hover mark and pressed pointer)
// and the goo surface (rows, necks, glow, shadows, glass), on virtual time.

#include "orlith_ui/tonal_button.h"
#include "engine/views/basic.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/goo_surface.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;
using testing::KitTest;
using testing::probe;

// A button without a callback is a disabled one, so `enabled` only decides whether `onPressed` is
// set. The key lets a test find the same button again after a rebuild.
ViewPtr iconButton(bool enabled, engine::KeyPtr key = nullptr) {
    IconButton::Options o;
    if (enabled) {
        o.onPressed = [] {};
    }
    o.icon = make<GlyphIcon>(Glyphs::check());
    return make<IconButton>(o, std::move(key));
}

ViewPtr sized(double w, double h) {
    return make<engine::SizedBox>(w, h);
}

// ---- theme ----

class TonalThemeTest : public KitTest {
protected:
    // Results copied out of the build, so they can be checked after the probe has run.
    struct Seen {
        ButtonThemeData data;
        bool glassOf = false;
    };
    // The theme's data and glass flag as a button below it sees them.
    Seen seen(bool onSharedPane, bool glass, bool inGoo) {
        // `show` has to build the tree before this returns, since the probe fills `out` by
        // reference.
        Seen out;
        ViewPtr p = probe([&](engine::BuildContext& c) {
            out.data = ButtonTheme::of(c);
            out.glassOf = TonalButtonTheme::glassOf(c);
        });
        ViewPtr v = make<TonalButtonTheme>(onSharedPane, glass, TonalButtonSize::section, p);
        // The goo surface goes outside the theme, so the theme meets it as an ancestor when it
        // chooses its panes.
        if (inGoo) {
            v = make<GooSurface>(std::nullopt, Color(1, 1, 1, 1), std::vector<engine::BoxShadow>{},
                                 v);
        }
        // The glass scope is the same in each case, so the differences between results come from
        // the three flags alone.
        show(make<LiquidGlassScope>(true, LiquidGlassQuality::ultra, v));
        return out;
    }
};

TEST_F(TonalThemeTest, PaneChoiceAndSlotStyles) {
    const ColorScheme& scheme = scope.theme->scheme();
    const InteractionStates rest{}, disabled{InteractionState::disabled};

    // Plain: the raised level fills icon buttons; the filled slot keeps the filled defaults.
    Seen plain = seen(false, false, false);
    // Checked first because both slots are optional and are dereferenced in the lines that follow.
    ASSERT_TRUE(plain.data.icon && plain.data.filled);
    EXPECT_FALSE(plain.glassOf);
    EXPECT_EQ(plain.data.icon->backgroundColor->resolve(rest),
              SurfaceLevelExt::colorOf(SurfaceLevel::card, scheme));
    EXPECT_EQ(plain.data.icon->fixedSize, engine::Size(36, 36));
    EXPECT_EQ(plain.data.icon->iconSize, 20);
    EXPECT_EQ(plain.data.icon->foregroundColor->resolve(disabled),
              scheme.onSurface.withAlpha(scheme.onSurface.a() * 0.38f));
    EXPECT_EQ(plain.data.icon->pressLook, PressLook::none);
    EXPECT_EQ(plain.data.icon->ringStandsOff, false);
    EXPECT_FALSE(plain.data.filled->backgroundColor);
    EXPECT_FALSE(plain.data.filled->foregroundColor);
    EXPECT_EQ(plain.data.filled->ringStandsOff, true);

    // Glass: colors::transparent fills, onPrimary labels, rings stand off; the scope says glass.
    Seen glass = seen(false, true, false);
    // This flag is read from below the theme, so it shows what a button there would be told, not
    // just what was passed in.
    EXPECT_TRUE(glass.glassOf);
    EXPECT_EQ(glass.data.icon->backgroundColor->resolve(rest), colors::transparent);
    EXPECT_EQ(glass.data.icon->ringStandsOff, true);
    EXPECT_EQ(glass.data.filled->backgroundColor->resolve(disabled), colors::transparent);
    EXPECT_EQ(glass.data.filled->foregroundColor->resolve(rest), scheme.onPrimary);

    // Goo wins over glass: no glass scope, rings do not stand off.
    Seen goo = seen(false, true, true);
    // Glass was asked for here as well; the surrounding goo surface turns it down, and the buttons
    // stay transparent so that the surface can do the painting.
    EXPECT_FALSE(goo.glassOf);
    EXPECT_EQ(goo.data.icon->backgroundColor->resolve(rest), colors::transparent);
    EXPECT_EQ(goo.data.icon->ringStandsOff, false);

    // On a shared pane: onSurface everywhere, the filled slot colors::transparent and tight.
    Seen shared = seen(true, true, false);
    // Also asked for with glass on: the pane already belongs to someone else, so the theme must
    // not report glass of its own to the buttons.
    EXPECT_FALSE(shared.glassOf);
    EXPECT_EQ(shared.data.filled->backgroundColor->resolve(rest), colors::transparent);
    EXPECT_EQ(shared.data.filled->foregroundColor->resolve(rest), scheme.onSurface);
    EXPECT_EQ(shared.data.filled->ringStandsOff, false);
    EXPECT_EQ(shared.data.filled->minimumSize, engine::Size(36, 36));
}

TEST_F(TonalThemeTest, GlassLooksFollowTheStates) {
    // An icon button on glass turns tinted only while selected; a disabled filled one stays
    // regular.
    ButtonThemeData data = seen(false, true, false).data;
    const ColorScheme& scheme = scope.theme->scheme();
    // Calls the style's background builder by hand, inside a build so that it gets a real context,
    // and unwraps the result: an ElasticHover whose child is a LiquidGlass. If either layer is
    // absent the casts give null and the style stays empty, so the comparison fails instead of
    // crashing.
    auto styleOf = [&](const ButtonStyle& s, InteractionStates states) {
        std::optional<LiquidGlassStyle> style;
        show(probe([&](engine::BuildContext& c) {
            ViewPtr v = (**s.backgroundBuilder)(c, states, sized(10, 10));
            const auto* hover = dynamic_cast<const ElasticHover*>(v.get());
            if (const auto* g =
                    dynamic_cast<const LiquidGlass*>(hover ? hover->child.get() : nullptr)) {
                style = g->style;
            }
        }));
        return style;
    };
    // The empty braces are the resting state. The icon slot is regular at rest and the filled slot
    // tinted, so the two slots start from opposite looks.
    EXPECT_EQ(styleOf(*data.icon, {}), LiquidGlassStyle::regular(scheme));
    EXPECT_EQ(styleOf(*data.icon, {InteractionState::selected}),
              LiquidGlassStyle::tinted(scheme, scheme.primary));
    EXPECT_EQ(styleOf(*data.filled, {}), LiquidGlassStyle::tinted(scheme, scheme.primary));
    EXPECT_EQ(styleOf(*data.filled, {InteractionState::disabled}),
              LiquidGlassStyle::regular(scheme));
}

// ---- group and hover mark ----

class TonalGroupTest : public KitTest {
protected:
    // Keys compare by their string value, so the same button can be located in each tree a test
    // shows.
    engine::KeyPtr a = std::make_shared<engine::ValueKey<QString>>(QString("a")),
                   b = std::make_shared<engine::ValueKey<QString>>(QString("b")),
                   c = std::make_shared<engine::ValueKey<QString>>(QString("c"));
    void showGroup(std::vector<ViewPtr> children) {
        show(make<engine::Padding>(engine::EdgeInsets::all(20),
                                   make<TonalButtonGroup>(TonalButtonSize::bar, children)));
    }
    // Looked up again on each call rather than stored, so a test never holds the state of a group
    // that has been replaced. Gives null if the element is not a stateful one.
    TonalButtonGroupState* group() {
        auto* e = dynamic_cast<engine::StatefulElement*>(one<TonalButtonGroup>());
        return e ? dynamic_cast<TonalButtonGroupState*>(&e->state()) : nullptr;
    }
    Offset at(const engine::KeyPtr& k) { return centerOf(tester.findByKey(k).front()); }
    // The slot's rectangle in the stack, inset as the mark paints it.
    Rect slotOf(const engine::KeyPtr& k) {
        // The button's global rectangle is moved into the stack's coordinates and then shrunk by 2
        // on the left and right and 4 at the top and bottom. A 40 × 40 slot at (10, 0) becomes 36
        // × 32 at (12, 4). It needs a group that has a mark, since the stack's key comes from
        // there.
        Rect r = tester.globalRect(tester.findByKey(k).front());
        const Rect stack = tester.globalRect(tester.findByKey(group()->mark()->stackKey()).front());
        return r.translated(-stack.topLeft()).adjusted(2, 4, -2, -4);
    }
};

TEST_F(TonalGroupTest, MarkSlidesBetweenSlotsAndFadesWhereItStands) {
    showGroup({iconButton(true, a), iconButton(true, b), iconButton(false, c)});
    TonalHoverMark* mark = group()->mark();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->hidden());

    tester.hover(at(a));
    // One short frame is enough for the hover to register. With nothing painted before, there is
    // no place to slide from.
    pumpMs(16);
    EXPECT_FALSE(mark->from());  // appears in place
    tester.pumpAndSettle();
    EXPECT_EQ(mark->painted(), slotOf(a));

    tester.hover(at(b));
    pumpMs(16);
    ASSERT_TRUE(mark->from());
    // The slide starts at the slot that was left, not at the pointer.
    EXPECT_EQ(*mark->from(), slotOf(a));
    // Now 48 ms into the slide, so the mark must be strictly between both slots; a jump to either
    // end would fail one of the next two checks.
    pumpMs(32);
    EXPECT_GT(mark->painted()->left(), slotOf(a).left());
    EXPECT_LT(mark->painted()->left(), slotOf(b).left());
    tester.pumpAndSettle();
    EXPECT_NEAR(mark->painted()->left(), slotOf(b).left(), 0.01);
    EXPECT_EQ(mark->painted()->size(), slotOf(b).size());
    // Copied by value, because `painted()` turns empty once the mark is hidden.
    const Rect atB = *mark->painted();

    // The disabled button never takes it: leaving b fades it where it stands.
    tester.hover(at(c));
    pumpMs(100);
    // The slot is given up at once while the fade is still running, so the slot and the painted
    // rectangle must be read as separate facts.
    EXPECT_EQ(mark->slot(), nullptr);
    EXPECT_EQ(mark->painted(), atB);
    EXPECT_LT(mark->fade().value(), 1.0);
    tester.pumpAndSettle();
    EXPECT_TRUE(mark->hidden());
    EXPECT_FALSE(mark->painted());

    // Entering during a fade slides from where it was painted.
    tester.hover(at(a));
    tester.pumpAndSettle();
    tester.mouseExit();
    // Short enough that the fade has not finished. Waiting for it to settle would hide the mark,
    // and it would then appear in place at b with an empty `from()`.
    pumpMs(60);
    tester.hover(at(b));
    pumpMs(16);
    ASSERT_TRUE(mark->from());
    EXPECT_EQ(*mark->from(), slotOf(a));
}

TEST_F(TonalGroupTest, DisablingTheHolderFadesAndTouchNeverShows) {
    showGroup({iconButton(true, a), iconButton(true, b)});
    tester.hover(at(a));
    tester.pumpAndSettle();
    EXPECT_NE(group()->mark()->slot(), nullptr);
    // The pointer stays where it was; only the callback goes away. The mark has to react to the
    // rebuild itself, as no pointer event follows.
    showGroup({iconButton(false, a), iconButton(true, b)});
    tester.pumpAndSettle();
    EXPECT_TRUE(group()->mark()->hidden());
    tester.mouseExit();
    tester.pumpAndSettle();

    tester.pointerKind = engine::PointerDeviceKind::touch;
    // The press is held for 100 ms before the check, so a mark that came late for touch would be
    // noticed too.
    const int p = tester.pointerDown(at(b));
    pumpMs(100);
    EXPECT_EQ(group()->mark()->slot(), nullptr);
    tester.pointerUp(p, at(b));
    tester.pumpAndSettle();
    EXPECT_TRUE(group()->mark()->hidden());
}

TEST_F(TonalGroupTest, ClippingAncestorCutsTheMark) {
    // The first button shows only its left half.
    auto half = [](engine::Size s) {
        engine::Path p;
        p.addRect(Rect(0, 0, s.width() / 2, s.height()));
        return p;
    };
    showGroup({make<engine::ClipPath>(half, iconButton(true, a), engine::Clip::hardEdge),
               iconButton(true, b)});
    // Ten to the left of the centre lands in the half that the clip leaves visible.
    tester.hover(at(a) - Offset(10, 0));
    tester.pumpAndSettle();
    const Rect full = slotOf(a);
    ASSERT_TRUE(group()->mark()->painted());
    const Rect painted = *group()->mark()->painted();
    EXPECT_DOUBLE_EQ(painted.left(), full.left());
    // Adding back the inset, `full.left() - 2` is the button's own left edge; 22 is half its width
    // of 44, where the clip cuts, and the last 2 is the mark's inset again. With the button at 0
    // the mark runs from 2 to 20 instead of 2 to 42.
    EXPECT_DOUBLE_EQ(painted.right(), full.left() - 2 + 22 - 2);
}

TEST_F(TonalGroupTest, SingleChildHasNoMarkAndGlassPaneTracksOnePointer) {
    show(make<TonalButtonTheme>(
        false, true, TonalButtonSize::bar,
        make<engine::Padding>(engine::EdgeInsets::all(20),
                              make<TonalButtonGroup>(TonalButtonSize::bar,
                                                     std::vector<ViewPtr>{iconButton(true, a)}))));
    // With one button there is nowhere to slide to, so the group creates no mark; `slotOf` must
    // not be used in this test.
    EXPECT_EQ(group()->mark(), nullptr);
    // Exactly one in the whole tree, so group and button do not each add a stretching pane. The
    // typeid test matches the exact type.
    EXPECT_EQ(
        tester.findAll([](engine::Element& e) { return typeid(e.view()) == typeid(ElasticHover); })
            .size(),
        1u);
    const int p = tester.pointerDown(at(a));
    pumpMs(16);
    EXPECT_EQ(group()->pressedPointer(), p);
    // A second press on the same button neither replaces the first pointer nor, when lifted,
    // clears it. Only the end of the tracked pointer does, and a cancel counts as an end.
    const int q = tester.pointerDown(at(a) + Offset(4, 0));
    pumpMs(16);
    EXPECT_EQ(group()->pressedPointer(), p);
    tester.pointerUp(q, at(a));
    EXPECT_EQ(group()->pressedPointer(), p);
    tester.pointerCancel(p);
    EXPECT_FALSE(group()->pressedPointer());
    // A press with the secondary button is not tracked at all.
    const int r = tester.pointerDown(at(a), engine::kSecondaryButton);
    EXPECT_FALSE(group()->pressedPointer());
    tester.pointerUp(r, at(a));
    tester.pumpAndSettle();
}

// ---- goo surface ----

class GooSurfaceTest : public KitTest {
protected:
    // Fetched from the current tree on each call; a pointer kept by a test is good only while the
    // surface stays mounted.
    RenderGooSurface* surface() { return box<RenderGooSurface>(one<GooSurface>()); }
    void showGoo(ViewPtr content, std::optional<LiquidGlassStyle> glass = std::nullopt,
                 std::vector<engine::BoxShadow> shadows = {}) {
        // Color takes alpha first, so the fill is opaque blue. Without a glass style the surface
        // paints this flat colour.
        show(make<engine::Padding>(engine::EdgeInsets::all(20),
                                   make<GooSurface>(std::move(glass), Color(1, 0, 0, 1),
                                                    std::move(shadows), std::move(content))));
    }
    static ViewPtr pane(double w, double h, double press = 0) {
        // Opaque to hits, as the buttons on real panes are.
        ViewPtr p = make<GooPane>(make<engine::Listener>(engine::PointerCallbacks{}, sized(w, h),
                                                         engine::HitTestBehavior::opaque));
        // A press wraps the pane in a transform, which the surface later reports as the item's
        // lift. Without one the bare pane is returned, so the tree has a different shape in the
        // two cases.
        return press > 0 ? ViewPtr(make<PressTransform>(0, press, Offset(), p)) : p;
    }
    // Lays two panes side by side with a gap of 2, aligned at the top and no wider than needed.
    // With panes 40 wide, the second one covers x from 42 to 82, which later offsets rely on.
    static ViewPtr pair(ViewPtr l, ViewPtr r) {
        return engine::row(
            {std::move(l), sized(2, 0), std::move(r)},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::min));
    }
};

TEST_F(GooSurfaceTest, RowsNecksAndPress) {
    showGoo(pair(pane(40, 40), pane(40, 40)));
    ASSERT_EQ(surface()->lastItems().size(), 2u);
    // There is one blend for each pair of neighbours, so two panes give a single value.
    EXPECT_EQ(surface()->lastBlends(), std::vector<double>{8});
    EXPECT_EQ(surface()->lastItems()[0].rect, Rect(0, 0, 40, 40));

    showGoo(pair(pane(40, 40), pane(40, 40, 1)));
    // Same gap as before, but a full press on one of the two panes doubles the blend from 8 to 16.
    EXPECT_EQ(surface()->lastBlends(), std::vector<double>{16});
    EXPECT_EQ(surface()->lastItems()[1].lift, 1);

    // A pane of a second row joins nothing of the first.
    showGoo(engine::column(
        {pair(pane(40, 40), pane(40, 40)), sized(0, 2), pane(40, 40)},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min)));
    // Three panes give two blends. The zero stands between the last pane of the first row and the
    // first of the second, which keeps the rows from flowing together.
    EXPECT_EQ(surface()->lastBlends(), (std::vector<double>{8, 0}));
    // The first row is 40 high and the gap is 2.
    EXPECT_EQ(surface()->lastItems()[2].rect.top(), 42);
}

TEST(GooRows, OrderAndEmptyRects) {
    // Given out of order on purpose. The rectangles with tops 0 and 4 overlap in height and form
    // one row, those with tops 50 and 52 another. Inside a row the left edge decides, so the one
    // at x 0 comes before the one at x 60 although its top is lower down. The zero-width one is
    // dropped, leaving four of five.
    const std::vector<GooItem> rows = gooRows({{0, Rect(60, 50, 40, 40)},
                                               {0, Rect(0, 0, 40, 40)},
                                               {0, Rect(100, 0, 0, 40)},
                                               {0, Rect(0, 52, 40, 40)},
                                               {0, Rect(50, 4, 40, 40)}});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].rect.left(), 0);
    EXPECT_EQ(rows[1].rect.left(), 50);
    EXPECT_EQ(rows[2].rect, Rect(0, 52, 40, 40));
    EXPECT_EQ(rows[3].rect, Rect(60, 50, 40, 40));
}

TEST_F(GooSurfaceTest, OutlineIsCachedAndZeroSizePanesPaintNothing) {
    showGoo(pair(pane(40, 40), pane(40, 40)));
    const int computed = surface()->outlinesComputed();
    // Forces a paint with nothing changed; the counter must stand still, which shows that the
    // outline was reused.
    surface()->markNeedsPaint();
    tester.pump();
    EXPECT_EQ(surface()->outlinesComputed(), computed);

    showGoo(pair(pane(0, 40), pane(0, 40)));
    EXPECT_TRUE(surface()->lastItems().empty());
    // A height of 40 does not help when the width is zero: no item is left, and no glass pane is
    // kept for them.
    EXPECT_EQ(surface()->pane(), nullptr);
}

TEST_F(GooSurfaceTest, DetachedPaneLeavesTheSurface) {
    showGoo(pair(pane(40, 40), pane(40, 40, 0.5)));
    EXPECT_EQ(surface()->gooPanes().size(), 2u);
    showGoo(pair(pane(40, 40), sized(40, 40)));
    // The replaced pane must take itself off the surface's list, or the next paint would still
    // visit it.
    EXPECT_EQ(surface()->gooPanes().size(), 1u);
    EXPECT_EQ(surface()->lastItems().size(), 1u);
    show(sized(10, 10));  // the surface goes first; nothing dangles
}

TEST_F(GooSurfaceTest, GlassGlowFollowsThePointerOverTheMostLiftedPane) {
    const LiquidGlassStyle look = LiquidGlassStyle::regular(scope.theme->scheme());
    showGoo(pair(pane(40, 40), pane(40, 40, 0.5)), look);
    RenderGooSurface* s = surface();
    EXPECT_TRUE(s->needsCompositing());
    ASSERT_TRUE(s->lastGlow());
    // The second pane starts at 42 and is 40 wide, so its centre is at 42 + 20 = 62.
    EXPECT_EQ(s->lastGlow()->position, Offset(62, 20));  // centre of the lifted pane
    EXPECT_DOUBLE_EQ(s->lastGlow()->strength, 0.08);
    // Equals half the diagonal of a 40 × 40 pane, about 28.28, so the glow just reaches the
    // corners from the centre.
    EXPECT_DOUBLE_EQ(s->lastGlow()->radius, 40 / std::sqrt(2.0));

    const Offset origin = tester.globalRect(one<GooSurface>()).topLeft();
    // The point x 50 lies within 42 to 82, so this press is on the lifted pane and the glow moves
    // to it.
    int p = tester.pointerDown(origin + Offset(50, 10));
    // The glow is recorded while painting, so a paint is requested before reading it.
    s->markNeedsPaint();
    tester.pump();
    EXPECT_EQ(s->lastGlow()->position, Offset(50, 10));
    tester.pointerUp(p, origin + Offset(50, 10));
    p = tester.pointerDown(origin + Offset(10, 10));  // over the other pane
    s->markNeedsPaint();
    tester.pump();
    // A pointer over a pane that is not the most lifted one is ignored, and the glow returns to
    // the centre of the lifted pane.
    EXPECT_EQ(s->lastGlow()->position, Offset(62, 20));
    tester.pointerUp(p, origin + Offset(10, 10));

    // Glass off: a flat fill, not composited, the pane cleared.
    showGoo(pair(pane(40, 40), pane(40, 40, 0.5)));
    // `s` is still used after the new tree was shown, so this relies on the surface being updated
    // in place rather than replaced.
    EXPECT_FALSE(s->needsCompositing());
    EXPECT_FALSE(s->lastGlow());
}

TEST_F(GooSurfaceTest, ShadowsFallOutsideTheShape) {
    engine::BoxShadow shadow;
    // A pure red shadow against a blue fill lets the colour channels tell which of the two was
    // painted at a pixel.
    shadow.color = QColor(255, 0, 0, 255);  // the fill is blue
    shadow.offset = Offset(0, 3);
    shadow.blurRadius = 6;
    showGoo(pair(pane(40, 40), pane(40, 40)), std::nullopt, {shadow});
    const QImage image = tester.render();
    const Offset origin = tester.globalRect(one<GooSurface>()).topLeft();
    // Two above the bottom edge at 40, in the middle of the first pane. The shifted shadow covers
    // this spot as well, so red here would mean that it shows through or over the fill.
    const QColor inside = image.pixelColor((origin + Offset(20, 38)).toPoint());
    EXPECT_GT(inside.blue(), 200);
    EXPECT_LT(inside.red(), 40);
    // Three below the bottom edge, outside the fill but within the shadow's shift of 3 and its
    // blur. The red limit is low because the blur thins the colour there.
    const QColor below = image.pixelColor((origin + Offset(20, 43)).toPoint());
    EXPECT_GT(below.red(), 20);
    EXPECT_LT(below.blue(), 40);
}

}  // namespace
}  // namespace orlith
