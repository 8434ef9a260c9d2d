// State layers that can be seen: hovered and resting colours differ by 1.1:1 on every surface
// of both themes of the app's seed, and the hovered chip, check box and filled button show it
// where they are painted.
#include "orlith_ui/state_layer.h"

#include <gtest/gtest.h>

#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;

constexpr std::uint32_t kSeed = 0xFFF47735;

ColorSchemePtr schemeOf(Brightness b) {
    return seededColorScheme(b, Color::fromArgb32(kSeed));
}

// The press surface's on-surface tint and the press region's black or white, over a bare
// control, a raised one (a card, a chip) and a filled one (primary), on every level.
TEST(StateLayerTest, HoverDiffersFromRestOnEverySurfaceOfBothThemes) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const ColorSchemePtr s = schemeOf(b);
        const Color region = b == Brightness::dark ? Color(1, 1, 1, 1) : Color(1, 0, 0, 0);
        // Each level and the one a card placed on it rises to.
        for (auto [level, raised] : {std::pair{SurfaceLevel::page, SurfaceLevel::card},
                                     std::pair{SurfaceLevel::card, SurfaceLevel::block},
                                     std::pair{SurfaceLevel::block, SurfaceLevel::inset},
                                     std::pair{SurfaceLevel::inset, SurfaceLevel::inset}}) {
            const Color behind = SurfaceLevelExt::colorOf(level, *s);
            struct Control {
                const char* name;
                Color fill;
            };
            for (const Control& c : {Control{"bare", colors::transparent},
                                     Control{"raised", SurfaceLevelExt::colorOf(raised, *s)},
                                     Control{"filled", s->primary}}) {
                SCOPED_TRACE(std::string(b == Brightness::dark ? "dark " : "light ") + c.name +
                             " on level " + std::to_string(int(level)));
                const Color rest = alphaBlend(c.fill, behind);
                const std::optional<Color> under =
                    c.fill.a() > 0 ? std::optional<Color>(behind) : std::nullopt;
                for (auto [ink, alpha] :
                     {std::pair{s->onSurface, 0.04f}, std::pair{region, float(0x0A) / 255}}) {
                    const Color layer = visibleStateLayer(rest, ink, alpha, under);
                    const Color hovered = alphaBlend(layer, rest);
                    EXPECT_GE(layer.a(), alpha - 1e-6f);
                    EXPECT_GE(contrastRatio(hovered, rest), kStateLayerContrast);
                    if (under) {
                        EXPECT_GE(contrastRatio(hovered, *under), kStateLayerContrast)
                            << "melts into the surface under it";
                    }
                }
            }
        }
    }
}

TEST(StateLayerTest, ALayerThatIsSeenKeepsTheKitsAlpha) {
    const Color white(1, 1, 1, 1), black(1, 0, 0, 0);
    // 31 of 255 black on white is plainly seen: nothing to raise.
    EXPECT_FLOAT_EQ(visibleStateLayer(white, black, 0x1F / 255.0f).a(), 0x1F / 255.0f);
    EXPECT_EQ(visibleStateLayer(white, black, 0x1F / 255.0f).withAlpha(1), black);
}

class StateLayerViewTest : public testing::KitTest {
protected:
    // The colour at `at` (global) before and after the pointer rests on `target`.
    std::pair<QColor, QColor> hoverAt(engine::Element* target, engine::Offset at) {
        const QColor rest = tester.render().pixelColor(int(at.x()), int(at.y()));
        tester.hover(tester.globalRect(target).center());
        pumpMs(400);
        const QColor hovered = tester.render().pixelColor(int(at.x()), int(at.y()));
        tester.mouseExit();
        pumpMs(400);
        return {rest, hovered};
    }
    static Color of(QColor c) { return Color(1, c.redF(), c.greenF(), c.blueF()); }
    void place(engine::ViewPtr control) {
        const ColorScheme& s = scope.theme->scheme();
        show(make<engine::ColoredBox>(
            toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, s)),
            make<engine::SizedBox>(
                400.0, 300.0,
                make<engine::Center>(make<SurfaceScope>(SurfaceLevel::page, control)))));
        pumpMs(400);
    }
};

TEST_F(StateLayerViewTest, HoveredChipCheckBoxAndFilledButtonShowIt) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeData::Options t;
        t.colorScheme = schemeOf(b);
        scope.theme = ThemeData::create(t);
        struct Case {
            const char* name;
            engine::ViewPtr view;
            engine::Offset inset;  // from the control's left and vertical centre
        };
        LabelButtonOptions filled;
        filled.onTap = [] {};
        const Case cases[] = {
            {"chip", make<Chip>(QStringLiteral("Smart routing"), [] {}), {5, 0}},
            {"check box", make<Checkbox>(false, [](bool) {}), {8, 0}},
            {"filled button",
             make<FilledButton>(filled, engine::text(QStringLiteral("Connect"))),
             {6, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b == Brightness::dark ? "dark " : "light ") + c.name);
            place(c.view);
            engine::Element* target = tester.find(
                tester.findAll([&](engine::Element& e) { return &e.view() == c.view.get(); }));
            ASSERT_NE(target, nullptr);
            const engine::Rect r = tester.globalRect(target);
            const engine::Offset at(r.left() + c.inset.x(), r.center().y());
            const auto [rest, hovered] = hoverAt(target, at);
            EXPECT_GE(contrastRatio(of(hovered), of(rest)), kStateLayerContrast)
                << rest.name().toStdString() << " -> " << hovered.name().toStdString();
        }
    }
}

}  // namespace
}  // namespace orlith
