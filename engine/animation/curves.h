// Easing curves: maps of the unit interval with f(0) = 0 and f(1) = 1.
#pragma once

#include <memory>

namespace engine {

class Curve {
public:
    virtual ~Curve() = default;
    double transform(double t) const;
    virtual double transformInternal(double t) const = 0;
};
using CurvePtr = std::shared_ptr<const Curve>;

class LinearCurve final : public Curve {
public:
    double transformInternal(double t) const override { return t; }
};

// Cubic Bézier from (0,0) to (1,1) with control points (a,b) and (c,d).
class Cubic final : public Curve {
public:
    Cubic(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}
    double transformInternal(double t) const override;

private:
    double a_, b_, c_, d_;
};

// Zero before `begin`, one after `end`, the curve in between.
class Interval final : public Curve {
public:
    Interval(double begin, double end, CurvePtr curve = nullptr)
        : begin_(begin), end_(end), curve_(std::move(curve)) {}
    double transformInternal(double t) const override;

private:
    double begin_, end_;
    CurvePtr curve_;
};

// The curve run backwards: 1 - f(1 - t).
class FlippedCurve final : public Curve {
public:
    explicit FlippedCurve(CurvePtr c) : curve_(std::move(c)) {}
    double transformInternal(double t) const override { return 1 - curve_->transform(1 - t); }

private:
    CurvePtr curve_;
};

class Threshold final : public Curve {
public:
    explicit Threshold(double at) : at_(at) {}
    double transformInternal(double t) const override { return t < at_ ? 0 : 1; }

private:
    double at_;
};

CurvePtr flipped(CurvePtr c);

namespace curves {
extern const CurvePtr linear;
extern const CurvePtr ease;
extern const CurvePtr easeIn;
extern const CurvePtr easeOut;
extern const CurvePtr easeInOut;
extern const CurvePtr easeOutCubic;
extern const CurvePtr easeInOutCubic;
extern const CurvePtr fastOutSlowIn;
extern const CurvePtr decelerate;
}  // namespace curves

}  // namespace engine
