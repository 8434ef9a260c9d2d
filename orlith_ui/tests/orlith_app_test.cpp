/*
 * Pumps an OrlithApp under a MediaQuery built by the test and checks what reaches the page: theme,
 * text scale, default text style, emoji font and kit texts. Harness holds the inputs and a shared
 * Seen that the probe page fills as it builds, so a test edits the harness, pumps a new app view
 * and reads Seen. The cross-fade tests look at RenderThemeCrossFade's snapshot and progress as
 * well, and compare rendered pixels with the scaffold colours of the two themes.
 */
#include "orlith_ui/orlith_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_cross_fade.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
using std::chrono::milliseconds;

// Shared by a test and the page it pumps. The page overwrites the values, so they describe its
// latest build. The scales start at 0, which no test expects, so a page that was never built fails
// the scale checks.
struct Seen {
    ThemeDataPtr theme;
    double textScale = 0;
    double measureScale = 0;
    engine::TextStyle defaultStyle;
    int builds = 0;
};

// Records what the kit's scopes give a page, and paints the page background.
ViewPtr probe(std::shared_ptr<Seen> seen) {
    // The lambda owns a reference to Seen, so the page may be rebuilt at any time without
    // outliving what it writes to.
    return make<engine::Builder>([seen](engine::BuildContext& c) -> ViewPtr {
        seen->theme = Theme::of(c);
        seen->textScale = MediaQuery::textScaleOf(c);
        seen->measureScale = MeasureScope::of(c).textScale();
        seen->defaultStyle = engine::DefaultTextStyle::of(c);
        ++seen->builds;
        return make<engine::ColoredBox>(toEngineColor(seen->theme->scaffoldBackgroundColor()));
    });
}

// Gives a new ThemeData object on each call. Tests compare theme pointers, so a theme that is to
// be recognised later must be kept, as Harness does.
ThemeDataPtr themeOf(Brightness b, Argb seed = 0xFF6750A4, ColorStyle style = ColorStyle::soft) {
    ThemeData::Options o;
    o.colorScheme = seededColorScheme(b, Color::fromArgb32(seed), style);
    return ThemeData::create(o);
}

// The themes are made once per harness and keep their identity across pumps. This matters because
// a new theme object starts a fade even if its colours are equal. Only media is meant to be edited
// between pumps.
struct Harness {
    ThemeDataPtr light = themeOf(Brightness::light);
    ThemeDataPtr dark = themeOf(Brightness::dark);
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    MediaQueryData media;

    // Replaces home with the probe, so tests that show another page wrap OrlithApp in a MediaQuery
    // themselves. A theme already in the options is kept, which lets a test bring in its own.
    ViewPtr app(OrlithApp::Options o) const {
        o.home = probe(seen);
        if (!o.theme) {
            o.theme = light;
        }
        return make<MediaQuery>(media, make<OrlithApp>(std::move(o)));
    }
    OrlithApp::Options both(ThemeMode mode = ThemeMode::system) const {
        OrlithApp::Options o;
        o.theme = light;
        o.darkTheme = dark;
        o.themeMode = mode;
        o.title = "Velquin VPN";
        return o;
    }
};

class OrlithAppTest : public ::testing::Test {
protected:
    // Qt needs its application object before fonts can be used, and text is laid out in these
    // tests.
    void SetUp() override { testing::ensureQtApp(); }
};

TEST_F(OrlithAppTest, ChoosesTheThemeForModeAndPlatform) {
    Harness h;
    engine::ViewTester tester({320, 240});
    tester.pumpView(h.app(h.both()));
    EXPECT_EQ(h.seen->theme, h.light);

    h.media.platformBrightness = Brightness::dark;
    tester.pumpView(h.app(h.both()));
    // Lets the cross-fade set off by the theme change run out before the next step.
    tester.pumpAndSettle();
    EXPECT_EQ(h.seen->theme, h.dark);

    // Mode is still system and the platform still dark, so this shows the fallback to the light
    // theme when there is no dark one.
    OrlithApp::Options noDark = h.both();
    noDark.darkTheme = nullptr;
    tester.pumpView(h.app(noDark));
    tester.pumpAndSettle();
    EXPECT_EQ(h.seen->theme, h.light);

    // With a light platform the dark result below can only come from the explicit mode.
    h.media.platformBrightness = Brightness::light;
    tester.pumpView(h.app(h.both(ThemeMode::dark)));
    tester.pumpAndSettle();
    EXPECT_EQ(h.seen->theme, h.dark);
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    tester.pumpAndSettle();
    EXPECT_EQ(h.seen->theme, h.light);
}

