/*
 * Sizes, places and draws selection handles, with one shared object for pointer platforms and one
 * for touch. Touch size, anchor and painting rest on the same knob radius and line height, so a
 * change to one must be carried through the others.
 */
#include "orlith_ui/text_selection_controls.h"

#include <cmath>

#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

class PointerControls final : public TextSelectionControls {
public:
    engine::Size handleSize(double) const override { return {0, 0}; }
    engine::Offset handleAnchor(TextSelectionHandleType, double) const override { return {}; }
    engine::ViewPtr buildHandle(engine::BuildContext&, TextSelectionHandleType,
                                double) const override {
        return engine::make<engine::SizedBox>(0.0, 0.0);
    }
};

constexpr double kKnob = 8.25;

// Draws the left handle's form: knob at the top, stem down to the bottom. The shadow goes first
// and the knob last, so the knob covers the stem's upper end.
class HandlePainter final : public engine::CustomPainter {
public:
    explicit HandlePainter(Color color) : color_(color) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::Paint shadow = engine::Paint::fill(toEngineColor(Color::fromArgb32(0x4D000000)));
        shadow.maskBlurSigma = 4;
        canvas.drawOval(engine::Rect(0, 2, 2 * kKnob, 2 * kKnob), shadow);
        engine::Paint stem = engine::Paint::stroke(toEngineColor(color_), 2);
        stem.strokeCap = engine::StrokeCap::round;
        // The round cap reaches 1 past the line's end, half the stroke width of 2, so stopping at
        // height - 1 keeps it inside the box.
        canvas.drawLine({kKnob, kKnob}, {kKnob, size.height() - 1}, stem);
        canvas.drawOval(engine::Rect(0, 0, 2 * kKnob, 2 * kKnob),
                        engine::Paint::fill(toEngineColor(color_)));
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const HandlePainter*>(&old);
        return !o || o->color_ != color_;
    }

private:
    Color color_;
};

class TouchControls final : public TextSelectionControls {
public:
    engine::Size handleSize(double h) const override { return {2 * kKnob, h + 13.5}; }
    // With a line height of 20 the box is 33.5 tall: the left anchor lies at its bottom (33.5),
    // the right one at 20 and the collapsed one midway between them, at 26.75.
    engine::Offset handleAnchor(TextSelectionHandleType type, double h) const override {
        switch (type) {
            case TextSelectionHandleType::left:
                return {kKnob, h + 13.5};
            case TextSelectionHandleType::right:
                return {kKnob, h};
            case TextSelectionHandleType::collapsed:
                return {kKnob, h + 6.75};
        }
        return {};
    }
    engine::ViewPtr buildHandle(engine::BuildContext& context, TextSelectionHandleType type,
                                double h) const override {
        const engine::Size size = handleSize(h);
        // A collapsed selection keeps the full box size but draws nothing in it.
        if (type == TextSelectionHandleType::collapsed) {
            return engine::make<engine::SizedBox>(size.width(), size.height());
        }
        engine::ViewPtr handle = engine::make<engine::SizedBox>(
            size.width(), size.height(),
            engine::make<engine::CustomPaint>(
                std::make_shared<HandlePainter>(Theme::of(context)->scheme().primary)));
        // The right handle is the left one given a half turn, which brings its knob to the bottom.
        return type == TextSelectionHandleType::left
                   ? handle
                   : engine::Transform::rotate(M_PI, std::move(handle));
    }
};

}  // namespace

// Both objects live until the program ends, so callers keep a plain pointer and free nothing. No
// platform gives null.
const TextSelectionControls* textSelectionControlsFor(std::optional<TargetPlatform> platform) {
    static const PointerControls pointer;
    static const TouchControls touch;
    if (!platform) {
        return nullptr;
    }
    return isDesktop(*platform) ? static_cast<const TextSelectionControls*>(&pointer) : &touch;
}

}  // namespace orlith
