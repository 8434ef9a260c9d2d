// The text-field frame: its borders, the border chosen per state, paddings, fades and the
// filled theme.

#include <gtest/gtest.h>

#include "engine/painting/picture.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/tests/painted.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

TEST(AppInputBorderTest, DimensionsScaleAndLerp) {
    const AppInputBorder thin(BorderSide{colors::black, 1});
    const AppInputBorder thick(BorderSide{colors::black, 2});
    EXPECT_EQ(thin.dimensions().left, 1.0);
    EXPECT_EQ(thick.dimensions().bottom, 2.0);
    EXPECT_EQ(AppInputBorder(BorderSide::none()).dimensions().top, 0.0);

    // Width moves linearly, 1 + (2 - 1) * 0.5 = 1.5, while the radius stays at 16 because both
    // ends have it.
    const auto mid = thick.lerpFrom(&thin, 0.5);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->borderRadius, BorderRadius::all(16));
    EXPECT_DOUBLE_EQ(mid->borderSide.width, 1.5);
    // A null start counts as nothing, so the border grows from zero: at 0.5 the radius is 16 * 0.5
    // = 8 and the width 2 * 0.5 = 1.
    const auto grown = thick.lerpFrom(nullptr, 0.5);
    EXPECT_EQ(grown->borderRadius, BorderRadius::all(8));
    EXPECT_DOUBLE_EQ(grown->borderSide.width, 1.0);
    // Towards null the border shrinks by the remaining share: 2 * (1 - 0.25) = 1.5.
    const auto shrunk = thick.lerpTo(nullptr, 0.25);
    EXPECT_DOUBLE_EQ(shrunk->borderSide.width, 1.5);
    // An argument left as nullopt keeps the current value, so changing the radius must not touch
    // the side.
    EXPECT_EQ(thin.copyWith(std::nullopt, BorderRadius::all(4)).borderSide, thin.borderSide);

    // Different kinds switch halfway.
    EXPECT_EQ(lerpInputBorder(thin, NoInputBorder{}, 0.4), InputBorder(thin));
    EXPECT_EQ(lerpInputBorder(thin, NoInputBorder{}, 0.6), InputBorder(NoInputBorder{}));
}

TEST(AppInputBorderTest, PaintsClosedOutlineAndNothingWithoutSide) {
    const engine::Rect rect(0, 0, 100, 40);
    // Each call records into a new canvas, so the count covers that one draw and nothing from an
    // earlier one.
    auto ops = [&](auto&& draw) {
        engine::Canvas canvas;
        draw(canvas);
        return canvas.endRecording()->ops().size();
    };
    const AppInputBorder side(BorderSide{colors::black, 1});
    EXPECT_EQ(ops([&](auto& c) { side.paint(c, rect, 10, 30, 1); }), 1u);  // gap ignored
    EXPECT_EQ(ops([&](auto& c) { AppInputBorder(BorderSide::none()).paint(c, rect); }), 0u);
    EXPECT_EQ(ops([&](auto& c) { NoInputBorder{}.paint(c, rect); }), 0u);
    // Having no outline does not mean having no interior: the fill is still drawn as one
    // operation.
    EXPECT_EQ(
        ops([&](auto& c) { NoInputBorder{}.paintInterior(c, rect, engine::Paint::fill(Qt::red)); }),
        1u);
}

