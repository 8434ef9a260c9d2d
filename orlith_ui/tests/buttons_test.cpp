// Button styles, their theme, density and the resolution of styled buttons.

#include <cmath>

#include "engine/views/icon_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using testing::KitTest;
using testing::probe;
using S = InteractionState;

constexpr double kInf = engine::kInfinity;

TEST(ButtonStyleTest, FromMergeAndDensity) {
    // Only a disabled colour: disabled sets get it, enabled ones are left to the next source.
    ButtonStyle::From f;
    f.disabledForegroundColor = colors::white;
    const ButtonStyle s = ButtonStyle::from(f);
    ASSERT_TRUE(s.foregroundColor);
    EXPECT_EQ(s.foregroundColor->resolve({S::disabled}), colors::white);
    // An empty result, not a colour: the style is set but has no answer for this state, which lets
    // resolution go on to the next source.
    EXPECT_FALSE(s.foregroundColor->resolve({S::hovered}));
    EXPECT_FALSE(s.backgroundColor);  // neither colour given
    EXPECT_FALSE(s.overlayColor || s.side || s.maximumSize);

    // Merging with nothing and merging with a style that sets nothing both give back an equal
    // style.
    EXPECT_EQ(s.merge(std::nullopt), s);
    EXPECT_EQ(s.merge(ButtonStyle{}), s);
    ButtonStyle other;
    other.iconSize = 30;
    other.foregroundColor = StateValue<Color>::all(colors::black);
    // The style merge is called on wins, and the argument only fills its unset fields: the icon
    // size comes from other, the foreground stays. Black doesn't even stand in for the enabled
    // states that s leaves open.
    const ButtonStyle merged = s.merge(other);
    EXPECT_EQ(merged.iconSize, 30);
    EXPECT_EQ(merged.foregroundColor, s.foregroundColor);  // whole fields: never combined

    struct DensityCase {
        VisualDensity density;
        engine::BoxConstraints in;
        double minW, minH;
    };
    // One density unit is worth 4 px on each minimum. At -2, 64 and 40 become 56 and 32. At -4, 10
    // - 16 would be negative and stops at 0. At 4, 64 + 16 = 80 is capped by the maximum of 70,
    // while 40 + 16 = 56 fits.
    for (const DensityCase& c : std::vector<DensityCase>{
             {{-2, -2}, {64, kInf, 40, kInf}, 56, 32},
             {{-4, -4}, {10, kInf, 10, kInf}, 0, 0},
             {{4, 4}, {64, 70, 40, 70}, 70, 56},
         }) {
        const engine::BoxConstraints out = c.density.effectiveConstraints(c.in);
        EXPECT_EQ(out.minWidth, c.minW);
        EXPECT_EQ(out.minHeight, c.minH);
        EXPECT_EQ(out.maxWidth, c.in.maxWidth);
    }
    EXPECT_EQ((VisualDensity{-2, -2}), (VisualDensity{-2, -2}));
    // A NaN compares unequal even to itself, so such a density never equals another, not even one
    // built the same way.
    EXPECT_NE((VisualDensity{std::nan(""), 0}), (VisualDensity{std::nan(""), 0}));
    // Equal values must hash alike, or a hashed lookup would miss them.
    EXPECT_EQ((VisualDensity{-2, -2}).hash(), (VisualDensity{-2, -2}).hash());
}

class ButtonsTest : public KitTest {};

