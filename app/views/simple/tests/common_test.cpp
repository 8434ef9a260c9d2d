/*
 * Checks the shared pieces of the simple screens by laying them out in a test window and measuring
 * what was drawn. A test sets the window size or text scale first, then shows a view, and finds
 * its parts by text or by type. The expected positions are written as sums of the frame width,
 * insets and gaps, so a changed spacing shows up as a wrong number in one term.
 */
#include "app/views/simple/common.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/ui/app_image.h"
#include "app/views/simple/tests/page_fixture.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/loading.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;

class SimplePiecesTest : public testing::PageTest {
protected:
    // Fixes the height only; the width comes from the parent. The label's box therefore spans its
    // column, which lets rectOfText() measure column widths.
    ViewPtr box(const QString& name, double height = 40) {
        return make<engine::SizedBox>(std::nullopt, height, make<engine::Text>(name));
    }
    engine::Rect rectOfText(const QString& t) { return rectOf(tester.find(tester.findByText(t))); }
};

// The limit grows with the text: at scale 1.5 it is 780 * 1.5 = 1170, so a width of 1064 is narrow
// there though it is wide at scale 1.
TEST_F(SimplePiecesTest, WideNeedsSevenHundredEightyPerUnitOfTextScale) {
    struct Case {
        double width, scale;
        bool wide;
    } cases[] = {{779, 1, false}, {780, 1, true}, {1064, 1.5, false}, {1170, 1.5, true}};
    for (const Case& c : cases) {
        media.textScale = c.scale;
        // Optional so that a builder that never ran fails the rows expecting false too.
        std::optional<bool> seen;
        show(make<engine::Builder>([&](engine::BuildContext& context) -> ViewPtr {
            // The constraints are made by hand, so the width under test does not depend on the
            // window.
            seen = SimplePageFrame::isWide(context, engine::BoxConstraints(0, c.width, 0, 100));
            return make<engine::SizedBox>(0.0, 0.0);
        }));
        EXPECT_EQ(seen, c.wide) << c.width << " at " << c.scale;
    }
}

TEST_F(SimplePiecesTest, TheFrameCapsWideContentAtTheTopCentre) {
    std::optional<double> given;
    auto frame = [&](bool wide) {
        return make<SimplePageFrame>(
            wide, [&](engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
                // Records the width offered to the content: the 1064 cap when wide, the full 1280
                // of the window otherwise.
                given = c.maxWidth;
                return make<engine::SizedBox>(std::nullopt, 10.0);
            });
    };
    show(frame(true));
    EXPECT_EQ(given, 1064);
    show(frame(false));
    EXPECT_EQ(given, 1280);
}

// In numbers: plain starts at 360 and is 560 wide; narrow at 16 and 668 wide; single at 140 and
// 1000 wide; the two-column rows at 140 with columns of 488, after 64 of insets and a gap of 24.
TEST_F(SimplePiecesTest, PageBodyColumnsFollowTheLayoutAndTheWidth) {
    struct Case {
        const char* name;
        bool wideLayout;
        double width;
        int children;
        bool useWide;
        double left, width0;  // the first child's box
    } cases[] = {
        // Plain pages: one column capped at 560, centred.
        {"plain", false, 1280, 2, false, (1280 - 560) / 2.0, 560},
        // Wide layout on a narrow window: no 560 cap, 16 at the sides.
        {"narrow", true, 700, 2, false, 16, 700 - 32},
        // Wide, one child: a single column with the wide insets, inside the 1064 frame.
        {"single", true, 1280, 1, false, (1280 - 1064) / 2.0 + 32, 1064 - 64},
        // Wide, two or more: the first on the left half.
        {"two", true, 1280, 3, false, (1280 - 1064) / 2.0 + 32, (1064 - 64 - 24) / 2.0},
        // The wide list replaces the children there.
        {"wideList", true, 1280, 1, true, (1280 - 1064) / 2.0 + 32, (1064 - 64 - 24) / 2.0},
    };
    for (const Case& c : cases) {
        // Set before show(), since the layout is chosen from the width at hand.
        size = {c.width, 880};
        std::vector<ViewPtr> children;
        for (int i = 0; i < c.children; ++i)
            children.push_back(box(QStringLiteral("c%1").arg(i)));
        if (c.useWide)
            show(make<SimplePageBody>(c.wideLayout, children,
                                      std::vector<ViewPtr>{box("w0"), box("w1")}));
        else
            show(make<SimplePageBody>(c.wideLayout, children));
        const engine::Rect first = rectOfText(c.useWide ? "w0" : "c0");
        EXPECT_NEAR(first.left(), c.left, 0.01) << c.name;
        EXPECT_NEAR(first.width(), c.width0, 0.01) << c.name;
        if (c.children == 3) {
            // The rest stack in the right column, 14 apart, aligned at the top.
            const engine::Rect second = rectOfText("c1"), third = rectOfText("c2");
            EXPECT_NEAR(second.left(), first.right() + 24, 0.01);
            EXPECT_NEAR(second.top(), first.top(), 0.01);
            EXPECT_NEAR(third.top(), second.bottom() + 14, 0.01);
        }
        // The ordinary children must not be built beside the wide list, or their content would
        // appear twice.
        if (c.useWide) {
            EXPECT_TRUE(tester.findByText("c0").empty());
        }
    }
}

