// Button, input-decoration and icon-action records beside the theme.

#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/icon_button_data.h"
#include "orlith_ui/input_decoration_theme.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

// Runs `fn` during the build, with a context at the spot where the probe is placed, which is how
// the tests read inherited data. `fn` is copied into the view, but what it captures by reference
// must outlive the mounted tree.
ViewPtr probe(std::function<void(engine::BuildContext&)> fn) {
    return make<engine::Builder>([fn](engine::BuildContext& c) -> ViewPtr {
        fn(c);
        return make<engine::SizedBox>(0.0, 0.0);
    });
}

ButtonStyle styleWith(double iconSize) {
    ButtonStyle s;
    s.iconSize = iconSize;
    return s;
}

TEST(ButtonThemeDataTest, MergeAndCopy) {
    ButtonThemeData mine;
    mine.icon = styleWith(18);
    ButtonThemeData other;
    other.icon = styleWith(30);
    other.icon->padding = EdgeInsetsGeometry::all(2);
    other.filled = styleWith(12);
    // The receiver wins field by field, and the argument fills the gaps: both set the icon size,
    // so 18 beats 30, while the padding is set in `other` alone and comes through.
    const ButtonThemeData merged = mine.merge(other);
    EXPECT_EQ(merged.icon->iconSize, 18);
    EXPECT_EQ(merged.icon->padding, EdgeInsetsGeometry::all(2));  // unset here, taken over
    EXPECT_EQ(merged.filled, other.filled);                       // unchanged
    EXPECT_FALSE(merged.text);
    EXPECT_EQ(styleWith(5).merge(std::nullopt), styleWith(5));

    ButtonThemeData withOutlined;
    withOutlined.outlined = styleWith(9);
    ButtonThemeData::Changes changes;
    changes.text = styleWith(14);
    const ButtonThemeData copy = withOutlined.copyWith(changes);
    EXPECT_EQ(copy.text, styleWith(14));
    EXPECT_EQ(copy.outlined, styleWith(9));
}

TEST(ThemeRecordsTest, MinIconButtonThemeFollowsTheTextScale) {
    testing::ensureQtApp();
    engine::ViewTester tester({100, 100});
    ButtonThemeData seen;
    ButtonThemeData inherited;
    inherited.text = styleWith(16);
    // A size that must not reach the probe: the inner theme replaces the icon slot, while the text
    // slot set above passes through untouched.
    inherited.icon = styleWith(99);
    MediaQueryData media;
    media.textScale = 1.4;
    tester.pumpView(make<MediaQuery>(
        media, make<ButtonTheme>(inherited, make<MinIconButtonTheme>(probe(
                                                [&](auto& c) { seen = ButtonTheme::of(c); })))));
    ASSERT_TRUE(seen.icon);
    // Multiplying by the raw text scale would give 20 × 1.4 = 28, so this value tells the softened
    // factor from the plain one.
    EXPECT_DOUBLE_EQ(*seen.icon->iconSize, 24.0);  // 20 × 1.2, not capped
    EXPECT_EQ(seen.icon->padding, EdgeInsetsGeometry::symmetric(4, 0));
    EXPECT_EQ(seen.icon->visualDensity, (VisualDensity{-2, -2}));
    EXPECT_EQ(seen.icon->tapTargetSize, TapTargetSize::shrinkWrap);
    EXPECT_EQ(seen.text, styleWith(16));

    // This tree has no button theme above the probe, so the lookup must give an empty record
    // rather than fail.
    tester.pumpView(probe([&](auto& c) { seen = ButtonTheme::of(c); }));
    EXPECT_EQ(seen, ButtonThemeData{});
}

TEST(ThemeRecordsTest, InputDecorationDefaultsAndScope) {
    testing::ensureQtApp();
    engine::ViewTester tester({100, 100});
    InputDecorationThemeDataPtr seen;
    // The same view is mounted three times below, and `seen` is overwritten by each build.
    auto page = probe([&](auto& c) { seen = InputDecorationTheme::of(c); });
    tester.pumpView(page);
    ASSERT_TRUE(seen->border);
    const auto* border = asAppInputBorder(*seen->border);
    ASSERT_TRUE(border);
    EXPECT_EQ(border->borderRadius, BorderRadius::all(16));
    EXPECT_EQ(border->borderSide.color, colors::black);
    EXPECT_EQ(border->borderSide.width, 1.0);
    EXPECT_EQ(border->borderSide.strokeAlign, -1.0);
    EXPECT_FALSE(seen->filled);
    EXPECT_FALSE(seen->isDense);
    EXPECT_FALSE(seen->enabledBorder);

    InputDecorationThemeData::Changes filled;
    filled.filled = true;
    filled.hoverColor = colors::transparent;
    filled.focusedBorder = AppInputBorder(BorderSide{colors::white, 2.0});
    // The copy starts from the defaults seen above, so fields absent from the changes, such as the
    // border, must match them. The scope then has to hand out this very object, as the check
    // compares pointers.
    auto data = std::make_shared<const InputDecorationThemeData>(seen->copyWith(filled));
    tester.pumpView(make<InputDecorationTheme>(data, page));
    EXPECT_EQ(seen, data);
    EXPECT_TRUE(seen->filled);
    EXPECT_EQ(seen->border, InputDecorationThemeData::defaults()->border);  // kept
    // A scope holding null acts like no scope: the lookup returns the shared default object.
    tester.pumpView(make<InputDecorationTheme>(nullptr, page));
    EXPECT_EQ(seen, InputDecorationThemeData::defaults());
}

TEST(IconButtonDataTest, GlyphsCompareByIdentity) {
    // Two glyph objects of identical shape: stand-ins that are never dereferenced.
    static int a = 0, b = 0;
    // An aliasing pointer with an empty owner is non-null but owns nothing, so dropping it never
    // tries to delete the static int. Only the address matters to the comparison.
    const GlyphPtr first(std::shared_ptr<int>(), reinterpret_cast<const Glyph*>(&a));
    const GlyphPtr second(std::shared_ptr<int>(), reinterpret_cast<const Glyph*>(&b));
    // Two std::function objects cannot be compared with each other, so the records share one
    // callback object to be able to count as equal.
    const auto tap = std::make_shared<const std::function<void()>>([] {});
    const IconButtonData x{first, tap, QString("Search"), false, std::nullopt};
    const IconButtonData y{first, tap, QString("Search"), false, std::nullopt};
    const IconButtonData z{second, tap, QString("Search"), false, std::nullopt};
    EXPECT_EQ(x, y);
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_NE(x, z);
    // The text of the glyph itself is left open; the checks cover what follows it and the prefix
    // before it.
    EXPECT_NE(x.toString().find(", tooltip: Search, isLoading: false, isSelected: null)"),
              std::string::npos);
    EXPECT_EQ(x.toString().rfind("IconButtonData(glyph: ", 0), 0u);
}

}  // namespace
}  // namespace orlith
