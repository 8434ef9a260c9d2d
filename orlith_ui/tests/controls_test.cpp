// Switch, checkbox, card, chip, divider and the selection marks.

#include "engine/focus/focus_view.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/card.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/switch.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;

// Adds to the kit's fixture the switch's global rectangle, from which the tests below derive
// pointer and pixel positions. It is the whole 60 × 40 control, with the track starting 4 px in.
class ControlsTest : public testing::KitTest {
protected:
    // The switch's painted thumb centre, read back from the frame: the brightest column
    // along the track's centre line.
    engine::Rect switchRect() { return tester.globalRect(one<Switch>()); }
};

// An owner that keeps the value the switch asks for, or ignores it.
class Owner final : public engine::StatefulView {
public:
    // `asked` is the test's own vector, written through a raw pointer, so it has to outlive the
    // shown tree.
    Owner(bool keeps, std::vector<bool>* asked) : keeps(keeps), asked(asked) {}
    bool keeps;
    std::vector<bool>* asked;
    std::shared_ptr<engine::StateBase> createState() const override;
};
class OwnerState final : public engine::State<Owner> {
public:
    bool value = false;
    engine::ViewPtr build(engine::BuildContext&) override {
        // The switch may call back after this state is gone, so the callback holds a weak handle
        // and returns when it is empty.
        auto self = weak(this);
        return make<Switch>(value, [self](bool v) {
            if (!self) {
                return;
            }
            // Logged before the decision to keep it, so a refused request is counted as well.
            self->view().asked->push_back(v);
            if (self->view().keeps) {
                // The switch is built with the state's value, so it takes this rebuild to flip it;
                // an owner that skips it leaves the switch off.
                self->setState([&] { self->value = v; });
            }
        });
    }
};
std::shared_ptr<engine::StateBase> Owner::createState() const {
    return std::make_shared<OwnerState>();
}

TEST_F(ControlsTest, SwitchTapAndDragInBothDirections) {
    std::vector<bool> asked;
    show(make<Owner>(true, &asked));
    EXPECT_EQ(tester.globalRect(one<Switch>()).size(), engine::Size(60, 40));  // shrink-wrapped
    tester.tap(one<Switch>());
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    tester.pump();
    // After a frame a switch with a true value must be in the tree, which shows that the owner
    // rebuilt it and that the tap did not just move the thumb.
    EXPECT_TRUE(tester.find(tester.findAll([](engine::Element& e) {
        auto* s = dynamic_cast<const Switch*>(&e.view());
        return s && s->value;
    })));
    tester.pumpAndSettle();
    const auto* node = tester.semantics()->findAll(
        [](const engine::SemanticsNode& n) { return n.config.isToggled.has_value(); })[0];
    EXPECT_EQ(node->config.isToggled, true);

    struct Case {
        engine::TextDirection direction;
        double dx;      // drag distance
        bool startsOn;  // the owner's value before the drag
        std::vector<bool> expected;
    };
    // The thumb's centre rests 20 px in from the side of a 60 px control, which leaves about 20 px
    // of travel between mirrored ends: 30 covers it and 8 stays under the half. In right-to-left
    // text "on" lies to the left, so -30 turns the switch on, while +30 pushes against the end
    // where it already rests and asks for nothing.
    for (const Case& c : std::vector<Case>{
             {engine::TextDirection::ltr, 30, false, {true}},
             {engine::TextDirection::ltr, 8, false, {}},  // below half the travel: nothing
             {engine::TextDirection::rtl, -30, false, {true}},
             {engine::TextDirection::rtl, 30, false, {}},
             {engine::TextDirection::ltr, -30, true, {false}},
         }) {
        scope.direction = c.direction;
        asked.clear();
        // Showing an empty box first unmounts the previous owner; otherwise its state, and with it
        // the last value, could carry over to this case.
        show(make<engine::SizedBox>(0.0, 0.0));
        show(make<Owner>(true, &asked));
        if (c.startsOn) {
            tester.tap(one<Switch>());
            tester.pumpAndSettle();
            // The tap that switched it on was logged too; clearing leaves the drag's request alone
            // in the log.
            asked.clear();
        }
        const Offset at = switchRect().center();
        // Past the slop first, then the measured part of the drag.
        const double sign = c.dx > 0 ? 1 : -1;
        const int p = tester.pointerDown(at);
        // This 20 px move only starts the drag and does not count towards it: in the 8 px case a
        // total of 28 would otherwise pass the half and ask for true.
        tester.pointerMove(p, at + Offset(sign * 20, 0));
        tester.pointerMove(p, at + Offset(sign * 20 + c.dx, 0));
        tester.pointerUp(p, at + Offset(sign * 20 + c.dx, 0));
        tester.pumpAndSettle();
        EXPECT_EQ(asked, c.expected)
            << c.dx << " rtl " << (c.direction == engine::TextDirection::rtl);
    }
}

