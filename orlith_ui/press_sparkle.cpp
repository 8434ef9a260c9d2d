/*
 * Keeps the timing of press sparkles and computes the shader inputs for a moment of their run.
 * Calling start gives a sparkle its own controller, whose ticks notify the listeners of this
 * object; completion posts its removal to the executor. The static curves map a time from 0 to 1
 * to radius and opacity, and uniforms combines them with the seed, the press position and the
 * size.
 */
#include "orlith_ui/press_sparkle.h"

#include <cmath>

#include "base/executor.h"
#include "base/log.h"
#include "engine/animation/curves.h"

namespace orlith {

namespace {

// The process's one attempt at loading the program; its failure is reported once.
bool& loadAttempted() {
    static bool attempted = false;
    return attempted;
}

void loadProgramOnce() {
    if (loadAttempted()) {
        return;
    }
    loadAttempted() = true;
    base::log(base::LogLevel::warning,
              "press sparkles: cannot load \"packages/orlith_ui/shaders/ink_sparkle.frag\": this "
              "renderer runs no fragment programs; sparkles will not be drawn");
}

// A sequence of segments whose lengths follow their weights.
struct Segment {
    double weight;
    double from, to;
    // Null means linear.
    engine::CurvePtr curve;
};
double sequence(const std::vector<Segment>& segments, double t) {
    double total = 0;
    for (const Segment& s : segments) {
        total += s.weight;
    }
    t = std::clamp(t, 0.0, 1.0);
    double start = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const double end = start + s.weight / total;
        // The last segment also takes what is left when rounding puts its end slightly below 1.
        if (t <= end || i + 1 == segments.size()) {
            const double local = end > start ? (t - start) / (end - start) : 1;
            const double k = s.curve ? s.curve->transform(std::clamp(local, 0.0, 1.0)) : local;
            return s.from + (s.to - s.from) * k;
        }
        start = end;
    }
    return segments.back().to;
}

}  // namespace

PressSparkles::PressSparkles() = default;

PressSparkles::~PressSparkles() {
    sparkles_.clear();
}

bool PressSparkles::programLoaded() {
    return false;
}

// Grows with easing over the first three quarters of the time, then stays at 1.
double PressSparkles::radiusScale(double t) {
    static const auto kEase = std::make_shared<engine::Cubic>(0.4, 0.0, 0.2, 1.0);
    return sequence({{75, 0, 1, kEase}, {25, 1, 1, nullptr}}, t);
}

double PressSparkles::alpha(double t) {
    return sequence({{13, 0, 1, nullptr}, {27, 1, 1, nullptr}, {60, 1, 0, nullptr}}, t);
}

double PressSparkles::sparkleAlpha(double t) {
    return sequence({{13, 0, 1, nullptr}, {27, 1, 1, nullptr}, {50, 1, 0, nullptr}}, t);
}

void PressSparkles::start(std::optional<engine::Offset> position,
                          const std::function<engine::Duration(engine::Duration)>& motion,
                          engine::TickerProvider& vsync) {
    loadProgramOnce();
    auto sparkle = std::make_unique<Sparkle>();
    sparkle->localPosition = position;
    // A seed from 0 up to 1000 gives sparkles started together different patterns.
    sparkle->seed = std::uniform_real_distribution<double>(0, 1)(random_) * 1000;
    engine::AnimationController::Options o;
    o.duration = motion ? motion(std::chrono::duration_cast<engine::Duration>(kDuration))
                        : std::chrono::duration_cast<engine::Duration>(kDuration);
    sparkle->controller = std::make_shared<engine::AnimationController>(vsync, o);
    Sparkle* raw = sparkle.get();
    auto self = liveness_.weak(this);
    sparkle->controller->addListener([self] {
        if (self) {
            self->notifyListeners();
        }
    });
    // Removal waits for the executor's next turn, so the completion notification that
    // triggers it never sees the sparkle disposed under it.
    sparkle->controller->addStatusListener([self, raw](engine::AnimationStatus status) {
        if (status != engine::AnimationStatus::completed) {
            return;
        }
        base::Executor::current().post([self, raw] {
            if (self) {
                self->remove(raw);
            }
        });
    });
    sparkles_.push_back(std::move(sparkle));
    // Started last, when the list owns the sparkle and both listeners are attached, so that no
    // early notification is missed. The raw pointer stays valid after the move, as the object
    // itself does not move.
    raw->controller->forward(0.0);
}

