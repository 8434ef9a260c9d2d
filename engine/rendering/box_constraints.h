// Layout constraints: a parent gives each child a range of acceptable sizes.
#pragma once

#include <QString>
#include <memory>

#include "engine/foundation/geometry.h"

namespace engine {

// Base of every kind of constraints (boxes now; slivers for scrolling lists).
class Constraints {
public:
    // Clones are held as unique_ptr<Constraints>, so deletion through the base must reach the
    // derived destructor.
    virtual ~Constraints() = default;
    virtual bool isTight() const = 0;
    virtual bool equals(const Constraints& o) const = 0;
    virtual std::unique_ptr<Constraints> clone() const = 0;
};

struct BoxConstraints final : Constraints {
    // The defaults accept any size from zero to infinity on both axes; RenderFittedBox lays its
    // child out under them.
    double minWidth = 0, maxWidth = kInfinity, minHeight = 0, maxHeight = kInfinity;

    BoxConstraints() = default;
    BoxConstraints(double minW, double maxW, double minH, double maxH)
        : minWidth(minW), maxWidth(maxW), minHeight(minH), maxHeight(maxH) {}
    static BoxConstraints tight(Size s) { return {s.width(), s.width(), s.height(), s.height()}; }
    // An axis without a value stays open: w = 50 and no h gives width 50..50 and height
    // 0..infinity.
    static BoxConstraints tightFor(std::optional<double> w, std::optional<double> h) {
        return {w.value_or(0), w.value_or(kInfinity), h.value_or(0), h.value_or(kInfinity)};
    }
    static BoxConstraints loose(Size s) { return {0, s.width(), 0, s.height()}; }
    // Both minimums are infinite, so even smallest() is infinite until enforce() brings the range
    // within finite limits.
    static BoxConstraints expand() { return {kInfinity, kInfinity, kInfinity, kInfinity}; }

    bool isTight() const override { return minWidth >= maxWidth && minHeight >= maxHeight; }
    bool equals(const Constraints& o) const override {
        auto* b = dynamic_cast<const BoxConstraints*>(&o);
        // The cast gives null for another kind of constraints, which then compares unequal instead
        // of being misread.
        return b && *b == *this;
    }
    std::unique_ptr<Constraints> clone() const override {
        return std::make_unique<BoxConstraints>(*this);
    }
    bool operator==(const BoxConstraints& o) const {
        return minWidth == o.minWidth && maxWidth == o.maxWidth && minHeight == o.minHeight &&
               maxHeight == o.maxHeight;
    }

    bool hasTightWidth() const { return minWidth >= maxWidth; }
    bool hasTightHeight() const { return minHeight >= maxHeight; }
    bool hasBoundedWidth() const { return maxWidth < kInfinity; }
    bool hasBoundedHeight() const { return maxHeight < kInfinity; }
    bool hasInfiniteWidth() const { return minWidth >= kInfinity; }
    // A NaN bound fails these comparisons, so it counts as not normalized.
    bool isNormalized() const {
        return minWidth >= 0 && minWidth <= maxWidth && minHeight >= 0 && minHeight <= maxHeight;
    }

    // std::clamp requires minWidth <= maxWidth, so the range must be normalized first. The
    // infinite default argument yields maxWidth, which biggest() relies on.
    double constrainWidth(double w = kInfinity) const { return std::clamp(w, minWidth, maxWidth); }
    double constrainHeight(double h = kInfinity) const {
        return std::clamp(h, minHeight, maxHeight);
    }
    Size constrain(Size s) const {
        return {constrainWidth(s.width()), constrainHeight(s.height())};
    }
    Size biggest() const { return {constrainWidth(), constrainHeight()}; }
    Size smallest() const { return {constrainWidth(0), constrainHeight(0)}; }

    BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
    BoxConstraints deflate(const EdgeInsets& e) const {
        double h = e.horizontal(), v = e.vertical();
        // With 30 of horizontal insets, a width of 20..100 becomes 0..70. For 20..25 the maximum
        // would be -5, so it is raised to the new minimum, 0.
        double dMinW = std::max(0.0, minWidth - h), dMinH = std::max(0.0, minHeight - v);
        return {dMinW, std::max(dMinW, maxWidth - h), dMinH, std::max(dMinH, maxHeight - v)};
    }
    // These constraints, limited to lie within `o`.
    BoxConstraints enforce(const BoxConstraints& o) const {
        // Clamping both ends into the same range keeps min <= max: 0..500 within 100..300 becomes
        // 100..300.
        return {std::clamp(minWidth, o.minWidth, o.maxWidth),
                std::clamp(maxWidth, o.minWidth, o.maxWidth),
                std::clamp(minHeight, o.minHeight, o.maxHeight),
                std::clamp(maxHeight, o.minHeight, o.maxHeight)};
    }
    // A requested value yields to the existing range: 300 asked of 50..200 gives 200..200. An
    // absent value leaves its axis unchanged.
    BoxConstraints tighten(std::optional<double> w, std::optional<double> h) const {
        BoxConstraints c = *this;
        if (w)
            c.minWidth = c.maxWidth = std::clamp(*w, minWidth, maxWidth);
        if (h)
            c.minHeight = c.maxHeight = std::clamp(*h, minHeight, maxHeight);
        return c;
    }
    BoxConstraints widthConstraints() const { return {minWidth, maxWidth, 0, kInfinity}; }
    BoxConstraints heightConstraints() const { return {0, kInfinity, minHeight, maxHeight}; }
    QString toString() const;
};

}  // namespace engine