TEST_F(ControlsTest, AnOwnerThatIgnoresTheSwitchLeavesItWhereItWas) {
    std::vector<bool> asked;
    show(make<Owner>(false, &asked));
    const Offset at = switchRect().center();
    const int p = tester.pointerDown(at);
    tester.pointerMove(p, at + Offset(20, 0));
    // 25 px past the slop is beyond half the travel, so the switch does ask once; the owner keeps
    // false.
    tester.pointerMove(p, at + Offset(45, 0));
    tester.pointerUp(p, at + Offset(45, 0));
    tester.pumpAndSettle();
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    // The thumb went back: the track shows the off colour again.
    const QImage img = tester.render();
    const Color off = scope.theme->scheme().surfaceContainerHighest;
    // This point is in the track, 30 px in and 12 px above the centre line, to the right of where
    // an off thumb is centred at 20 px. The tolerance of 3 absorbs rounding.
    const QColor px = QColor::fromRgba(img.pixel(int(at.x()), int(at.y()) - 12));
    EXPECT_NEAR(px.red(), int(off.r() * 255), 3);
    EXPECT_NEAR(px.blue(), int(off.b() * 255), 3);
}

TEST_F(ControlsTest, WithGlassOnThePressedThumbIsALens) {
    for (bool glass : {false, true}) {
        show(make<engine::SizedBox>(0.0, 0.0));
        show(make<LiquidGlassScope>(glass, LiquidGlassQuality::ultra,
                                    make<Switch>(false, [](bool) {})));
        // At rest there is no lens even with glass on; it exists only during a press.
        EXPECT_TRUE(tester.findByType<LiquidGlass>().empty());
        const int p = tester.pointerDown(switchRect().center());
        // Half a second of frames with the pointer held down lets the thumb finish lifting.
        for (int i = 0; i < 5; ++i) {
            pumpMs(100);
        }
        const auto panes = tester.findByType<LiquidGlass>();
        ASSERT_EQ(panes.size(), glass ? 1u : 0u);
        if (glass) {
            // Fully lifted: the pressed 40 × 40 thumb, centred 16 px in from the track's start.
            const engine::Rect pane = tester.globalRect(panes[0]);
            EXPECT_EQ(pane.size(), engine::Size(40, 40));
            EXPECT_DOUBLE_EQ(pane.center().x(), switchRect().left() + 4 + 16);
            EXPECT_EQ(static_cast<const LiquidGlass&>(panes[0]->view()).style,
                      LiquidGlassStyle::lens(scope.theme->scheme()).scale(1));
        }
        // A cancelled pointer is no tap, so the switch keeps its value and the lens just has to go
        // away again.
        tester.pointerCancel(p);
        tester.pumpAndSettle();
        EXPECT_TRUE(tester.findByType<LiquidGlass>().empty()) << glass;
    }
}

TEST_F(ControlsTest, ACheckboxFocusedByKeyShowsTheKitsRing) {
    show(engine::row({make<Checkbox>(false, [](bool) {}), make<Checkbox>(false, [](bool) {})}));
    const engine::Rect second = tester.globalRect(tester.findByType<Checkbox>()[1]);
    // On the ring's line, 1 px inside the 40 x 40 region's left edge.
    auto ringAt = [&] {
        // Each call renders a new frame, so the same probe serves before and after the focus
        // moves.
        return QColor::fromRgba(
            tester.render().pixel(int(second.center().x()) - 19, int(second.center().y())));
    };
    const QColor primary = toEngineColor(scope.theme->scheme().primary);
    // The ring's pixel may be mixed with what lies beneath, so each channel may be just under 24
    // steps off.
    auto isPrimary = [&](const QColor& c) {
        return std::abs(c.red() - primary.red()) < 24 &&
               std::abs(c.green() - primary.green()) < 24 &&
               std::abs(c.blue() - primary.blue()) < 24;
    };
    EXPECT_FALSE(isPrimary(ringAt()));
    // The first box's painted square (the ring's paint comes first), focused by code; Tab
    // moves on to the second.
    engine::Element* firstBox = tester.findByType<engine::CustomPaint>()[1];
    // Focus has to sit on the first box before Tab, which then moves it by key, the case in which
    // the ring is expected.
    engine::Focus::maybeOf(*firstBox, false)->requestFocus();
    pumpMs(100);
    tester.sendKey(Qt::Key_Tab);
    pumpMs(100);
    EXPECT_TRUE(isPrimary(ringAt())) << ringAt().name().toStdString();
}