TEST_F(ButtonsTest, ThemeNotifiesByIdentityAndNestedMergesKeepOuterFields) {
    ButtonThemeData outer;
    ButtonStyle text;
    text.iconSize = 16;
    text.padding = EdgeInsetsGeometry::all(3);
    outer.text = text;
    ButtonStyle icon;
    icon.padding = EdgeInsetsGeometry::all(7);
    outer.icon = icon;
    // The inner theme sets only the icon buttons' size. The merge works field by field within each
    // style, so the outer padding of 7 and the whole text style still reach the dependant.
    ButtonThemeData inner;
    ButtonStyle innerIcon;
    innerIcon.iconSize = 30;
    inner.icon = innerIcon;

    ButtonThemeData seen;
    int builds = 0;
    auto data = std::make_shared<const ButtonThemeData>(outer);
    // One dependant view throughout: it rebuilds only when its theme tells it to.
    const engine::ViewPtr dependant = probe([&](engine::BuildContext& c) {
        seen = ButtonTheme::of(c);
        ++builds;
    });
    // Reads data by reference at each call, so assigning a new object below changes what the next
    // page carries, while the dependant view stays the same.
    auto page = [&] { return make<ButtonTheme>(data, ButtonTheme::merge(dependant, inner)); };
    show(page());
    EXPECT_EQ(seen.icon->iconSize, 30);
    EXPECT_EQ(seen.icon->padding, EdgeInsetsGeometry::all(7));
    EXPECT_EQ(seen.text, text);
    // Compared with a count taken after the first show, so the test doesn't depend on how many
    // builds that one took.
    const int before = builds;
    show(page());  // the same data object and an equal merge: dependants stay
    EXPECT_EQ(builds, before);
    data = std::make_shared<const ButtonThemeData>(outer);  // equal, but another object
    show(page());
    EXPECT_GT(builds, before);

    // With no theme above, the lookup gives empty data rather than failing.
    show(probe([&](engine::BuildContext& c) { seen = ButtonTheme::of(c); }));
    EXPECT_EQ(seen, ButtonThemeData{});
}

// The figures of the defaults, resolved for a desktop theme and for a touch one.
TEST_F(ButtonsTest, ResolutionTable) {
    // The platform is the only option that differs between the two themes, so the differences in
    // minimum size and tap target between the rows come from it.
    ThemeData::Options touch;
    touch.platform = TargetPlatform::android;
    const ThemeDataPtr desktop = ThemeData::create();
    struct Case {
        const char* name;
        ThemeDataPtr theme;
        double textScale;
        std::function<ButtonStyle(engine::BuildContext&)> defaults;
        engine::EdgeInsets padding;
        double minW, minH;
        engine::Size tapTarget;
    };
    auto label = [](ButtonKind k, bool icon) {
        // The defaults need a build context, which exists only during a build, so the table stores
        // functions and the probe calls them.
        return [k, icon](engine::BuildContext& c) { return LabelButton::defaultsOf(c, k, icon); };
    };
    auto iconButton = [](engine::BuildContext& c) { return IconButton::defaultsOf(c); };
    // Between x = 1 and x = 2 the padding runs linearly from (12, 8) to (8, 0). On the desktop the
    // density takes 8 off the vertical 7.43, which is why that row clamps it at 0; the horizontal
    // part is left as it is.
    const double h = 12 + (8 - 12) * (15.0 / 14 - 1);  // 11.71: x = 15/14, toward row 2
    const double v = 8 * (2 - 15.0 / 14);              // 7.43
    // The filled button runs from 24 to 12 over the same range, so at 15/14 it has about 23.14 on
    // each side and no vertical padding.
    const std::vector<Case> cases{
        // Density (-2, -2): minimum 56 × 32, vertical padding clamped at 0, no tap target.
        {"text, desktop",
         desktop,
         1,
         label(ButtonKind::text, false),
         {h, std::max(0.0, v - 8), h, 0},
         56,
         32,
         {0, 0}},
        {"text, touch",
         ThemeData::create(touch),
         1,
         label(ButtonKind::text, false),
         {h, v, h, v},
         64,
         40,
         {48, 48}},
        {"filled, touch",
         ThemeData::create(touch),
         1,
         label(ButtonKind::filled, false),
         {24 + (12 - 24) * (15.0 / 14 - 1), 0, 24 + (12 - 24) * (15.0 / 14 - 1), 0},
         64,
         40,
         {48, 48}},
        // Icon buttons keep standard density: 40 × 40 and 8 px whatever the theme.
        {"icon, desktop", desktop, 1, iconButton, {8, 8, 8, 8}, 40, 40, {0, 0}},
        {"icon, touch", ThemeData::create(touch), 1, iconButton, {8, 8, 8, 8}, 40, 40, {48, 48}},
        // x ≥ 3: the third row, (4, 0), less the desktop density.
        {"text, scale 3", desktop, 3, label(ButtonKind::text, false), {4, 0, 4, 0}, 56, 32, {0, 0}},
    };
    for (const Case& k : cases) {
        // Theme and text scale go into the scope before show, as the defaults are worked out from
        // the context during that build.
        scope.theme = k.theme;
        scope.media.textScale = k.textScale;
        // Filled in by the probe while show builds, and read only after it returns.
        StyledButton::Resolved r;
        show(probe([&](engine::BuildContext& c) {
            StyledButton::Options o;
            o.defaults = k.defaults(c);
            o.onTap = [] {};
            r = StyledButton::resolve(o, {}, engine::TextDirection::ltr);
        }));
        // The paddings are interpolated and need a tolerance; the limits and tap targets are whole
        // numbers and must match exactly.
        EXPECT_NEAR(r.padding.left, k.padding.left, 0.01) << k.name;
        EXPECT_NEAR(r.padding.top, k.padding.top, 0.01) << k.name;
        EXPECT_NEAR(r.padding.right, k.padding.right, 0.01) << k.name;
        EXPECT_NEAR(r.padding.bottom, k.padding.bottom, 0.01) << k.name;
        EXPECT_EQ(r.limits.minWidth, k.minW) << k.name;
        EXPECT_EQ(r.limits.minHeight, k.minH) << k.name;
        EXPECT_EQ(r.limits.maxWidth, kInf) << k.name;
        EXPECT_EQ(r.tapTarget, k.tapTarget) << k.name;
    }
}