TEST_F(SimplePiecesTest, TheSameWindowDropsToOneColumnAsTheTextGrows) {
    auto page = [&] {
        return make<SimplePageBody>(true, std::vector<ViewPtr>{box("a"), box("b")});
    };
    // The window leaves room for the full 1064 frame both times, so the text scale alone causes
    // the change of layout.
    size = {1200, 880};
    show(page());
    EXPECT_NEAR(rectOfText("b").top(), rectOfText("a").top(), 0.01);
    // The wide layout would now need 780 * 1.6 = 1248.
    media.textScale = 1.6;  // 1064 / 1.6 < 780
    show(page());
    EXPECT_GT(rectOfText("b").top(), rectOfText("a").bottom());
}

TEST_F(SimplePiecesTest, ButtonTapsRunAndOnlyAMissingActionDisables) {
    int taps = 0;
    show(make<SimpleActionButton>(
        "Go", SimpleActionButton::Options{[&] { ++taps; }, orlith::Glyphs::check(), true, true}));
    // Busy: the indicator leads instead of the glyph, and taps still run.
    EXPECT_EQ(tester.findByType<orlith::ActivityIndicator>().size(), 1u);
    EXPECT_TRUE(tester.findByType<orlith::GlyphIcon>().empty());
    tester.tap(tester.find(tester.findByText("Go")));
    EXPECT_EQ(taps, 1);
    // The label keeps at least one full line of 22; the 0.01 absorbs rounding in the layout.
    EXPECT_GE(rectOfText("Go").height(), 22 - 0.01);

    show(make<SimpleActionButton>("Stop",
                                  SimpleActionButton::Options{nullptr, nullptr, false, true}));
    // Found by type, which is what makes the cast below valid; the null check has to come before
    // it.
    auto* button = tester.find(tester.findByType<orlith::FilledButton>());
    ASSERT_NE(button, nullptr);
    // An empty callback is how the disabled state reaches the kit's button.
    EXPECT_FALSE(static_cast<const orlith::FilledButton&>(button->view()).options.onTap);
    EXPECT_NEAR(rectOf(button).height(), 10 + 22 + 10, 0.01);  // above the 40 floor
}

// The code becomes part of an asset path, so "../" and "J/" must not get through. "ÄÖ" is two
// capital letters in Unicode but outside A to Z, so a general upper-case check would not be
// enough.
TEST_F(SimplePiecesTest, FlagsAreLookedUpOnlyForTwoCapitalLetters) {
    struct Case {
        QString code;
        std::optional<QString> asset;
    } cases[] = {{"JP", QStringLiteral("assets/images/flags/JP.svg")},
                 {"jp", std::nullopt},
                 {"J", std::nullopt},
                 {"../", std::nullopt},
                 {"J/", std::nullopt},
                 {QString::fromUtf8("ÄÖ"), std::nullopt},
                 {"", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(SimpleIcon::flagAssetOf(c.code), c.asset) << c.code.toStdString();
}

TEST_F(SimplePiecesTest, AFlagCoversTheTileAndAMissingOneShowsTheGlyph) {
    // Deleted with its contents when the test ends, which is why the assets root is reset on the
    // last line.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("assets/images/flags"));
    QFile flag(root.path() + "/assets/images/flags/JP.svg");
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">)"
               R"(<rect width="20" height="10" fill="#ff0000"/></svg>)");
    // Closing flushes the buffered text, so the image is complete on disk before it is loaded.
    flag.close();
    setAppAssetsRoot(root.path());

    show(make<SimpleIcon>(orlith::Glyphs::check(), false, QStringLiteral("JP")));
    EXPECT_TRUE(tester.findByType<orlith::GlyphIcon>().empty());
    const QImage frame = tester.render();
    // Covered: the red reaches the tile's sides, not only a 20-high band.
    EXPECT_EQ(QColor(frame.pixel(20, 3)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(frame.pixel(20, 36)), QColor(255, 0, 0));

    // A well-formed code without a file in the temporary root, so the lookup succeeds and the
    // fallback comes from the missing image.
    show(make<SimpleIcon>(orlith::Glyphs::check(), true, QStringLiteral("DE")));
    auto* glyph = tester.find(tester.findByType<orlith::GlyphIcon>());
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(rectOf(glyph).size(), engine::Size(20, 20));
    setAppAssetsRoot(std::nullopt);
}

// Align lets the badge be narrower than the 80 box. With 9 of padding at each side and 5 + 5
// before the label, at most 80 - 9 - 19 = 52 is left for the text.
TEST_F(SimplePiecesTest, TheBadgeLabelWrapsWhenSpaceIsShort) {
    show(make<engine::SizedBox>(
        80.0, std::nullopt,
        make<engine::Align>(engine::Alignment::topLeft(),
                            make<SimpleStatusBadge>("Connected to the server", true))));
    const engine::Rect label = rectOfText("Connected to the server");
    EXPECT_LE(label.right(), 80 - 9 + 0.01);
    // One line of the badge is 17 high, so anything taller means the label wrapped.
    EXPECT_GT(label.height(), 17 + 0.01);
    EXPECT_NEAR(label.left(), 9 + 5 + 5, 0.01);
}

}  // namespace
}  // namespace velquin
