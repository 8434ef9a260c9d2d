#pragma once
// The app's animated character: one of ten expression images moving by one of five states
// (idle motion, an entry move on every change, glow, ground shadow, rings, sparks and a
// symbol badge). Purely visual; still when the platform asks to reduce motion.
//
// The motion is computed by plain functions of the five controller values (namespace
// `pobbi`), so it can be checked at any time without running frames.

#include <QImage>
#include <QString>
#include <QTransform>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/ui/pobbi_mascot_expression.h"
#include "engine/rendering/proxy_box.h"
#include "engine/scheduler/scheduler.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

enum class PobbiMascotState { idle, connecting, connected, disconnected, failed };
enum class PobbiMascotTheme { light, dark };

QString toString(PobbiMascotState state);            // "PobbiMascotState.idle"
QString toString(PobbiMascotTheme theme);            // "PobbiMascotTheme.dark"
QString toString(PobbiMascotExpression expression);  // "PobbiMascotExpression.noPlan"

// "assets/images/pobbi-expressions/<name>.webp"; noPlan's file is "none".
QString imageAssetOf(PobbiMascotExpression expression);
orlith::Color colorOf(PobbiMascotExpression expression, const orlith::ColorScheme& scheme);
orlith::Color colorOf(PobbiMascotExpression expression, engine::BuildContext& context);
// The small badge glyph; none for disconnected and free.
orlith::GlyphPtr symbolOf(PobbiMascotExpression expression);

// Reads a bundled raster image (under the app's assets folder) at the given width, keeping its
// aspect ratio; null when missing.
QImage loadAppImage(const QString& asset, int width);

// The pixel width a mascot of this size draws its character's picture at.
int pobbiPictureWidth(double size, double devicePixelRatio);

