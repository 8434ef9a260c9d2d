#include "orlith_ui/linear_progress.h"

#include <algorithm>
#include <cmath>

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

class LinearProgressPainter final : public engine::CustomPainter {
public:
    LinearProgressPainter(engine::Color track, engine::Color indicator, std::optional<double> value,
                          engine::TextDirection direction,
                          engine::AnimationControllerPtr controller)
        : track_(track),
          indicator_(indicator),
          value_(value),
          direction_(direction),
          controller_(std::move(controller)) {
        if (!value_) {
            repaint = controller_;
        }
    }

    void paint(engine::Canvas& canvas, engine::Size size) const override {
        drawPill(canvas, size, track_, 0, 1);
        if (value_) {
            drawPill(canvas, size, indicator_, 0, std::clamp(*value_, 0.0, 1.0));
            return;
        }
        const double t = controller_->value();
        auto at = [t](double begin, double end, const engine::CurvePtr& curve) {
            return curve->transform(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
        };
        static const engine::CurvePtr head1 = std::make_shared<engine::Cubic>(0.4, 0, 1.0, 1.0);
        static const engine::CurvePtr tail1 = std::make_shared<engine::Cubic>(0.2, 0, 0.8, 1.0);
        static const engine::CurvePtr head2 = std::make_shared<engine::Cubic>(0.1, 0, 0.45, 1.0);
        static const engine::CurvePtr tail2 = std::make_shared<engine::Cubic>(0, 0, 0.65, 1.0);
        drawPill(canvas, size, indicator_, at(0.185, 0.6016666666666667, head1),
                 at(0.0, 0.4166666666666667, tail1));
        drawPill(canvas, size, indicator_, at(0.7038888888888889, 1.0, head2),
                 at(0.5555555555555556, 0.8705555555555555, tail2));
    }

    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const LinearProgressPainter&>(old);
        return o.track_ != track_ || o.indicator_ != indicator_ || o.value_ != value_ ||
               o.direction_ != direction_;
    }

private:
    // The part of the bar between the fractions a and b, with fully round ends.
    void drawPill(engine::Canvas& canvas, engine::Size size, engine::Color color, double a,
                  double b) const {
        if (b - a <= 0) {
            return;
        }
        const double w = size.width();
        const double left = direction_ == engine::TextDirection::ltr ? a * w : (1 - b) * w;
        const double right = direction_ == engine::TextDirection::ltr ? b * w : (1 - a) * w;
        canvas.drawRSuperellipse(
            engine::RSuperellipse::fromRectAndRadius(
                engine::Rect(left, 0, right - left, size.height()), engine::Radius::circular(1000)),
            engine::Paint::fill(color));
    }

    engine::Color track_, indicator_;
    std::optional<double> value_;
    engine::TextDirection direction_;
    engine::AnimationControllerPtr controller_;
};

class LinearProgressState final : public engine::TickerProviderState<LinearProgressIndicator> {
public:
    void initState() override {
        engine::AnimationController::Options options;
        options.duration = LinearProgressIndicator::kCycle;
        options.behavior = engine::AnimationBehavior::preserve;
        controller_ = std::make_shared<engine::AnimationController>(*this, options);
        if (!view().value) {
            controller_->repeat();
        }
    }

    void didUpdateView(const LinearProgressIndicator&) override {
        if (!view().value && !controller_->isTicking()) {
            controller_->repeat();
        } else if (view().value && controller_->isTicking()) {
            controller_->stop();
        }
    }

    void dispose() override { controller_.reset(); }

    ViewPtr build(engine::BuildContext& context) override {
        const ColorScheme& scheme = BuildContextExtension::colorScheme(context);
        const engine::Color track =
            view().backgroundColor.value_or(toEngineColor(scheme.secondaryContainer));
        const std::optional<double> value = view().value;
        ViewPtr bar = make<engine::CustomPaint>(std::make_shared<LinearProgressPainter>(
            track, toEngineColor(scheme.primary), value, engine::Directionality::of(context),
            controller_));
        if (!value) {
            bar = make<engine::ClipRSuperellipse>(engine::Radius::circular(1000), bar);
        }
        engine::SemanticsConfiguration semantics;
        if (value) {
            semantics.value = QString::number(std::lround(*value * 100)) + "%";
        }
        return make<engine::Semantics>(
            semantics, make<engine::RepaintBoundary>(make<engine::ConstrainedBox>(
                           engine::BoxConstraints(engine::kInfinity, engine::kInfinity,
                                                  view().minHeight, engine::kInfinity),
                           bar)));
    }

private:
    engine::AnimationControllerPtr controller_;
};

}  // namespace

std::shared_ptr<engine::StateBase> LinearProgressIndicator::createState() const {
    return std::make_shared<LinearProgressState>();
}

}  // namespace orlith