TEST_F(OrlithAppTest, ClampsTheTextScale) {
    struct Case {
        // An empty user scale means that the system scale is used, still held within min and max.
        std::optional<double> user;
        double system, min, max, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Traced: a user scale of 2.0 is cut to 1.4, a system scale of 0.5 is raised to 0.8, and 1.2
    // is in range and stays. In the fourth case the system's 3.0 would have been cut to 1.4, so
    // 1.1 proves that the user's value was taken. With limits 0 and infinity, 3.0 passes
    // unchanged.
    const Case cases[] = {
        {2.0, 1.0, 0.8, 1.4, 1.4},  // the app's limits
        {std::nullopt, 0.5, 0.8, 1.4, 0.8}, {std::nullopt, 1.2, 0.8, 1.4, 1.2},
        {1.1, 3.0, 0.8, 1.4, 1.1},           // a fixed scale ignores the system's
        {std::nullopt, 3.0, 0.0, inf, 3.0},  // the error app passes the system scale
    };
    for (const Case& c : cases) {
        // A new harness and tester for each case, so Seen can't hold a value from the case before.
        Harness h;
        h.media.textScale = c.system;
        OrlithApp::Options o = h.both();
        o.textScale = c.user;
        o.minTextScale = c.min;
        o.maxTextScale = c.max;
        engine::ViewTester tester({200, 200});
        tester.pumpView(h.app(o));
        EXPECT_DOUBLE_EQ(h.seen->textScale, c.expected);
        // Text measured through MeasureScope has to use the same clamped scale as text built from
        // MediaQuery, or measured and drawn sizes would disagree.
        EXPECT_DOUBLE_EQ(h.seen->measureScale, c.expected);
    }
}

TEST_F(OrlithAppTest, SystemTextScaleChangeReachesThePage) {
    Harness h;
    OrlithApp::Options o = h.both();
    o.minTextScale = 0.8;
    o.maxTextScale = 1.4;
    engine::ViewTester tester({200, 200});
    tester.pumpView(h.app(o));
    EXPECT_DOUBLE_EQ(h.seen->textScale, 1.0);
    // 1.25 lies within 0.8 to 1.4, so the clamp leaves it alone and the expected value can't be
    // mistaken for a limit.
    h.media.textScale = 1.25;
    tester.pumpView(h.app(o));
    EXPECT_DOUBLE_EQ(h.seen->textScale, 1.25);
}

TEST_F(OrlithAppTest, TextOutsideSurfacesIsLoud) {
    Harness h;
    engine::ViewTester tester({200, 200});
    tester.pumpView(h.app(h.both()));
    const engine::TextStyle& s = h.seen->defaultStyle;
    // fromRgba reads the value as 0xAARRGGBB and keeps the alpha, so this is pure red at alpha
    // 208, not opaque red.
    EXPECT_EQ(s.color, QColor::fromRgba(0xD0FF0000));
    EXPECT_EQ(s.fontFamily, QString("monospace"));
    EXPECT_EQ(s.fontSize, 48);
    EXPECT_EQ(s.fontWeight, engine::FontWeight::w900);
    EXPECT_EQ(s.decoration, engine::TextDecoration::underline);
    EXPECT_EQ(s.decorationColor, QColor::fromRgba(0xFFFFFF00));
    EXPECT_EQ(s.decorationStyle, engine::TextDecorationStyle::doubleLine);

    // Drawn: two yellow lines under the text, with a gap between them.
    OrlithApp::Options o = h.both();
    // h.app() would put the probe in place of this text, so the view is assembled by hand below.
    o.home = engine::text("Loud");
    engine::ViewTester t({200, 100});
    t.pumpView(make<MediaQuery>(h.media, make<OrlithApp>(o)));
    const QImage frame = t.render();
    std::vector<int> yellowRows;
    for (int y = 0; y < frame.height(); ++y) {
        int yellow = 0;
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // The comparison adds 0 or 1. The red glyphs fail the green test, so only the
            // decoration is counted.
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
        }
        // A row needs more than 40 yellow pixels of its 200 to count as part of a line, which
        // leaves out stray edge pixels.
        if (yellow > 40) {
            yellowRows.push_back(y);
        }
    }
    // The count below starts at one band, which is only true if there are rows at all.
    ASSERT_GE(yellowRows.size(), 2u);
    int bands = 1;
    for (size_t i = 1; i < yellowRows.size(); ++i) {
        // A step of more than one row opens a new band. Rows 60, 61, 66, 67 would give 2: 61
        // follows on from 60, 66 is past 62 and adds one, and 67 follows on again.
        bands += yellowRows[i] > yellowRows[i - 1] + 1;
    }
    EXPECT_EQ(bands, 2);
}