TEST_F(ControlsTest, CheckboxAnimatesAndDisabledIgnoresTaps) {
    std::vector<bool> asked;
    show(make<Checkbox>(false, [&](bool v) { asked.push_back(v); }));
    EXPECT_EQ(tester.globalRect(one<Checkbox>()).size(), engine::Size(48, 48));
    tester.tap(one<Checkbox>());
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    const Offset centre = tester.globalRect(one<Checkbox>()).center();
    auto fillAt = [&] {
        return QColor::fromRgba(tester.render().pixel(int(centre.x()) - 6, int(centre.y()) - 6));
    };
    const QColor before = fillAt();
    // No empty box comes between, so the checkbox already on show is updated and fades; a new one
    // would be filled at once.
    show(make<Checkbox>(true, [&](bool v) { asked.push_back(v); }));
    // 75 ms falls inside the fade and 175 ms after it, so the middle sample must differ from both
    // ends.
    pumpMs(75);
    const QColor mid = fillAt();
    pumpMs(100);
    const QColor done = fillAt();
    const QColor primary = toEngineColor(scope.theme->scheme().primary);
    EXPECT_NE(mid.rgba(), before.rgba());
    EXPECT_NE(mid.rgba(), done.rgba());
    EXPECT_NEAR(done.red(), primary.red(), 2);
    EXPECT_NEAR(done.blue(), primary.blue(), 2);

    // A first build shows its value at once; a disabled checked box is onSurface at 38 %
    // (over the page) and takes no taps.
    show(make<engine::SizedBox>(0.0, 0.0));
    // A null callback is what disables the box.
    show(make<Checkbox>(true, nullptr));
    EXPECT_NE(fillAt().rgba(), primary.rgba());
    tester.tap(one<Checkbox>());
    EXPECT_EQ(asked.size(), 1u);
    const auto* node = tester.semantics()->findAll(
        [](const engine::SemanticsNode& n) { return n.config.isChecked.has_value(); })[0];
    EXPECT_EQ(node->config.isChecked, true);
    EXPECT_EQ(node->config.isEnabled, false);
    EXPECT_FALSE(node->hasAction(engine::SemanticsAction::tap));

    // A screen reader toggles an enabled box through its one node.
    show(make<Checkbox>(false, [&](bool v) { asked.push_back(v); }));
    const auto* box = tester.semantics()->findAll(
        [](const engine::SemanticsNode& n) { return n.config.isChecked.has_value(); })[0];
    EXPECT_TRUE(tester.performSemanticsAction(box->id, engine::SemanticsAction::tap));
    // Two requests in all: both enabled boxes showed false and asked for true, and the disabled
    // one added nothing.
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));
}

