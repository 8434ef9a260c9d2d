#pragma once
// Ink sparkles: the grainy ink blot an ink-look press surface may start on a press; it grows
// from the press point toward the card's centre and fades out within 617 ms. The blot is a
// fragment-shader program; this renderer has none, so sparkles run, notify and paint nothing.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/foundation/weak.h"
#include "engine/painting/picture.h"
#include "orlith_ui/color.h"

namespace orlith {

class PressSparkles final : public engine::ChangeNotifier {
public:
    PressSparkles();
    ~PressSparkles() override;

    static constexpr std::chrono::milliseconds kDuration{617};

    // Starts a sparkle at `position` (card coordinates; none grows from the centre) whose
    // duration is `motion` of 617 ms, ticking on `vsync`.
    void start(std::optional<engine::Offset> position,
               const std::function<engine::Duration(engine::Duration)>& motion,
               engine::TickerProvider& vsync);
    bool isEmpty() const { return sparkles_.empty(); }
    int count() const { return int(sparkles_.size()); }
    // Paints every running sparkle into `card` (the card's rectangle at paint offset
    // `paintOffset`) in `color`; nothing while no program is loaded.
    void paint(engine::Canvas& canvas, const engine::Rect& card, engine::Offset paintOffset,
               Color color) const;
    // Stops and drops every running sparkle.
    void clear();

    // The 28 shader inputs of a sparkle at controller value t, for a card of `size`.
    static std::array<float, 28> uniforms(double t, double seed,
                                          std::optional<engine::Offset> localPosition,
                                          engine::Size size, engine::Offset origin, Color color);
    // The three curves of the controller value: blot radius, blot alpha and sparkle alpha.
    static double radiusScale(double t);
    static double alpha(double t);
    static double sparkleAlpha(double t);
    // Whether the process's sparkle program loaded (never, here).
    static bool programLoaded();

private:
    struct Sparkle {
        std::optional<engine::Offset> localPosition;
        double seed = 0;
        engine::AnimationControllerPtr controller;
    };
    void remove(Sparkle* sparkle);

    std::mt19937_64 random_;
    std::vector<std::unique_ptr<Sparkle>> sparkles_;
    engine::Liveness liveness_;
};
using PressSparklesPtr = std::shared_ptr<PressSparkles>;

}  // namespace orlith