class InputDecoratorTest : public testing::KitTest {
protected:
    const ColorScheme& scheme() { return scope.theme->scheme(); }
    // A decoration with the theme defaults merged in, which gives the tests a superellipse border
    // to start from.
    static InputDecoration base() {
        return InputDecoration{}.applyDefaults(*InputDecorationThemeData::defaults());
    }
    // Borders of another kind read as transparent here, and as width 0 in sideWidth(), so callers
    // need no check for null.
    static Color sideColor(const InputBorder& b) {
        const auto* app = asAppInputBorder(b);
        return app ? app->borderSide.color : colors::transparent;
    }
    static double sideWidth(const InputBorder& b) {
        const auto* app = asAppInputBorder(b);
        return app ? app->borderSide.width : 0;
    }
    // The outline strokes drawn, in paint order.
    std::vector<engine::Paint> strokes() {
        // Reads what the last pumped frame painted, so pump before calling. The style check leaves
        // out superellipses that are filled, such as a field's background.
        std::vector<engine::Paint> out;
        for (const auto& op : testing::paintedOps(*tester.host().renderView().rootLayer())) {
            if (const auto* r = op.as<engine::op::DrawRSuperellipse>();
                r && r->paint.style == engine::PaintingStyle::stroke) {
                out.push_back(r->paint);
            }
        }
        return out;
    }
};

TEST_F(InputDecoratorTest, ComputedSideFollowsState) {
    const ColorScheme& s = scheme();
    struct Case {
        bool enabled, filled, focused, hovering, error;
        Color color;
        double width;
    };
    // The rows pin down which state wins. Focus beats hover and is what widens the side to 2. In
    // error, hover alone changes the colour, but focus with hover goes back to plain error. A
    // disabled field ignores focus: it keeps width 1 and takes onSurface at 0.38 when filled, 0.12
    // when not.
    const Case cases[] = {
        {true, false, false, false, false, s.outline, 1},
        {true, true, false, false, false, s.onSurfaceVariant, 1},
        {true, false, false, true, false, s.onSurface, 1},
        {true, false, true, true, false, s.primary, 2},
        {true, false, false, false, true, s.error, 1},
        {true, false, false, true, true, s.onErrorContainer, 1},
        {true, false, true, true, true, s.error, 2},
        {false, true, true, false, false, s.onSurface.withAlpha(0.38f), 1},
        {false, false, true, false, false, s.onSurface.withAlpha(0.12f), 1},
    };
    for (const Case& c : cases) {
        InputDecoration d = base();
        d.enabled = c.enabled;
        d.filled = c.filled;
        // Setting errorText is what puts the decoration in error; the table's flag is turned into
        // that.
        if (c.error) {
            d.errorText = "Wrong";
        }
        const InputBorder b = InputDecorator::borderFor(d, s, c.focused, c.hovering);
        EXPECT_EQ(sideColor(b), c.color)
            << c.enabled << c.filled << c.focused << c.hovering << c.error;
        EXPECT_EQ(sideWidth(b), c.width);
        // The pointer can be used unchecked because every row starts from base(), whose border is
        // the superellipse kind. State changes the side and leaves the radius at 16.
        EXPECT_EQ(asAppInputBorder(b)->borderRadius, BorderRadius::all(16));
    }
}

TEST_F(InputDecoratorTest, StateBordersWinUnchanged) {
    // Widths 3, 5 and 7 differ from the computed 1 and 2, so a result shows which border was
    // picked and that its side was not recomputed.
    const AppInputBorder focused(BorderSide{colors::white, 3});
    const AppInputBorder error(BorderSide{colors::black, 5});
    const AppInputBorder disabled(BorderSide{colors::black, 7});
    InputDecoration d = base();
    d.focusedBorder = focused;
    d.errorBorder = error;
    d.disabledBorder = disabled;
    // An errorBorder is set too, but without errorText it is not considered and focus decides.
    EXPECT_EQ(InputDecorator::borderFor(d, scheme(), true, false), InputBorder(focused));
    d.enabled = false;
    EXPECT_EQ(InputDecorator::borderFor(d, scheme(), false, false), InputBorder(disabled));
    d.errorText = "Wrong";  // a disabled field in error takes the error border
    EXPECT_EQ(InputDecorator::borderFor(d, scheme(), false, false), InputBorder(error));
    // A base border that is not the superellipse draws nothing; one without a side stays.
    InputDecoration plain;
    // This decoration skips base(), so the border set here is the one used, with no state border
    // to replace it. Focus must not add a side to it.
    plain.border = NoInputBorder{};
    EXPECT_EQ(InputDecorator::borderFor(plain, scheme(), true, false),
              InputBorder(NoInputBorder{}));
    plain.border = AppInputBorder(BorderSide::none());
    EXPECT_EQ(InputDecorator::borderFor(plain, scheme(), true, false), *plain.border);
}

