/*
 * Turns a stream of timed pointer positions into a velocity. Positions go into a fixed ring of
 * samples; an estimate walks back from the newest one, gathers the recent unbroken stretch of
 * movement and fits a quadratic over time to x and to y separately. The slope of each curve at the
 * newest sample is the velocity on that axis. Nothing is cached, so each request for a velocity
 * repeats the walk and the fit.
 */
#include "engine/gestures/velocity_tracker.h"

#include <cmath>
#include <vector>

namespace engine {

// Scales the vector and keeps its direction: (30, 40) has length 50, so a max of 25 gives (15, 20)
// and a min of 100 gives (60, 80). A zero vector has no direction to scale along and is returned
// unchanged, even below min.
Velocity Velocity::clampMagnitude(double min, double max) const {
    double len = std::hypot(pixelsPerSecond.x(), pixelsPerSecond.y());
    if (len > max && len > 0)
        return {pixelsPerSecond * (max / len)};
    if (len < min && len > 0)
        return {pixelsPerSecond * (min / len)};
    return *this;
}

void VelocityTracker::addPosition(Duration time, Offset position) {
    // Advances before writing, so index_ names the newest sample; once the ring is full, the
    // oldest is overwritten.
    index_ = (index_ + 1) % kHistory;
    samples_[size_t(index_)] = {time, position, true};
}

namespace {

// Fits y = c0 + c1 x + c2 x² (weighted least squares, by QR decomposition); returns c1
// and the fit's confidence, or nothing when the system is degenerate.
std::optional<std::pair<double, double>> fitSlope(const std::vector<double>& x,
                                                  const std::vector<double>& y, int degree) {
    const size_t m = x.size();
    const int n = degree + 1;
    if (int(m) < n)
        return std::nullopt;
    // Stored by column: a[i][h] is x[h] to the power i.
    std::vector<std::vector<double>> a(size_t(n), std::vector<double>(m, 0.0));
    for (size_t h = 0; h < m; ++h) {
        a[0][h] = 1;
        for (int i = 1; i < n; ++i)
            a[size_t(i)][h] = a[size_t(i - 1)][h] * x[h];
    }
    std::vector<std::vector<double>> q(size_t(n), std::vector<double>(m, 0.0));
    std::vector<std::vector<double>> r(size_t(n), std::vector<double>(size_t(n), 0));
    for (int j = 0; j < n; ++j) {
        for (size_t h = 0; h < m; ++h)
            q[size_t(j)][h] = a[size_t(j)][h];
        // Gram-Schmidt: takes out of column j what the earlier unit columns already cover, leaving
        // the part that is new.
        for (int i = 0; i < j; ++i) {
            double dot = 0;
            for (size_t h = 0; h < m; ++h)
                dot += q[size_t(j)][h] * q[size_t(i)][h];
            for (size_t h = 0; h < m; ++h)
                q[size_t(j)][h] -= dot * q[size_t(i)][h];
        }
        double norm = 0;
        for (size_t h = 0; h < m; ++h)
            norm += q[size_t(j)][h] * q[size_t(j)][h];
        norm = std::sqrt(norm);
        // A column with nothing new left, as when all the times are equal, would mean dividing by
        // almost zero below.
        if (norm < 1e-10)
            return std::nullopt;
        for (size_t h = 0; h < m; ++h)
            q[size_t(j)][h] /= norm;
        for (int i = 0; i < n; ++i) {
            double dot = 0;
            for (size_t h = 0; h < m; ++h)
                dot += q[size_t(j)][h] * a[size_t(i)][h];
            r[size_t(j)][size_t(i)] = i < j ? 0 : dot;
        }
    }
    std::vector<double> b(static_cast<size_t>(n), 0.0);
    // Back substitution: r is upper triangular, so the highest coefficient comes first and each
    // lower one subtracts those already known.
    for (int i = n - 1; i >= 0; --i) {
        double dot = 0;
        for (size_t h = 0; h < m; ++h)
            dot += q[size_t(i)][h] * y[h];
        b[size_t(i)] = dot;
        for (int j = n - 1; j > i; --j)
            b[size_t(i)] -= r[size_t(i)][size_t(j)] * b[size_t(j)];
        b[size_t(i)] /= r[size_t(i)][size_t(i)];
    }
    double mean = 0;
    for (double v : y)
        mean += v;
    mean /= double(m);
    double sumErr = 0, sumVar = 0;
    for (size_t h = 0; h < m; ++h) {
        double term = 1, fit = b[0];
        for (int i = 1; i < n; ++i) {
            term *= x[h];
            fit += term * b[size_t(i)];
        }
        sumErr += (y[h] - fit) * (y[h] - fit);
        sumVar += (y[h] - mean) * (y[h] - mean);
    }
    // The share of the variation that the curve explains. Values that barely vary count as a full
    // fit, which also avoids dividing by zero.
    double confidence = sumVar <= 1e-10 ? 1 : 1 - sumErr / sumVar;
    return std::make_pair(b[1], confidence);
}

}  // namespace

std::optional<VelocityEstimate> VelocityTracker::getVelocityEstimate() const {
    std::vector<double> xs, ys, ts;
    int i = index_;
    const Sample& newest = samples_[size_t(i)];
    if (!newest.valid)
        return std::nullopt;
    const Sample* previous = &newest;
    const Sample* oldest = &newest;
    for (int count = 0; count < kHistory; ++count) {
        const Sample& s = samples_[size_t(i)];
        if (!s.valid)
            break;
        double age = double((newest.time - s.time).count()) / 1000.0;
        double gap = double((previous->time - s.time).count()) / 1000.0;
        // The gap is measured between neighbouring samples, so a pause of more than 40 ms cuts off
        // the movement before it even when that is within the 100 ms horizon.
        if (age > kHorizonMs || gap > kAssumePointerStoppedMs)
            break;
        previous = &s;
        oldest = &s;
        xs.push_back(s.position.x());
        ys.push_back(s.position.y());
        // Times are negative ages in milliseconds, which puts the newest sample at 0, where the
        // slope of the curve is just c1. Multiplying by 1000 below makes it per second.
        ts.push_back(-age);
        // Steps back one slot without going negative: from 0 to 19.
        i = (i + kHistory - 1) % kHistory;
    }
    if (xs.size() >= 3) {
        auto fx = fitSlope(ts, xs, 2);
        auto fy = fitSlope(ts, ys, 2);
        if (fx && fy)
            return VelocityEstimate{Offset(fx->first * 1000, fy->first * 1000),
                                    fx->second * fy->second, newest.time - oldest->time,
                                    newest.position - oldest->position};
    }
    // Too few samples to fit: zero velocity, as a finger that has just touched down.
    return VelocityEstimate{Offset(), 1.0, newest.time - oldest->time,
                            newest.position - oldest->position};
}

Velocity VelocityTracker::getVelocity() const {
    auto e = getVelocityEstimate();
    if (!e || e->pixelsPerSecond == Offset())
        return {};
    return {e->pixelsPerSecond};
}

}  // namespace engine