TEST_F(ButtonsTest, FixedSizeOverlayAndIconGap) {
    StyledButton::Options o;
    o.defaults.minimumSize = engine::Size(64, 40);
    o.defaults.maximumSize = engine::Size(kInf, kInf);
    ButtonStyle own;
    // An infinite side means not fixed: the width keeps its limits of 64 to infinity, while the
    // finite height pins both its minimum and maximum.
    own.fixedSize = engine::Size(kInf, 36);  // only the height is pinned
    own.overlayColor = StateValue<Color>([](InteractionStates s) -> std::optional<Color> {
        return s.has(S::hovered) ? std::optional(colors::black.withAlpha(0.5f))
                                 : std::optional(colors::transparent);
    });
    own.backgroundColor = StateValue<Color>::all(colors::white);
    o.style = own;
    // Resolved with no states, yet hoverTint must come out false: the overlay is examined for the
    // hovered state whatever the current states are.
    auto r = StyledButton::resolve(o, {}, engine::TextDirection::ltr);
    EXPECT_EQ(r.limits.minHeight, 40);  // 36 clamped into the limits
    EXPECT_EQ(r.limits.maxHeight, 40);
    EXPECT_EQ(r.limits.minWidth, 64);
    EXPECT_EQ(r.limits.maxWidth, kInf);
    EXPECT_FALSE(r.hoverTint);         // a visible hovered overlay switches the tint off
    EXPECT_EQ(r.fill, colors::white);  // not hovered: transparent overlay, plain fill
    r = StyledButton::resolve(o, {S::hovered}, engine::TextDirection::ltr);
    // Black at half alpha over the white background gives a red channel of about 0.5.
    EXPECT_NEAR(r.fill.r(), 0.5, 0.01);  // blended in while hovered
    own.overlayColor = StateValue<Color>::all(colors::transparent);
    o.style = own;
    // An overlay that is transparent when hovered too doesn't count as one, so the built-in tint
    // stays on.
    EXPECT_TRUE(StyledButton::resolve(o, {}, engine::TextDirection::ltr).hoverTint);

    // The gap falls from 8 at scale 1 to 4 at scale 2 and holds there: at 1.5 it is 8 - 4 × 0.5 =
    // 6, and at 3 it is still 4.
    for (auto [scale, gap] : {std::pair{1.0, 8.0}, {1.5, 6.0}, {2.0, 4.0}, {3.0, 4.0}}) {
        scope.media.textScale = scale;
        double seen = 0;
        show(probe([&](engine::BuildContext& c) { seen = LabelButton::iconGapOf(c, {}); }));
        EXPECT_DOUBLE_EQ(seen, gap) << scale;
    }
}

