// Emoji and tooltip texts, and the keyboard inset hold.

#include <QRegularExpression>

#include "engine/focus/focus_view.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/emoji_text.h"
#include "orlith_ui/keyboard_inset_hold.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/tests/kit_fixture.h"
#include "orlith_ui/tooltip_text.h"

namespace orlith {
namespace {

using engine::make;

class TextViewsTest : public testing::KitTest {};

TEST(EmojiTextTest, EmojiRunsTakeTheScopesFamily) {
    engine::TextStyle style;
    style.fontSize = 15;
    const QString text = QString("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    const engine::TextSpan plain = EmojiText::spanOf(text, style, nullptr);
    EXPECT_EQ(plain.text, text);
    EXPECT_TRUE(plain.children.empty());

    EmojiFont font("Noto Color Emoji",
                   std::make_shared<const QRegularExpression>(
                       QString::fromUtf8("[\xF0\x9F\x98\x80-\xF0\x9F\x99\x8F]+")),
                   nullptr);
    const engine::TextSpan split = EmojiText::spanOf(text, style, &font);
    ASSERT_EQ(split.children.size(), 3u);
    EXPECT_EQ(split.children[0].text, "a");
    EXPECT_EQ(split.children[1].style.fontFamily, QString("Noto Color Emoji"));
    EXPECT_EQ(split.children[1].style.fontSize, 15);
    EXPECT_FALSE(split.children[2].style.fontFamily);
    EXPECT_EQ(split.toPlainText(), text);
}

TEST_F(TextViewsTest, TooltipTextGainsAndLosesItsTooltipAFrameLater) {
    engine::Text::Options o;
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    o.softWrap = false;
    auto text = make<engine::Text>("A sentence that is much too long for the box", o);
    // The semantics of the last frame, without running another.
    auto tooltips = [&] {
        return tester.host().pipeline().semanticsRoot()->findAll(
            [](const engine::SemanticsNode& n) { return !n.config.tooltip.isEmpty(); });
    };
    tester.semantics();
    show(make<engine::SizedBox>(60.0, 20.0, make<TooltipText>(text)));
    // The frame that paints it cut only reports; the next one adds the tooltip.
    EXPECT_TRUE(tooltips().empty());
    tester.pump(std::chrono::milliseconds(20));
    ASSERT_EQ(tooltips().size(), 1u);
    EXPECT_EQ(tooltips()[0]->config.tooltip, "A sentence that is much too long for the box");
    show(make<engine::SizedBox>(390.0, 20.0, make<TooltipText>(text)));
    EXPECT_EQ(tooltips().size(), 1u);
    tester.pump(std::chrono::milliseconds(20));
    EXPECT_TRUE(tooltips().empty());
}

class Probe final : public engine::StatelessView {
public:
    explicit Probe(double* keyboard, double* safe) : keyboard(keyboard), safe(safe) {}
    double* keyboard;
    double* safe;
    engine::ViewPtr build(engine::BuildContext& c) const override {
        const MediaQueryData* m = MediaQuery::maybeOf(c);
        *keyboard = m->viewInsets.bottom;
        *safe = m->padding.bottom;
        engine::FocusOptions o;
        o.focusNode = node;
        return make<engine::Focus>(o, make<engine::SizedBox>(10.0, 10.0));
    }
    engine::FocusNode* node = nullptr;
};

TEST_F(TextViewsTest, InsetHoldUnderASimulatedKeyboard) {
    double keyboard = -1, safe = -1;
    engine::FocusScopeNode page("page");
    engine::FocusNode inside("inside");
    auto probeView = std::make_shared<Probe>(&keyboard, &safe);
    probeView->node = &inside;
    const engine::ViewPtr probe = probeView;
    auto frame = [&](bool active, double inset) {
        scope.media.viewInsets.bottom = inset;
        scope.media.padding.bottom = 20;
        engine::FocusOptions o;
        o.focusNode = &page;
        show(make<engine::FocusScope>(
            o, make<PageActivityScope>(active, make<KeyboardInsetHold>(probe))));
    };
    frame(true, 0);
    EXPECT_EQ(keyboard, 0);
    EXPECT_EQ(safe, 20);
    // A sheet above the page opens the keyboard: the page keeps its insets.
    frame(false, 300);
    EXPECT_EQ(keyboard, 0);
    // The sheet closes while the keyboard is still out: held until it has come down.
    frame(true, 300);
    EXPECT_EQ(keyboard, 0);
    frame(true, 120);
    EXPECT_EQ(keyboard, 0);
    frame(true, 0);
    EXPECT_EQ(keyboard, 0);
    frame(true, 250);  // active and released: the page's own keyboard moves it
    EXPECT_EQ(keyboard, 250);

    // Held again, then focus enters the page: the hold lets go at once.
    frame(true, 0);
    frame(false, 300);
    EXPECT_EQ(keyboard, 0);
    inside.requestFocus();
    tester.pump();
    EXPECT_EQ(keyboard, 300);
}

}  // namespace
}  // namespace orlith