TEST_F(OrlithAppTest, EmojiFontIsPlacedWhenGiven) {
    Harness h;
    auto pattern = std::make_shared<const QRegularExpression>("\\p{So}");
    OrlithApp::Options o = h.both();
    o.emojiFont = EmojiFontSpec{"Twemoji", pattern};
    QString family;
    o.builder = [&family](engine::BuildContext& c, ViewPtr child) {
        const EmojiFont* font = EmojiFont::of(c);
        // A missing font leaves the family empty, so the test then fails on the comparison and not
        // on a null pointer.
        family = font ? font->family : QString();
        return child;
    };
    engine::ViewTester tester({100, 100});
    tester.pumpView(h.app(o));
    EXPECT_EQ(family, "Twemoji");
}

using test_support::EnglishTexts;

TEST_F(OrlithAppTest, KitTextsAreRequired) {
    Harness h;
    OrlithApp::Options o = h.both();
    QString back;
    bool threw = false;
    o.builder = [&](engine::BuildContext& c, ViewPtr child) {
        // The exception is caught inside the builder, so the build can go on and return its child.
        // The flag carries the outcome out to the test.
        try {
            back = UiLocalizations::of(c).back();
        } catch (const std::logic_error&) {
            threw = true;
        }
        return child;
    };
    engine::ViewTester tester({100, 100});
    tester.pumpView(h.app(o));
    EXPECT_TRUE(threw);
    o.localizationsDelegates = {uiLocalizationsDelegate(
        nullptr, [](const QString&) { return std::make_shared<const EnglishTexts>(); })};
    // threw keeps its value from the first pump, so this second pump is judged by back alone,
    // which is only assigned when the lookup succeeds.
    tester.pumpView(h.app(o));
    EXPECT_EQ(back, "Back");
}

// ---- Theme cross-fade ----

RenderThemeCrossFade* crossFadeOf(engine::ViewTester& tester) {
    // Goes through every element and keeps the last match. The result is null if the tree has no
    // cross-fade, so callers that dereference it at once rely on an OrlithApp having been pumped.
    RenderThemeCrossFade* found = nullptr;
    for (engine::Element* e : tester.findAll([](engine::Element&) { return true; })) {
        if (auto* r = dynamic_cast<RenderThemeCrossFade*>(e->ownRenderObject())) {
            found = r;
        }
    }
    return found;
}

QColor centre(const QImage& frame) {
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

// Compares each channel on the 0 to 255 scale and ignores alpha. The tolerance takes up rounding
// from blending into 8-bit pixels. The colour name is printed on failure.
void expectColorNear(QColor actual, QColor expected, int tolerance = 3) {
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance)
        << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance) << actual.name().toStdString();
}

// Blends the channel values linearly: t = 0 gives a and t = 1 gives b. With red 255 in a, 55 in b
// and t = 0.4 the result is 153 + 22 = 175. Alpha is not mixed and the result is opaque.
QColor mix(QColor a, QColor b, double t) {
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t,
                            a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t);
}

void saveShot(const QImage& frame, const QString& name) {
    const QString dir = QString(VELQUIN_BINARY_DIR) + "/shots";
    // The directory is made first because QImage::save does not create missing ones.
    QDir().mkpath(dir);
    frame.save(dir + "/" + name);
    // getenv gives null for an unset variable, and then no second copy is written.
    if (const char* extra = std::getenv("VELQUIN_SHOTS_DIR")) {
        QDir().mkpath(extra);
        frame.save(QString(extra) + "/" + name);
    }
}

// A small page in theme colours, so a shot shows both themes meeting.
ViewPtr themedPage(std::shared_ptr<Seen> seen) {
    return make<engine::Builder>([seen](engine::BuildContext& c) -> ViewPtr {
        const ThemeDataPtr theme = Theme::of(c);
        seen->theme = theme;
        const ColorScheme& s = theme->scheme();
        engine::Container::Options card;
        card.margin = engine::EdgeInsets::all(24);
        card.padding = engine::EdgeInsets::all(16);
        engine::BoxDecoration d;
        d.color = toEngineColor(s.surfaceContainerHighest);
        d.borderRadius = engine::Radius::circular(16);
        card.decoration = d;
        engine::Container::Options button;
        engine::BoxDecoration bd;
        bd.color = toEngineColor(s.primary);
        bd.borderRadius = engine::Radius::circular(20);
        button.decoration = bd;
        button.height = 40;
        button.margin = engine::EdgeInsets{0, 16, 0, 0};
        button.alignment = engine::Alignment::center();
        engine::TextStyle title = textStyleOf(c, AppTextStyle::title2, true);
        engine::TextStyle body = BuildContextExtension::listSubtitleStyle(c);
        engine::TextStyle label = textStyleOf(c, AppTextStyle::headline);
        // The headline style brings its own colour, which is replaced so that the label suits the
        // primary colour of the button.
        label.color = toEngineColor(s.onPrimary);
        return make<engine::ColoredBox>(
            toEngineColor(theme->scaffoldBackgroundColor()),
            make<engine::Container>(
                card,
                engine::column(
                    {engine::text("Velquin VPN", title), engine::text("Theme cross-fade", body),
                     make<engine::Container>(button, engine::text("Connect", label))},
                    engine::columnConfig(engine::MainAxisAlignment::start,
                                         engine::CrossAxisAlignment::stretch))));
    });
}