TEST_F(ControlsTest, CardColoursPaddingAndChip) {
    // A reference into the fixture's current theme, so the theme must stay in place while `s` is
    // used.
    const ColorScheme& s = scope.theme->scheme();
    struct Case {
        const char* name;
        Card::Options options;
        Color fill, icon, text;
    };
    auto tap = [] {};
    Card::Options passive;
    passive.passive = true;
    // Left at the defaults: without a callback and not marked passive, the card counts as disabled
    // and dims its content to 38 %.
    Card::Options dead;
    Card::Options errorSelected;
    errorSelected.onTap = tap;
    errorSelected.error = true;
    errorSelected.selected = true;
    errorSelected.filledWhenSelected = true;
    Card::Options filled;
    filled.onTap = tap;
    filled.selected = true;
    filled.filledWhenSelected = true;
    const Color card = SurfaceLevelExt::colorOf(SurfaceLevel::card, s);
    const Color off = s.onSurface.withAlpha(0.38f);
    for (const Case& c : std::vector<Case>{
             {"passive", passive, card, s.primary, s.onSurfaceVariant},
             {"neither passive nor tappable", dead, card, off, off},
             {"error wins over selection", errorSelected, s.errorContainer, s.onErrorContainer,
              s.onErrorContainer},
             {"filled when selected", filled, s.primary, s.onPrimary, s.onPrimary},
         }) {
        // Fresh for each case and filled when the probe builds inside the card, so they hold what
        // a child inherits there and are read only after `show`.
        engine::IconThemeData icons;
        engine::TextStyle text;
        show(make<engine::SizedBox>(0.0, 0.0));  // a fresh card: no fade from the last one
        show(make<Card>(c.options, testing::probe([&](engine::BuildContext& ctx) {
                            icons = engine::IconTheme::of(ctx);
                            text = engine::DefaultTextStyle::of(ctx);
                        })));
        EXPECT_EQ(box<RenderCardSurface>(one<CardSurface>())->currentFill(), c.fill) << c.name;
        EXPECT_EQ(icons.color->rgba(), toEngineColor(c.icon).rgba()) << c.name;
        EXPECT_EQ(text.color->rgba(), toEngineColor(c.text).rgba()) << c.name;
        EXPECT_EQ(icons.size, 20) << c.name;
    }

    // Desktop: 16 all round becomes 16 × 8, minimum 56 × 32, no padded tap target.
    engine::EdgeInsets padding;
    engine::BoxConstraints minimum;
    show(testing::probe([&](engine::BuildContext& ctx) {
        padding = Card::paddingOf(ctx, engine::EdgeInsets::all(16));
        minimum = Card::minimumOf(ctx);
    }));
    EXPECT_EQ(padding, (engine::EdgeInsets{16, 8, 16, 8}));
    EXPECT_EQ(minimum.minWidth, 56);
    EXPECT_EQ(minimum.minHeight, 32);
    Card::Options sized;
    sized.onTap = tap;
    sized.padding = engine::EdgeInsets::all(16);
    show(make<Card>(sized, make<engine::SizedBox>(10.0, 10.0)));
    // 10 + 2 × 16 = 42 wide and 10 + 2 × 8 = 26 high are both under the minimum, so 56 × 32 wins.
    EXPECT_EQ(tester.globalRect(one<CardSurface>()).size(), engine::Size(56, 32));

    // Chips: primary with onPrimary text when selected; a long label ends on one line.
    show(make<engine::SizedBox>(120.0, std::nullopt,
                                make<Chip>(
                                    "A label far too long for one chip", [] {}, true)));
    EXPECT_EQ(box<RenderCardSurface>(one<CardSurface>())->currentFill(), s.primary);
    EXPECT_EQ(tester.globalRect(one<CardSurface>()).height(), 36);
    auto* paragraph = box<engine::RenderParagraph>(tester.findByType<engine::RichText>().front());
    ASSERT_TRUE(paragraph);
    EXPECT_TRUE(paragraph->didExceedMaxLines());
    // The colour may sit in the base style or in the span's own; merging them gives the one that
    // takes effect.
    EXPECT_EQ(paragraph->config().baseStyle.merge(paragraph->config().text.style).color->rgba(),
              toEngineColor(s.onPrimary).rgba());
}

TEST_F(ControlsTest, DividerIsAHairlineAndMarksArePrimary) {
    scope.theme = ThemeData::create();
    show(make<engine::SizedBox>(100.0, std::nullopt, make<Divider>(1, 0)));
    EXPECT_EQ(tester.globalRect(one<Divider>()).height(), 1);
    Color colour;
    show(testing::probe([&](engine::BuildContext& c) { colour = Divider::colorOf(c); }));
    EXPECT_EQ(colour, scope.theme->scheme().onSurface.withAlpha(0.14f));

    show(make<SelectionBadge>(20, Glyphs::check()));
    const engine::Rect badge = tester.globalRect(one<SelectionBadge>());
    EXPECT_EQ(badge.size(), engine::Size(20, 20));
    // 2 px below the top, on the centre column, the badge shows its fill and not the glyph.
    const QColor edge =
        QColor::fromRgba(tester.render().pixel(int(badge.center().x()), int(badge.top() + 2)));
    // `rgb()` ignores alpha, so only the colour channels are compared.
    EXPECT_EQ(edge.rgb(), toEngineColor(scope.theme->scheme().primary).rgb());
}

}  // namespace
}  // namespace orlith
