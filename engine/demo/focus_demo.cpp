/*
 * Builds an interactive demo of pointer and keyboard input: a row of buttons, a status line and a
 * box that can be dragged. Input callbacks change fields of a state object inside setState(), and
 * the next build() derives colours, text and the box position from those fields. Buttons know
 * nothing of the page; they run the callback they were given, which writes the page's status.
 * Callbacks hold a weak handle to their state and test it before use, so a late call does nothing.
 * Only focusDemo() is visible outside.
 */
#include "engine/demo/focus_demo.h"

#include "engine/focus/actions.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/mouse_region.h"

namespace engine::sample {

namespace {

TextStyle style(double size, Color color, FontWeight weight = FontWeight::w400) {
    TextStyle s;
    s.fontSize = size;
    s.color = color;
    s.fontWeight = weight;
    return s;
}

// A button that shows hover (lighter fill) and keyboard focus (a ring) and runs
// `onPressed` on a tap or on Enter/Space while focused.
class DemoButton final : public StatefulView {
public:
    DemoButton(QString label, std::function<void()> onPressed, bool autofocus = false)
        : label(std::move(label)), onPressed(std::move(onPressed)), autofocus(autofocus) {}
    QString label;
    std::function<void()> onPressed;
    bool autofocus;
    std::shared_ptr<StateBase> createState() const override;
};

// Keeps hover and focus apart, since a button can have both at once: hover picks the fill, focus
// adds the ring.
class DemoButtonState final : public State<DemoButton> {
    ViewPtr build(BuildContext&) override {
        auto w = weak(this);
        // One closure serves the keyboard action, the semantics tap and the pointer tap, so all
        // three behave alike. It looks up onPressed when pressed, not when built, and an empty
        // callback is skipped.
        auto press = [w] {
            if (w && w->view().onPressed)
                w->view().onPressed();
        };
        FocusableActionDetectorOptions o;
        o.autofocus = view().autofocus;
        o.mouseCursor = MouseCursor::click;
        o.actions = {onIntent<ActivateIntent>([press](const ActivateIntent&) { press(); })};
        o.onShowFocusHighlight = [w](bool v) {
            if (w)
                w->setState([&] { w->focus_ = v; });
        };
        o.onShowHoverHighlight = [w](bool v) {
            if (w)
                w->setState([&] { w->hover_ = v; });
        };
        BoxDecoration d;
        d.color = colorFromArgb(hover_ ? 0xFF4F7BFF : 0xFF2D5BE3);
        d.borderRadius = Radius::circular(10);
        if (focus_)
            d.border = BorderSide{colorFromArgb(0xFFFFC107), 3};
        SemanticsConfiguration sc;
        sc.isButton = true;
        sc.mergesDescendants = true;
        sc.actions[SemanticsAction::tap] = press;
        GestureCallbacks gc;
        gc.onTap = press;
        return make<Semantics>(
            sc,
            make<FocusableActionDetector>(
                std::move(o),
                make<GestureDetector>(
                    gc, make<SizedBox>(
                            110.0, 44.0,
                            make<DecoratedBox>(
                                d, make<Center>(text(view().label,
                                                     style(15, Qt::white, FontWeight::w600))))))));
    }
    bool hover_ = false, focus_ = false;
};
// Defined after DemoButtonState because make_shared needs the complete type, while that class in
// turn needs DemoButton.
std::shared_ptr<StateBase> DemoButton::createState() const {
    return std::make_shared<DemoButtonState>();
}

class FocusDemo final : public StatefulView {
public:
    std::shared_ptr<StateBase> createState() const override;
};

// Holds all that changes on the page: where the box is, whether it is being dragged, and the
// status text.
class FocusDemoState final : public State<FocusDemo> {
    ViewPtr build(BuildContext&) override {
        auto w = weak(this);
        // Makes a button callback that shows the given text. The inner closure copies s, which
        // would otherwise be gone once say() returns.
        auto say = [w](QString s) {
            return [w, s] {
                if (w)
                    w->setState([&] { w->status_ = s; });
            };
        };
        std::vector<ViewPtr> buttons;
        const QString names[] = {"Connect", "Servers", "Settings", "Quit"};
        for (int i = 0; i < 4; ++i) {
            // A gap goes before each button but the first, so four buttons get three gaps. The
            // first button also asks for autofocus, so the keyboard has a starting point.
            if (i)
                buttons.push_back(make<SizedBox>(12.0, 0.0));
            buttons.push_back(make<DemoButton>(names[i], say("Pressed " + names[i]), i == 0));
        }
        GestureCallbacks drag;
        drag.onPanStart = [w](const DragStartDetails&) {
            if (w)
                w->setState([&] { w->dragging_ = true; });
        };
        drag.onPanUpdate = [w](const DragUpdateDetails& d) {
            // Each update carries only the movement since the last one, so it is added: from (40,
            // 40), deltas (5, 0) and (3, 2) lead to (48, 42). Nothing here limits the box to the
            // page.
            if (w)
                w->setState([&] { w->box_ += d.delta; });
        };
        drag.onPanEnd = [w](const DragEndDetails&) {
            if (w)
                w->setState([&] {
                    w->dragging_ = false;
                    // The position is reported only when the drag ends; during it the status keeps
                    // its earlier text.
                    w->status_ = QString("Box at %1, %2").arg(w->box_.x()).arg(w->box_.y());
                });
        };
        BoxDecoration boxLook;
        boxLook.color = colorFromArgb(dragging_ ? 0xFF00BFA5 : 0xFF7C4DFF);
        boxLook.borderRadius = Radius::circular(16);
        // Placed by its x and y with a fixed size of 96 by 96; the other two insets stay unset.
        // Each drag update rebuilds it at the new box_.
        ViewPtr box = make<Positioned>(
            Positioned::Insets{box_.x(), box_.y(), {}, {}, 96.0, 96.0},
            make<MouseRegion>(
                MouseRegionCallbacks{},
                make<GestureDetector>(
                    drag, make<DecoratedBox>(boxLook,
                                             make<Center>(text("Drag me", style(14, Qt::white))))),
                MouseCursor::grab));
        // Puts the box back at its starting point, the same (40, 40) as the initial value of box_,
        // so change both together. Later drag updates add to the reset position.
        ActionMap dismiss{onIntent<DismissIntent>([w](const DismissIntent&) {
            if (w)
                w->setState([&] {
                    w->box_ = Offset(40, 40);
                    w->status_ = "Escape: box reset";
                });
        })};
        ViewPtr content = column({
            make<Padding>(EdgeInsets::all(20),
                          text("Input: drag, hover, Tab / arrows, Enter, Escape",
                               style(18, colorFromArgb(0xFFE8EAF6), FontWeight::w600))),
            make<Padding>(EdgeInsets::symmetric(20, 0), row(std::move(buttons))),
            make<Padding>(EdgeInsets::all(20), text(status_, style(15, colorFromArgb(0xFFB0BEC5)))),
            make<Expanded>(make<Stack>(std::vector<ViewPtr>{box})),
        });
        // The dismiss action wraps the whole content, so it is not tied to any one button, and
        // itself sits inside the default shortcuts and actions.
        return defaultShortcutsAndActions(
            make<Actions>(dismiss, make<ColoredBox>(colorFromArgb(0xFF1A1C2E), content)));
    }
    Offset box_{40, 40};
    bool dragging_ = false;
    QString status_ = "Ready";
};
std::shared_ptr<StateBase> FocusDemo::createState() const {
    return std::make_shared<FocusDemoState>();
}

}  // namespace

ViewPtr focusDemo() {
    return make<FocusDemo>();
}

}  // namespace engine::sample