TEST_F(OrlithAppTest, CrossFadesFromTheOldThemeToTheNew) {
    Harness h;
    engine::ViewTester tester({360, 240});
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    ASSERT_NE(crossFadeOf(tester), nullptr);
    EXPECT_FALSE(crossFadeOf(tester)->snapshot());  // the first theme only records
    const QColor lightBg = toEngineColor(h.light->scaffoldBackgroundColor());
    const QColor darkBg = toEngineColor(h.dark->scaffoldBackgroundColor());
    expectColorNear(centre(tester.render()), lightBg);

    tester.pumpView(h.app(h.both(ThemeMode::dark)));
    // The page has the new theme from the first frame on. What fades is a picture of the old
    // frame, not the theme values.
    EXPECT_EQ(h.seen->theme, h.dark);
    ASSERT_TRUE(crossFadeOf(tester)->snapshot());
    expectColorNear(centre(tester.render()), lightBg);  // fade starts at the old frame

    tester.pump(milliseconds(100));
    // The progress is read and not assumed, so the colour check below holds for any easing curve.
    // The bounds only make sure that this frame is truly in mid-fade.
    const double t = crossFadeOf(tester)->progress();
    EXPECT_GT(t, 0.3);
    EXPECT_LT(t, 0.6);
    expectColorNear(centre(tester.render()), mix(lightBg, darkBg, t));

    // 100 + 120 = 220 ms, which is past the fade's 200 ms.
    tester.pump(milliseconds(120));
    expectColorNear(centre(tester.render()), darkBg);
    EXPECT_FALSE(crossFadeOf(tester)->snapshot());  // released on completion
}

TEST_F(OrlithAppTest, TheFadeStartsWithTheFrameLastShownExactly) {
    Harness h;
    engine::ViewTester tester({360, 240});
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    // Rastered twice unchanged: the old frame can come from the layer's raster cache.
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice);
        // In the second pass the dark theme is still showing, so this starts a fade back to light,
        // and settling runs it out before the reference frame is taken.
        tester.pumpView(h.app(h.both(ThemeMode::light)));
        tester.pumpAndSettle();
        // The deep copy keeps the reference apart from the image that later renders produce.
        QImage shown = tester.render().copy();
        if (twice) {
            shown = tester.render().copy();
        }
        tester.pumpView(h.app(h.both(ThemeMode::dark)));
        ASSERT_TRUE(crossFadeOf(tester)->snapshot());
        // Compared bit for bit and without a tolerance: if one pixel differed, the change of theme
        // would begin with a visible jump.
        EXPECT_TRUE(tester.render() == shown);
        tester.pump(milliseconds(50));
        EXPECT_FALSE(tester.render() == shown) << "then the new theme shows through";
    }
}

TEST_F(OrlithAppTest, MidFadeShot) {
    Harness h;
    auto seen = std::make_shared<Seen>();
    // Builds the whole view itself, as h.app() would replace the themed page with the probe.
    auto view = [&](ThemeMode mode) {
        OrlithApp::Options x = h.both(mode);
        x.home = themedPage(seen);
        return make<MediaQuery>(h.media, make<OrlithApp>(x));
    };
    engine::ViewTester tester({420, 260}, 2.0);
    tester.pumpView(view(ThemeMode::light));
    tester.pumpView(view(ThemeMode::dark));
    // The old frame is read back at the window's pixel ratio, not the media's default of 1.
    ASSERT_TRUE(crossFadeOf(tester)->snapshot());
    // 420 x 260 logical pixels at a ratio of 2.0 make 840 x 520.
    EXPECT_EQ(crossFadeOf(tester)->snapshot()->size(), QSize(840, 520));
    tester.pump(milliseconds(100));
    const QImage frame = tester.render();
    ASSERT_FALSE(frame.isNull());
    saveShot(frame, "theme-crossfade.png");
    const QColor lightBg = toEngineColor(h.light->scaffoldBackgroundColor());
    const QColor darkBg = toEngineColor(h.dark->scaffoldBackgroundColor());
    // Pixel (4, 4) is logical (2, 2), well inside the card's margin of 24, so only the scaffold
    // background is sampled.
    expectColorNear(frame.pixelColor(4, 4), mix(lightBg, darkBg, crossFadeOf(tester)->progress()));
}