namespace pobbi {

struct Pose {
    double dx = 0, dy = 0;
    double tilt = 0;      // radians, about the horizontal axis
    double rotation = 0;  // radians, about the axis facing the viewer
    double scaleX = 1, scaleY = 1;
    friend bool operator==(const Pose&, const Pose&) = default;
};

// Angles in degrees, as the tables give them.
struct Keyframe {
    double t = 0;
    double dx = 0, dy = 0, rotation = 0, tilt = 0, scaleX = 1, scaleY = 1;
};
using Sample = Keyframe;

// At or before the first frame its values, after the last the last frame's; between two
// frames each channel eased in and out.
Sample sampleKeyframes(std::span<const Keyframe> frames, double x);
Pose sampleSettle(double t);
Pose samplePop(double t);
Pose sampleShake(double t);
// The entry pose of a state at entry value e.
Pose samplePose(PobbiMascotState state, double e);

struct IdleMotion {
    double bob = 0;   // pixels, negative is up
    double sway = 0;  // radians
    double breath = 1;
};
IdleMotion idleMotion(PobbiMascotState state, double loop, bool reducedMotion);

engine::Duration loopDurationOf(PobbiMascotState state);
engine::Duration entryDurationOf(PobbiMascotState state);
inline constexpr engine::Duration kSpin = std::chrono::milliseconds(3200);
inline constexpr engine::Duration kSlowSpin = std::chrono::seconds(12);
inline constexpr engine::Duration kAmbient = std::chrono::milliseconds(4500);
// The dashed ring turns on steps of a quarter degree (under a third of a pixel off at the ring's
// edge, for the sizes shown): its dashes come back to the same shapes, which the raster keeps.
inline constexpr int kDashSteps = 1440;
// The step of the circle (0 … kDashSteps − 1) the dashed ring stands at for a slow spin value.
int ringStep(double slowSpin);

PobbiMascotExpression effectiveExpression(PobbiMascotState state,
                                          std::optional<PobbiMascotExpression> given);
// Idle and disconnected without an explicit expression are drawn greyed.
bool desaturates(PobbiMascotState state, std::optional<PobbiMascotExpression> given);
const std::array<float, 20>& desaturateMatrix();
double glowOpacityOf(PobbiMascotState state, PobbiMascotTheme theme);
double glowPulse(double loop, bool reducedMotion);
double shadowScaleOf(PobbiMascotState state);
double shadowAlphaOf(PobbiMascotState state);

// The character's transforms at a tick: its motion about the frame's centre, and its breath
// about the point at 86 % of the frame's height.
QTransform actorMotion(PobbiMascotState state, double entry, double loop, bool reducedMotion);
QTransform actorBreath(PobbiMascotState state, double loop, bool reducedMotion);
// Where the two transforms put the character in a mascot of this size, about their pivots:
// from the frame's logical pixels to the same.
QTransform actorPlacement(const QTransform& motion, const QTransform& breath, double size);
// The farthest any point of `box` lands under `a` from where `b` puts it.
double farthestApart(const QTransform& a, const QTransform& b, const QRectF& box);
// A tick moves the character on only once some point of it would be drawn this many device
// pixels or more from where it is shown: a slow idle motion goes in steps this small (the
// dashed ring's are under a third of a pixel), and the frames between draw nothing new for it.
inline constexpr double kMotionStep = 0.25;

// Where the character's picture is opaque in every pose of its idle motion once its entry has
// played, within the glow's circle, in the frame's logical pixels (a few pixels in from its
// edges): what lies beneath there never shows, so it need not be drawn.
class Cover {
public:
    Cover(const QImage& picture, double size, PobbiMascotState state, bool reducedMotion);
    // Whether every pixel a shape within `r` touches is covered.
    bool covers(const QRectF& r) const;

private:
    bool at(int x, int y) const;
    QRect within_;
    std::vector<uint8_t> cells_;
};

// Off, the mascot draws what its character covers too: the reference for its culled frames.
void setCullsWhatTheCharacterCovers(bool on);

// One of the two ring layers. Repaints only when an input differs from the last painter's.
struct RingInputs {
    PobbiMascotState state = PobbiMascotState::idle;
    double spin = 0, slowSpin = 0, loop = 0, entry = 1, ambient = 1;
    double size = 0;
    orlith::Color accent, error, success;
    bool solidRing = false;
    bool front = false;
    // The connected state's rising sparks alone, in a layer of their own: the circles behind
    // them stay one picture while they rise.
    bool sparks = false;
    // The sparks (bit i for spark i) that lie wholly under the character: not drawn.
    unsigned coveredSparks = 0;
    friend bool operator==(const RingInputs&, const RingInputs&) = default;
};

// The inputs a layer's picture reads for its state; the rest at their defaults. Two inputs with
// the same picture inputs paint the same picture (a full circle looks the same however turned,
// sparks are drawn only in the first 30 % of the ambient cycle).
RingInputs pictureInputs(const RingInputs& in);

// The inputs a rings layer paints from while the character moves: it tells its listeners only
// when they change the layer's picture.
class RingsFeed final : public engine::ChangeNotifier {
public:
    const RingInputs& inputs() const { return inputs_; }
    void set(const RingInputs& in);

private:
    RingInputs inputs_;
};

class RingsPainter final : public engine::CustomPainter {
public:
    explicit RingsPainter(RingInputs inputs) : inputs(inputs) {}
    // Paints what the feed holds, again whenever it changes picture.
    explicit RingsPainter(std::shared_ptr<RingsFeed> feed);
    RingInputs inputs;
    // The inputs painted: the feed's, when there is one.
    const RingInputs& current() const { return feed_ ? feed_->inputs() : inputs; }
    void paint(engine::Canvas& canvas, engine::Size size) const override;
    bool shouldRepaint(const engine::CustomPainter& old) const override;
    // How many times any rings painter has painted in this process.
    static int paintCount();

private:
    std::shared_ptr<RingsFeed> feed_;
};

}  // namespace pobbi

class PobbiMascot final : public engine::StatefulView {
public:
    PobbiMascot(PobbiMascotState state, double size, PobbiMascotTheme theme,
                std::optional<PobbiMascotExpression> expression = std::nullopt, QString label = {},
                engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          state(state),
          size(size),
          theme(theme),
          expression(expression),
          label(std::move(label)) {}
    PobbiMascotState state;
    double size;  // width; the view is 1.02 × as high
    PobbiMascotTheme theme;
    std::optional<PobbiMascotExpression> expression;
    QString label;  // the accessibility label; empty for none
    std::shared_ptr<engine::StateBase> createState() const override;
};

// A still 112 × 112 picture of one expression with its badge.
class PobbiExpressionIcon final : public engine::StatelessView {
public:
    PobbiExpressionIcon(PobbiMascotExpression expression, double size = 112,
                        engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), expression(expression), size(size) {}
    PobbiMascotExpression expression;
    double size;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