TEST_F(InputDecoratorTest, DefaultPaddings) {
    struct Case {
        bool collapsed, dense, filled, outlined;
        EdgeInsetsGeometry insets;
    };
    // Collapsed wins over the other flags and gives no padding. Dense cuts the vertical insets,
    // from 20 and 12 to 16 and 8 when outlined. With neither fill nor outline there is no edge to
    // keep clear of, so the horizontal insets drop to 0.
    const Case cases[] = {
        {true, false, true, true, {}},
        {false, false, false, true, EdgeInsetsGeometry::directionalOnly(12, 20, 12, 12)},
        {false, true, false, true, EdgeInsetsGeometry::directionalOnly(12, 16, 12, 8)},
        {false, false, true, false, EdgeInsetsGeometry::directionalOnly(12, 8, 12, 8)},
        {false, true, false, false, EdgeInsetsGeometry::directionalOnly(0, 4, 0, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputDecorator::defaultPadding(c.collapsed, c.dense, c.filled, c.outlined),
                  c.insets);
    }
}

TEST_F(InputDecoratorTest, LayoutOfOutlinedCollapsedAndIcons) {
    // The key finds the child again after each show(), whatever the decorator builds around it.
    const auto childKey = std::make_shared<engine::ValueKey<int>>(1);
    auto decorated = [&](InputDecoration d) {
        InputDecorator::Options o;
        o.decoration = std::move(d);
        o.child = make<engine::SizedBox>(std::nullopt, 20.0, nullptr, childKey);
        // The width is fixed at 200 and the height left open, so the decorator picks its own
        // height.
        show(make<engine::SizedBox>(200.0, std::nullopt, make<InputDecorator>(std::move(o))));
        return tester.globalRect(tester.find(tester.findByKey(childKey)));
    };
    engine::Offset density;
    // Density comes from the theme, so it is read from a mounted context and used in the expected
    // sizes below instead of being assumed zero. The next show() replaces this probe.
    show(testing::probe([&](engine::BuildContext& c) {
        density = Theme::of(c)->visualDensity().baseSizeAdjustment();
    }));
    // Outlined: start inset 12 + gap 4; centred, at least 48 high.
    const engine::Rect standard = decorated({});
    EXPECT_EQ(standard.left(), 16);
    // Both sides lose 12 + 4, so 200 - 2 * 16 = 168.
    EXPECT_EQ(standard.width(), 168);
    // Child 20 plus insets 20 and 12 make 52 at zero density. A vertical density of -8 would give
    // 44, and the minimum of 48 would win.
    EXPECT_EQ(tester.globalRect(one<InputDecorator>()).height(),
              std::max(48.0, 20 + 20 + 12 + density.y()));
    // The child is centred in the full height, not placed at the top inset: in a field 52 high it
    // starts at 16, not 20.
    EXPECT_EQ(standard.top(), (tester.globalRect(one<InputDecorator>()).height() - 20) / 2);
    InputDecoration collapsed;
    collapsed.isCollapsed = true;
    const engine::Rect tight = decorated(collapsed);
    EXPECT_EQ(tight.left(), 0);
    EXPECT_EQ(tight.width(), 200);
    // Collapsing also drops the minimum of 48, leaving just the child's height.
    EXPECT_EQ(tester.globalRect(one<InputDecorator>()).height(), 20);
    // Icons take 48-wide boxes, less by density; the input area sits 4 beside them.
    InputDecoration icons;
    icons.prefixIcon = make<engine::SizedBox>(24.0, 24.0);
    icons.suffixIcon = make<engine::SizedBox>(24.0, 24.0);
    const engine::Rect between = decorated(icons);
    // Negative density narrows the boxes. At zero density the child starts at 48 + 4 = 52 and is
    // 200 - 2 * 52 = 96 wide.
    const double iconBox = 48 + density.x();
    EXPECT_EQ(between.left(), iconBox + 4);
    EXPECT_EQ(between.width(), 200 - 2 * (iconBox + 4));
}

TEST_F(InputDecoratorTest, HintAndAffixesFadeWithText) {
    auto build = [&](bool empty) {
        InputDecorator::Options o;
        o.decoration.hintText = "Hint";
        o.decoration.prefixText = "€";
        o.isEmpty = empty;
        o.child = make<engine::SizedBox>(50.0, 20.0);
        show(make<engine::SizedBox>(200.0, std::nullopt, make<InputDecorator>(std::move(o))));
    };
    auto opacityOf = [&](const QString& text) {
        // Climbs from the text to the nearest fade above it and reads the animation's current
        // value; -1 means that no fade was found.
        for (engine::Element* e = tester.find(tester.findByText(text)); e; e = e->parent()) {
            if (const auto* fade = dynamic_cast<const engine::FadeTransition*>(&e->view())) {
                return fade->opacity->value();
            }
        }
        return -1.0;
    };
    // On first mount the opacities stand at their end values at once, so no pump is needed before
    // reading them.
    build(true);
    EXPECT_EQ(opacityOf("Hint"), 1.0);
    EXPECT_EQ(opacityOf("€"), 0.0);
    // The same tree shape updates the mounted decorator, so the change to non-empty starts the
    // fades instead of showing their end state.
    build(false);
    pumpMs(60);  // a frame or two to start, then 20 ms
    // The two fades differ in length: by now the hint is fully gone while the prefix is still
    // coming in.
    EXPECT_EQ(opacityOf("Hint"), 0.0);
    EXPECT_LT(opacityOf("€"), 1.0);
    pumpMs(167);
    EXPECT_NEAR(opacityOf("€"), 1.0, 1e-4);
}

TEST_F(InputDecoratorTest, FilledThemeAnimatesToFocusedOutlineUnlessAnimationsOff) {
    for (const bool animationsOff : {false, true}) {
        // Must be set before build(), since show() wraps the view in the media data as it is at
        // that moment.
        scope.media.disableAnimations = animationsOff;
        auto build = [&](bool focused, std::optional<QString> error) {
            InputDecorator::Options o;
            o.isFocused = focused;
            o.decoration.errorText = std::move(error);
            show(make<FilledInputTheme>(
                EdgeInsetsGeometry::all(14),
                make<engine::SizedBox>(200.0, std::nullopt, make<InputDecorator>(std::move(o)))));
        };
        build(false, std::nullopt);
        EXPECT_TRUE(strokes().empty());
        build(true, std::nullopt);
        // A point inside the transition: the stroke is between 0 and 2 wide when animated, and
        // already 2 when animations are off.
        pumpMs(80);
        if (animationsOff) {
            ASSERT_EQ(strokes().size(), 1u);
            EXPECT_EQ(strokes()[0].strokeWidth, 2);
        } else {
            ASSERT_EQ(strokes().size(), 1u);
            EXPECT_GT(strokes()[0].strokeWidth, 0);
            EXPECT_LT(strokes()[0].strokeWidth, 2);
        }
        tester.pumpAndSettle();
        EXPECT_EQ(strokes()[0].color, toEngineColor(scheme().primary));
        // Focus is kept while the error arrives, so this also shows that error takes the colour
        // from focus.
        build(true, QString("Wrong"));
        tester.pumpAndSettle();
        EXPECT_EQ(strokes()[0].color, toEngineColor(scheme().error));
        EXPECT_TRUE(tester.find(tester.findByText("Wrong")));
        // Unmounts the field so that the second pass starts from a new unfocused one, not from
        // this pass's focused error state.
        show(make<engine::SizedBox>(0.0, 0.0));
    }
}

}  // namespace
}  // namespace orlith
