/*
 * Draws the alert card and runs dialogs that float over the current page. showFloatingDialog
 * pushes a route that fades in the caller's view above a dimmed barrier, then waits until the
 * route is popped and passes on its value. AlertDialog does not depend on that route: it builds a
 * card from its title, content and actions, and leaves closing to the actions' handlers. Its
 * colours come from the theme around it, or from a fixed set when there is none.
 */
#include "app/common/shell/overlay_views.h"

#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// The fallback colours, written as alpha, red, green, blue. They are replaced as a whole when a
// theme is found, so the two sets never mix.
struct Palette {
    engine::Color card = engine::colorFromArgb(0xFFFFFFFF);
    engine::Color text = engine::colorFromArgb(0xFF1B1B1F);
    engine::Color muted = engine::colorFromArgb(0xFF46464F);
    engine::Color action = engine::colorFromArgb(0xFF4355B9);
    engine::Color danger = engine::colorFromArgb(0xFFBA1A1A);
};

Palette paletteOf(engine::BuildContext& context) {
    Palette p;
    if (auto theme = orlith::Theme::of(context)) {
        const auto& s = theme->scheme();
        p.card = orlith::toEngineColor(s.surfaceContainerHigh);
        p.text = orlith::toEngineColor(s.onSurface);
        p.muted = orlith::toEngineColor(s.onSurfaceVariant);
        p.action = orlith::toEngineColor(s.primary);
        p.danger = orlith::toEngineColor(s.error);
    }
    return p;
}

// One text button of the card. An action without a handler is still drawn, but a tap on it does
// nothing.
ViewPtr actionButton(const DialogAction& action, engine::Color color,
                     engine::BuildContext& context) {
    engine::GestureCallbacks tap;
    // The handler gets the card's build context, not one of the button's own. Only its address is
    // kept, so the handler must not run after that element has left the tree.
    auto* element = &context;
    tap.onTap = [onPressed = action.onPressed, element] {
        if (onPressed) {
            onPressed(*element);
        }
    };
    engine::TextStyle style;
    style.color = color;
    style.fontSize = 14;
    style.fontWeight = engine::FontWeight::w600;
    // Opaque hit testing lets the padding around the label take taps too, not just the letters.
    return make<engine::GestureDetector>(
        tap,
        make<engine::Padding>(engine::EdgeInsets::symmetric(16, 10),
                              engine::text(action.label, style)),
        engine::HitTestBehavior::opaque);
}

// The route behind showFloatingDialog. It owns the caller's builder for as long as it lives,
// because the page can be built more than once.
class FloatingDialogRoute final : public engine::PopupRoute {
public:
    FloatingDialogRoute(std::function<ViewPtr(engine::BuildContext&)> builder, bool dismissible,
                        QString label)
        : builder_(std::move(builder)), dismissible_(dismissible), label_(std::move(label)) {}
    bool barrierDismissible() const override { return dismissible_; }
    std::optional<engine::Color> barrierColor() const override {
        // Black at 0x66 of 0xFF, that is 102 of 255 or 40 percent, so the page below stays
        // visible.
        return engine::colorFromArgb(0x66000000);
    }
    QString barrierLabel() const override { return label_; }
    engine::Duration transitionDuration() const override { return engine::fromMillis(150); }
    ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                      const engine::DoubleAnimationPtr&) override {
        // The builder is called on every build and never moved from; a second build would
        // otherwise find it empty.
        return make<engine::Center>(builder_(context));
    }
    ViewPtr buildTransitions(engine::BuildContext&, const engine::DoubleAnimationPtr& animation,
                             const engine::DoubleAnimationPtr&, ViewPtr child) override {
        // Only the route's own animation is used, so a route pushed above this one does not fade
        // it.
        return make<engine::FadeTransition>(animation, std::move(child));
    }

private:
    std::function<ViewPtr(engine::BuildContext&)> builder_;
    bool dismissible_;
    QString label_;
};

}  // namespace

// Lays out title, body and buttons in a column 280 to 560 wide, padding included. The column takes
// only the height it needs, and the body is its one flexible child, so it alone gives way when
// height runs short. Actions keep their order in a row aligned to the end.
ViewPtr AlertDialog::build(engine::BuildContext& context) const {
    Palette p = paletteOf(context);
    // A dialog route sits above the pages' text styles: everything in it starts from the
    // app's body text.
    const engine::TextStyle base = orlith::textStyleOf(context, orlith::AppTextStyle::body);
    engine::TextStyle titleStyle = base;
    titleStyle.color = p.text;
    titleStyle.fontSize = 20;
    titleStyle.fontWeight = engine::FontWeight::w600;
    engine::TextStyle bodyStyle = base;
    bodyStyle.color = p.muted;
    bodyStyle.fontSize = 14;
    bodyStyle.height = 1.4;
    // Copied because build is const and the style is about to change.
    engine::TextSpan body = content;
    // The card's style is the base and the message's own settings are laid over it: a message that
    // sets only a colour keeps that colour and still gets size 14.
    body.style = bodyStyle.merge(body.style);

    std::vector<ViewPtr> buttons;
    for (size_t i = 0; i < actions.size(); ++i) {
        // Written as i + 1 so that nothing is subtracted from an unsigned size. With two actions,
        // i = 0 gives 1 == 2 and i = 1 gives 2 == 2, so only the second can take the danger
        // colour, and only in a destructive dialog.
        bool last = i + 1 == actions.size();
        buttons.push_back(
            actionButton(actions[i], destructive && last ? p.danger : p.action, context));
    }
    engine::BoxDecoration card;
    card.color = p.card;
    card.borderRadius = engine::Radius::circular(24);
    // Kept off the window's edges; a body taller than the room left scrolls, and the title
    // and the buttons stay in view.
    return make<engine::DefaultTextStyle>(
        base,
        make<engine::Padding>(
            engine::EdgeInsets::symmetric(0, 24),
            make<engine::ConstrainedBox>(
                engine::BoxConstraints(280, 560, 0, std::numeric_limits<double>::infinity()),
                make<engine::DecoratedBox>(
                    card, make<engine::Padding>(
                              engine::EdgeInsets::only(24, 24, 12, 12),
                              engine::column(
                                  {
                                      make<engine::Padding>(engine::EdgeInsets::only(0, 0, 12, 16),
                                                            engine::text(title, titleStyle)),
                                      make<engine::Flexible>(make<engine::Padding>(
                                          engine::EdgeInsets::only(0, 0, 12, 16),
                                          make<engine::SingleChildScrollView>(
                                              make<engine::Text>(body, engine::Text::Options{})))),
                                      engine::row(buttons, engine::rowConfig(
                                                               engine::MainAxisAlignment::end)),
                                  },
                                  engine::columnConfig(engine::MainAxisAlignment::start,
                                                       engine::CrossAxisAlignment::start,
                                                       engine::MainAxisSize::min)))))));
}

// The task completes when the route is popped, not when the dialog appears, and gives the value it
// was popped with.
base::Task<QVariant> showFloatingDialog(
    engine::NavigatorState& navigator,
    std::function<engine::ViewPtr(engine::BuildContext&)> builder, bool dismissible,
    QString barrierLabel) {
    // Shared ownership keeps the route alive in this coroutine while it waits, even if the
    // navigator lets go of it on closing.
    auto route = std::make_shared<FloatingDialogRoute>(std::move(builder), dismissible,
                                                       std::move(barrierLabel));
    // The push comes before the wait, since a route that was never shown could not be popped. The
    // navigator is not used after this line.
    navigator.push(route);
    co_return co_await route->popped();
}

}  // namespace velquin