TEST_F(ButtonsTest, DisabledFilledButtonAndIconButtonStates) {
    const ColorScheme& s = scope.theme->scheme();
    int taps = 0;
    // No onTap is given, and that alone disables the button.
    show(make<FilledButton>(LabelButtonOptions{}, engine::text("Go")));
    auto* card = box<RenderCardSurface>(one<CardSurface>());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->currentFill(), s.onSurface.withAlpha(0.12f));
    EXPECT_FALSE(card->interactive());
    tester.tap(one<CardSurface>());
    EXPECT_EQ(taps, 0);

    // Selected without a selected icon: the icon itself, in primary.
    auto icon = make<engine::SizedBox>(24.0, 24.0);
    IconButton::Options o;
    o.onPressed = [&] { ++taps; };
    o.icon = icon;
    o.isSelected = true;
    show(make<IconButton>(o));
    // Matches by the view's address, so it finds the very icon passed in, not merely an equal one.
    EXPECT_TRUE(
        tester.find(tester.findAll([&](engine::Element& e) { return &e.view() == icon.get(); })));
    engine::IconThemeData seen;
    // A probe in place of the icon reads the icon theme that the button puts around its content.
    o.icon = probe([&](engine::BuildContext& c) { seen = engine::IconTheme::of(c); });
    show(make<IconButton>(o));
    EXPECT_EQ(seen.color->rgba(), toEngineColor(s.primary).rgba());
    tester.tap(one<CardSurface>());
    EXPECT_EQ(taps, 1);

    // An ambient icon colour equal to the theme's default leaves the foreground alone.
    o.isSelected = false;
    auto colored = [](QColor c) {
        engine::IconThemeData d;
        d.color = c;
        return d;
    };
    show(make<engine::IconTheme>(colored(toEngineColor(scope.theme->iconColor())),
                                 make<IconButton>(o)));
    pumpMs(300);  // the content colour cross-fades with the look
    EXPECT_EQ(seen.color->rgba(), toEngineColor(s.onSurfaceVariant).rgba());
    // Any colour other than the theme's own default counts as chosen on purpose and overrides the
    // foreground. Comparing with that default is how the button tells the two apart.
    show(make<engine::IconTheme>(colored(QColor(Qt::red)), make<IconButton>(o)));
    pumpMs(300);
    EXPECT_EQ(seen.color->rgba(), QColor(Qt::red).rgba());
}

TEST_F(ButtonsTest, OnlyADisabledColourKeepsTheEnabledDefault) {
    const ColorScheme& s = scope.theme->scheme();
    ButtonStyle::From f;
    f.disabledForegroundColor = colors::white;
    engine::IconThemeData seen;
    // The same view serves both shows. It depends on the icon theme, so it runs again when the
    // button's content colour changes.
    auto child = probe([&](engine::BuildContext& c) { seen = engine::IconTheme::of(c); });
    LabelButtonOptions o;
    o.style = ButtonStyle::from(f);
    o.onTap = [] {};
    show(make<TextButton>(o, child));
    // While enabled, the style's foreground resolves to nothing and the default primary shows
    // through. Treating the field as set would leave the button without a colour here.
    EXPECT_EQ(seen.color->rgba(), toEngineColor(s.primary).rgba());
    // Clearing the callback disables the button, and the style's own colour now applies.
    o.onTap = nullptr;
    show(make<TextButton>(o, child));
    pumpMs(300);  // the look fades over 200 ms
    EXPECT_EQ(seen.color->rgba(), QColor(Qt::white).rgba());
}

}  // namespace
}  // namespace orlith