TEST_F(OrlithAppTest, SameThemeObjectDoesNotFadeButAnEqualCopyDoes) {
    Harness h;
    engine::ViewTester tester({100, 100});
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    EXPECT_FALSE(crossFadeOf(tester)->snapshot());

    // Same colour scheme in a new ThemeData object. The fade is decided by the object's identity,
    // so equal contents still start one.
    OrlithApp::Options copy = h.both(ThemeMode::light);
    ThemeData::Options same;
    same.colorScheme = h.light->colorScheme();
    copy.theme = ThemeData::create(same);
    tester.pumpView(h.app(copy));
    EXPECT_TRUE(crossFadeOf(tester)->snapshot());
}

TEST_F(OrlithAppTest, ReducedMotionAndHiddenWindowSwitchAtOnce) {
    for (auto tweak : std::vector<std::function<void(MediaQueryData&)>>{
             [](MediaQueryData& m) { m.disableAnimations = true; },
             [](MediaQueryData& m) { m.lifecycle = AppLifecycleState::hidden; },
             [](MediaQueryData& m) { m.lifecycle = AppLifecycleState::paused; }}) {
        Harness h;
        // Applied before the first pump, so the old theme and the new one are both shown under the
        // same conditions.
        tweak(h.media);
        engine::ViewTester tester({100, 100});
        tester.pumpView(h.app(h.both(ThemeMode::light)));
        tester.pumpView(h.app(h.both(ThemeMode::dark)));
        // Nothing is pumped after the change, so the new theme must already be complete in the
        // very frame that brings it.
        EXPECT_FALSE(crossFadeOf(tester)->snapshot());
        expectColorNear(centre(tester.render()), toEngineColor(h.dark->scaffoldBackgroundColor()));
    }
}

TEST_F(OrlithAppTest, ResizeDuringAFadeDropsTheOldFrame) {
    Harness h;
    engine::ViewTester tester({200, 120});
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    tester.pumpView(h.app(h.both(ThemeMode::dark)));
    tester.pump(milliseconds(50));
    // At 50 of 200 ms the fade is still running, with an old frame taken at 200 x 120. It no
    // longer fits the new size, so the next frame must show pure dark and no blend.
    tester.setSize({240, 140});
    tester.pump();
    expectColorNear(centre(tester.render()), toEngineColor(h.dark->scaffoldBackgroundColor()));
}

TEST_F(OrlithAppTest, SecondChangeMidFadeStartsFromTheBlend) {
    Harness h;
    const ThemeDataPtr orange = themeOf(Brightness::light, 0xFFF47735, ColorStyle::vivid);
    engine::ViewTester tester({120, 120});
    tester.pumpView(h.app(h.both(ThemeMode::light)));
    tester.pumpView(h.app(h.both(ThemeMode::dark)));
    // cacheKey identifies the image's contents, so a different key later proves that a new
    // snapshot was taken and the first one was not reused.
    const qint64 first = crossFadeOf(tester)->snapshot()->cacheKey();
    tester.pump(milliseconds(100));
    const QColor blended = centre(tester.render());

    OrlithApp::Options third = h.both(ThemeMode::light);
    third.theme = orange;
    tester.pumpView(h.app(third));
    ASSERT_TRUE(crossFadeOf(tester)->snapshot());
    EXPECT_NE(crossFadeOf(tester)->snapshot()->cacheKey(), first);
    // The new snapshot has to hold the half-faded picture the user was seeing. Starting from pure
    // dark or pure light would make the screen jump.
    expectColorNear(centre(*crossFadeOf(tester)->snapshot()), blended, 3);
    // This is 250 ms after the first change but only 150 ms after the second. A fade that kept the
    // first clock would have dropped its snapshot by now.
    tester.pump(milliseconds(150));
    EXPECT_TRUE(crossFadeOf(tester)->snapshot());  // a full 200 ms again
    tester.pump(milliseconds(70));
    EXPECT_FALSE(crossFadeOf(tester)->snapshot());
    expectColorNear(centre(tester.render()), toEngineColor(orange->scaffoldBackgroundColor()));
}

}  // namespace
}  // namespace orlith