// The pointer is compared and never dereferenced, because clear may have destroyed the sparkle
// between the post and this call. In that case nothing is found and nobody is notified.
void PressSparkles::remove(Sparkle* sparkle) {
    auto it = std::find_if(sparkles_.begin(), sparkles_.end(),
                           [sparkle](const auto& s) { return s.get() == sparkle; });
    if (it == sparkles_.end()) {
        return;
    }
    sparkles_.erase(it);
    notifyListeners();
}

void PressSparkles::clear() {
    if (sparkles_.empty()) {
        return;
    }
    sparkles_.clear();
    notifyListeners();
}

// Width and height must not be zero, since both are divided by. The values are found by index, so
// their order is fixed.
std::array<float, 28> PressSparkles::uniforms(double t, double seed,
                                              std::optional<engine::Offset> localPosition,
                                              engine::Size size, engine::Offset origin,
                                              Color color) {
    const double w = size.width(), h = size.height();
    const double r = radiusScale(t);
    engine::Offset centre(w / 2, h / 2);
    if (localPosition) {
        // The centre glides from the press to the middle and arrives when the radius scale is 0.5.
        // In a 200 by 100 box, a press at (20, 50) with no origin offset is at (60, 50) for a
        // scale of 0.25.
        centre = engine::lerpOffset(*localPosition + origin, centre, std::min(1.0, 2 * r));
    }
    const double phase = seed + r;
    std::array<float, 28> u{};
    u[0] = color.r();
    u[1] = color.g();
    u[2] = color.b();
    u[3] = color.a();
    u[4] = float(alpha(t));
    u[5] = float(sparkleAlpha(t));
    u[6] = 1.0f;
    u[7] = float(r);
    u[8] = float(centre.x());
    u[9] = float(centre.y());
    // Half the diagonal times 2.3: a 300 by 400 box gives 250 × 2.3 = 575.
    u[10] = float(std::sqrt(w * w + h * h) / 2 * 2.3);
    u[11] = float(1 / w);
    u[12] = float(1 / h);
    u[13] = float(2.1 / w);
    u[14] = float(2.1 / h);
    u[15] = float(phase / 1000);
    u[16] = float(0.75 + 0.01 * phase * std::cos(0.825));
    // Three points follow, each moving along a straight line at its own fixed angle as the phase
    // grows; the second and third move against their angle.
    u[17] = float(0.75 + 0.01 * phase * std::sin(0.825));
    u[18] = float(0.3 - 0.0066 * phase * std::cos(0.675));
    u[19] = float(0.3 - 0.0066 * phase * std::sin(0.675));
    u[20] = float(1.5 - 0.0066 * phase * std::cos(0.525));
    u[21] = float(1.5 - 0.0066 * phase * std::sin(0.525));
    // Three rotations, passed as cosine and sine. A full turn takes 256 units of phase, so the
    // seed sets the angle and the radius scale adds at most π/128. The second turns the opposite
    // way.
    const double a1 = 1.7 * M_PI + phase * M_PI / 128;
    const double a2 = 2 * M_PI - phase * M_PI / 128;
    const double a3 = 2.75 * M_PI + phase * M_PI / 128;
    u[22] = float(std::cos(a1));
    u[23] = float(std::sin(a1));
    u[24] = float(std::cos(a2));
    u[25] = float(std::sin(a2));
    u[26] = float(std::cos(a3));
    u[27] = float(std::sin(a3));
    return u;
}

void PressSparkles::paint(engine::Canvas&, const engine::Rect&, engine::Offset, Color) const {
    // The blot is the sparkle program's to draw (from `uniforms`); without a loaded program
    // there is nothing to draw with, while the sparkles keep their timing for their owners.
}

}  // namespace orlith
