/*
 * Derives a bottom sheet's height between two stops and moves it there by finger or spring. Its
 * state is one activity (resting, holding or settling); the height follows from that plus
 * viewport, keyboard and content, so stops can move without a new activity. Drags come in through
 * dragBy and dragEnd, which ends in a stop or in closing the route; settleTo starts a ticker that
 * steps a spring until the sheet rests. beginLayout takes in the viewport and gives the height
 * limit, and endLayout publishes lift, open state and corners, putting off changes that would
 * disturb a frame being built.
 */
#include "orlith_ui/detail/sheet_model.h"

#include <algorithm>
#include <cmath>

#include "engine/scheduler/scheduler.h"

namespace orlith::detail {

namespace {

double sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// 1 − 16·amount/W; floored at 0.5 so narrow viewports never divide by zero or mirror.
double floatScale(double amount, double width) {
    if (!(width > 0)) {
        return 1;
    }
    return std::max(0.5, 1 - 16 * amount / width);
}

// The distance a velocity covers while decaying by 0.99 per millisecond.
constexpr double kProjection = 0.09899999999999992;

}  // namespace

SheetSpring::SheetSpring(double target, double damping, double startOffset, double startVelocity,
                         SheetTolerance tolerance)
    : target_(target),
      damping_(damping),
      x0_(startOffset),
      v0_(startVelocity),
      tolerance_(tolerance),
      damped_(damping < 1 ? kSheetOmega * std::sqrt(1 - damping * damping) : 0) {}

// Closed form of the damped oscillator. Damping of 1 or more takes the critically damped form, so
// the 0 that the constructor stores in damped_ for it is never a divisor.
double SheetSpring::offsetAt(double t) const {
    const double w = kSheetOmega;
    if (damping_ >= 1) {
        return (x0_ + (v0_ + w * x0_) * t) * std::exp(-w * t);
    }
    const double z = damping_;
    return std::exp(-z * w * t) *
           (x0_ * std::cos(damped_ * t) + (v0_ + z * w * x0_) / damped_ * std::sin(damped_ * t));
}

double SheetSpring::x(double t) const {
    return isDone(t) ? target_ : target_ + offsetAt(t);
}

double SheetSpring::dx(double t) const {
    const double w = kSheetOmega;
    if (damping_ >= 1) {
        const double e = std::exp(-w * t);
        return (v0_ + w * x0_) * e - w * (x0_ + (v0_ + w * x0_) * t) * e;
    }
    const double z = damping_;
    const double a = x0_, b = (v0_ + z * w * x0_) / damped_;
    const double e = std::exp(-z * w * t);
    const double c = std::cos(damped_ * t), s = std::sin(damped_ * t);
    return e * (-a * damped_ * s + b * damped_ * c) - z * w * e * (a * c + b * s);
}

// Both must be small: a bouncing spring crosses its target at speed, where distance alone would
// end the run.
bool SheetSpring::isDone(double t) const {
    return std::fabs(offsetAt(t)) < tolerance_.distance && std::fabs(dx(t)) < tolerance_.velocity;
}

// delta is the travel still to go. Without a push towards the target the spring starts from
// standstill, critically damped.
SheetLaunch launchSheetSpring(bool settling, double delta, double v) {
    if (delta == 0 || v == 0 || sign(delta) != sign(v)) {
        return {1, 0};
    }
    const double r = std::fabs(v) / (kSheetOmega * std::fabs(delta));
    if (settling) {
        // A faster release bounces more: r = 0.15 gives damping 0.9, and from r = 0.3 on it stays
        // at 0.8. The launch speed is capped at r = 0.75.
        return {1 - 0.2 * std::min(r / 0.3, 1.0),
                sign(v) * std::min(r, 0.75) * kSheetOmega * std::fabs(delta)};
    }
    // At r = 1 the launch speed cancels the linear term of the critically damped form, so the
    // spring does not cross its target.
    return {1, sign(v) * std::min(r, 1.0) * kSheetOmega * std::fabs(delta)};
}

SheetModel::SheetModel(SheetModelRoute& route, engine::TickerProvider& tickers, bool fitsContent)
    : route_(route), fitsContent_(fitsContent) {
    ticker_ = tickers.createTicker([this](engine::Duration) { tick(); });
}

SheetModel::~SheetModel() {
    *alive_ = false;
    if (ticker_) {
        ticker_->stop();
    }
}

// The greatest height of the sheet's top edge above the viewport's bottom. It rises with the
// keyboard up to H − 10, a parabola rounding off the approach. For H = 800, k = 0 gives 720, k =
// 70 gives 772.5 and k = 140 or more gives 790. When c is 0, the dividing branch is not entered.
double SheetModel::top() const {
    const double H = viewportHeight_, k = keyboard_;
    const double T = std::max(0.0, H - 10);
    const double g = T - 0.9 * H;
    const double c = std::clamp(g, 0.0, 120.0);
    const double r = g - k;
    if (r >= c) {
        return T - r;
    }
    if (r > -c) {
        return T - (r + c) * (r + c) / (4 * c);
    }
    return T;
}

std::array<double, 2> SheetModel::stops() const {
    const double H = viewportHeight_, k = keyboard_, c = contentHeight_;
    const double topHeight = top();
    std::array<double, 2> out{};
    for (size_t i = 0; i < kStopFractions.size(); ++i) {
        const double f = kStopFractions[i];
        // Content shorter than 0.5625·H still gets that height, and the keyboard first covers the
        // blank rest g before it lifts the sheet, eased over g / 2 on either side. For H = 800,
        // content 350 and k = 100: b = 450, g = 100 and x = 12.5, so the stop lies 362.5 above the
        // keyboard.
        const double b = c >= 0.5625 * H ? std::min(c, f * H) : 0.5625 * H;
        const double a = std::min(c, b);
        const double g = b - a;
        const double u = k - g, d = g / 2;
        double x = 0;
        if (u >= d) {
            x = u;
        } else if (u > -d) {
            x = (u + d) * (u + d) / (4 * d);
        }
        const double t = std::max(std::min(b + x, topHeight), k);
        out[i] = t - k;
    }
    return out;
}

double SheetModel::stretchExtent(double upper) const {
    return std::clamp(std::max(0.0, viewportHeight_ - 10) - keyboard_ - upper, 0.0, 100.0);
}

namespace {
// A rubber band: the shown stretch nears e without reaching it. With e = 100, a pull of 100 shows
// about 35.5.
double visibleStretch(double s, double e) {
    if (!(s > 0) || !(e > 0)) {
        return 0;
    }
    return e * (1 - 1 / (0.55 * s / e + 1));
}
}  // namespace

double SheetModel::heightIn(const std::array<double, 2>& s) const {
    if (const auto* r = std::get_if<SheetResting>(&activity_)) {
        return s[size_t(r->stop)];
    }
    if (const auto* h = std::get_if<SheetHolding>(&activity_)) {
        return std::clamp(h->height, s[0], std::max(s[0], s[1])) +
               visibleStretch(h->stretch, stretchExtent(s[1]));
    }
    const auto& st = std::get<SheetSettling>(activity_);
    return s[size_t(st.stop)] + st.offset;
}

double SheetModel::tallestRoom() const {
    return std::min(0.9 * viewportHeight_, top() - keyboard_);
}

double SheetModel::reach() const {
    const double L = 0.5625 * viewportHeight_, U = 0.9 * viewportHeight_;
    const double h = height();
    if (U - L >= kEps) {
        const double r = (h - L) / (U - L);
        return std::isnan(r) ? 1.0 : std::clamp(r, 0.0, 1.0);
    }
    return h >= U - kEps ? 1.0 : 0.0;
}

double SheetModel::floatAmount() const {
    return (1 - reach()) * (1 - std::clamp(keyboard_ / 120, 0.0, 1.0));
}

// A settling sheet counts by the stop it heads for, so the answer can flip as the settle starts. A
// held one counts by its height without the stretch.
bool SheetModel::isOpen() const {
    const auto s = stops();
    if (const auto* r = std::get_if<SheetResting>(&activity_)) {
        return s[size_t(r->stop)] >= s[1] - kEps;
    }
    if (const auto* st = std::get_if<SheetSettling>(&activity_)) {
        return s[size_t(st->stop)] >= s[1] - kEps;
    }
    return std::clamp(std::get<SheetHolding>(activity_).height, s[0], std::max(s[0], s[1])) >=
           s[1] - kEps;
}

double SheetModel::scaleNow() const {
    return floatScale(floatAmount(), viewportWidth_);
}

// The length to add to L so that, once scaled, it covers L less 8·(1 − r). At width 400, r = 0 and
// L = 800 this is 25, as 825 · 0.96 = 792.
double SheetModel::slackFor(double L) const {
    const double r = reach();
    const double S = floatScale(1 - r, viewportWidth_);
    return std::max(0.0, (L * (1 - S) - 8 * (1 - r)) / S);
}

double SheetModel::fingerDown() {
    fingerScale_ = scaleNow();
    return *fingerScale_;
}

double SheetModel::screenScale() const {
    return fingerScale_.value_or(scaleNow());
}

double SheetModel::dragBy(double delta, bool stretches) {
    const double s = screenScale();
    const double consumed = dragScreen(stretches, s * delta);
    // Turns the unused rest back into sheet units by the scale after the move, which the drag may
    // have changed, and returns the part of delta that was used.
    return delta - (s * delta - consumed) / scaleNow();
}

void SheetModel::dragEnd(double velocity) {
    dragEndScreen(velocity * screenScale());
}

void SheetModel::hold(bool byFinger) {
    if (const auto* h = std::get_if<SheetHolding>(&activity_); h && h->byFinger == byFinger) {
        return;
    }
    const double h = height();
    stopTicker();
    const double upper = stops()[1];
    const double held = std::min(h, upper);
    const double e = stretchExtent(upper);
    double stretch = 0;
    const double over = h - upper;
    if (over > 0 && e > 0) {
        // Inverts visibleStretch, so that taking hold above the upper stop does not make the sheet
        // jump. With e = 100, an excess of 50 needs a pull of 181.8. The factor 0.99 keeps e − o
        // above zero.
        const double o = std::min(over, 0.99 * e);
        stretch = (e / 0.55) * o / (e - o);
    }
    activity_ = SheetHolding{held, stretch, byFinger};
    if (byFinger) {
        measureBeforeMoving();
    }
}

double SheetModel::dragScreen(bool stretches, double x) {
    if (closingNow()) {
        return x;
    }
    hold(true);
    const auto s = stops();
    auto& h = std::get<SheetHolding>(activity_);
    h.height = std::clamp(h.height, s[0], std::max(s[0], s[1]));
    const double m = s[0] + keyboard_;
    const double p = route_.presentation();
    double r = 0;
    if (x > 0) {
        // Upwards, the presentation is completed first, then the height grows to the upper stop,
        // then the stretch. With m = 450, p = 0.9 and x = 60, 45 goes to the presentation and 15
        // to the height.
        if (p < 1 && m > 0) {
            const double d = std::min(x / m, 1 - p);
            route_.dragPresentation(p + d);
            r = x - d * m;
        } else {
            r = x;
        }
        auto& held = std::get<SheetHolding>(activity_);
        const double e = std::min(r, std::max(0.0, s[1] - held.height));
        held.height += e;
        r -= e;
        if (stretches && stretchExtent(s[1]) > 0) {
            held.stretch += r;
            r = 0;
        }
    } else if (x < 0) {
        auto& held = std::get<SheetHolding>(activity_);
        // Downwards the order is reversed: stretch, height, presentation. The steps e and g are
        // zero or negative, so max picks the shorter one.
        const double e = std::max(x, -held.stretch);
        held.stretch += e;
        const double g = std::max(x - e, std::min(0.0, s[0] - held.height));
        held.height += g;
        r = x - e - g;
        if (r < 0 && m > 0) {
            draggedBelow_ = true;
            route_.dragPresentation(std::max(0.0, p + r / m));
            r = 0;
        }
    }
    changed();
    return x - r;
}

void SheetModel::dragEndScreen(double v) {
    const auto* h = std::get_if<SheetHolding>(&activity_);
    if (!h || !h->byFinger) {
        return;
    }
    if (closingNow()) {
        hold(false);
        return;
    }
    const auto s = stops();
    const double k = keyboard_;
    const double m = s[0] + k;
    const double p = route_.presentation();
    // Where the top edge would coast to. With stops at 450 and 720 and no keyboard, a release at
    // 500 with velocity 2000 aims at 698 and picks 720; with −3000 it aims at 203, nearer to 0
    // than to 450, and closes.
    const double P = (p >= 1 ? k + height() : m * p) + kProjection * v;
    double best = std::fabs(P);
    int choice = -1;
    for (int i = 0; i < int(s.size()); ++i) {
        const double dist = std::fabs(s[size_t(i)] + k - P);
        if (dist < best) {
            best = dist;
            choice = i;
        }
    }
    if (choice < 0) {
        closeAt(v, m);
    } else if (p >= 1) {
        settleTo(choice, v);
    } else {
        rest(0);
        route_.restorePresentation(m > 0 ? v / m : 0);
    }
}

void SheetModel::closeAt(double v, double m) {
    if (route_.presentation() >= 1 && height() > stops()[0] + kEps) {
        settleTo(0, 0);
    } else {
        rest(0);
    }
    route_.closeRoute(m > 0 ? v / m : 0);
}

void SheetModel::settleTo(int stop, double v) {
    const double d = height() - stops()[size_t(stop)];
    if (std::fabs(d) < 0.5 && std::fabs(v) < 10) {
        rest(stop);
        return;
    }
    const SheetLaunch l = launchSheetSpring(true, -d, v);
    activity_ = SheetSettling{stop, d, l.velocity, l.damping};
    measureBeforeMoving();
    settling.setValue(true);
    if (!ticker_->isActive()) {
        const engine::Scheduler* sched = engine::Scheduler::current();
        lastTick_ = sched ? sched->currentFrameTimeStamp() : engine::Duration{0};
        ticker_->start();
    }
    changed();
}

void SheetModel::tick() {
    auto* st = std::get_if<SheetSettling>(&activity_);
    if (!st) {
        stopTicker();
        return;
    }
    const engine::Scheduler* sched = engine::Scheduler::current();
    const engine::Duration now = sched ? sched->currentFrameTimeStamp() : engine::Duration{0};
    const double t = lastTick_ ? engine::inSeconds(now - *lastTick_) : 0.0;
    lastTick_ = now;
    // Each tick starts a new spring from the current offset and velocity and runs it for the time
    // since the last tick, so keepSettlingFrom may replace these values between ticks.
    const SheetSpring spring(0, st->damping, st->offset, st->velocity, kSettleTolerance);
    if (spring.isDone(t)) {
        rest(st->stop);
        return;
    }
    st->offset = spring.x(t);
    st->velocity = spring.dx(t);
    changed();
}

void SheetModel::settleTowards(double x) {
    const double h = height();
    const auto s = stops();
    int chosen = 0;
    // Only the sign of x counts: it picks the next stop that way, or the end stop if there is
    // none. Zero picks stop 0.
    if (x > 0) {
        chosen = int(s.size()) - 1;
        for (int i = 0; i < int(s.size()); ++i) {
            if (s[size_t(i)] > h + kEps) {
                chosen = i;
                break;
            }
        }
    } else if (x < 0) {
        chosen = 0;
        for (int i = int(s.size()) - 1; i >= 0; --i) {
            if (s[size_t(i)] < h - kEps) {
                chosen = i;
                break;
            }
        }
    }
    int current = -1;
    if (const auto* r = std::get_if<SheetResting>(&activity_)) {
        current = r->stop;
    } else if (const auto* st = std::get_if<SheetSettling>(&activity_)) {
        current = st->stop;
    }
    if (current >= 0 && s[size_t(current)] == s[size_t(chosen)]) {
        return;
    }
    settleTo(chosen, 0);
}

void SheetModel::stop() {
    if (std::holds_alternative<SheetSettling>(activity_)) {
        hold(false);
        changed();
    }
}

void SheetModel::rest(int stop) {
    stopTicker();
    activity_ = SheetResting{stop};
    changed();
}

void SheetModel::stopTicker() {
    if (ticker_->isActive()) {
        ticker_->stop();
    }
    lastTick_.reset();
    settling.setValue(false);
}

void SheetModel::changed() {
    notifyListeners();
    syncOpen();
}

void SheetModel::measureBeforeMoving() {
    const double t = tallestRoom();
    // An infinite or NaN height means the content's true size is unknown. filledHeight_ prevents
    // asking again for room the content is known to fill.
    if (fitsContent_ && (std::isinf(contentHeight_) || std::isnan(contentHeight_)) &&
        limit < t - kEps && filledHeight_ < t - kEps) {
        measureRequest = t;
    }
}

void SheetModel::measured(double h, double M) {
    const bool filled = h >= M - kEps;
    refit(filled ? kInf : h);
    if (filled) {
        // Must come after refit, which clears filledHeight_ when the content height changes.
        filledHeight_ = M;
    }
}

bool SheetModel::refit(double c) {
    if (c == contentHeight_) {
        return false;
    }
    filledHeight_ = 0;
    // Read before the content height changes, so a running settle continues from the height shown.
    // A resting sheet takes its stop's new height at once.
    const double previous = height();
    contentHeight_ = c;
    keepSettlingFrom(previous);
    return true;
}

void SheetModel::keepSettlingFrom(double previousHeight) {
    auto* st = std::get_if<SheetSettling>(&activity_);
    if (!st) {
        return;
    }
    const double offset = previousHeight - stops()[size_t(st->stop)];
    const SheetLaunch l = launchSheetSpring(true, -offset, st->velocity);
    activity_ = SheetSettling{st->stop, offset, l.velocity, l.damping};
}

void SheetModel::fitContent() {
    double x = contentExtent;
    // Content that reaches the limit may have been cut off by it, so a known height at least as
    // large is kept; otherwise the height becomes infinite.
    if (contentExtent >= limit - kEps) {
        x = contentHeight_ >= limit - kEps ? contentHeight_ : kInf;
    }
    refit(x);
}

double SheetModel::beginLayout(double H, double W, double k) {
    viewportHeight_ = H;
    viewportWidth_ = W;
    keyboard_ = k;
    const auto s = stops();
    const double h = heightIn(s);
    std::optional<int> reference;
    if (h >= s[1] - kEps) {
        reference = 1;
    } else if (const auto* r = std::get_if<SheetResting>(&activity_)) {
        reference = r->stop;
    }
    double wanted = 0;
    // At a stop, fitted content may grow to that stop's full height even if the sheet is shorter
    // now. Elsewhere the limit is the current height, or the lowest stop if higher.
    if (reference && fitsContent_) {
        wanted = std::max(h, std::min(kStopFractions[size_t(*reference)] * H, top() - k));
    } else {
        wanted = std::max(h, s[0]);
    }
    wantedLimit_ = wanted;
    // Neither limit binds content that ended short of both, so the old one stays until
    // releaseLimit finds that the content has reached the smaller.
    if (fitsContent_ && contentExtent < std::min(wanted, limit) - kEps) {
        return limit;
    }
    limit = wanted;
    return limit;
}

bool SheetModel::releaseLimit() {
    if (limit == wantedLimit_) {
        return false;
    }
    if (contentExtent >= std::min(limit, wantedLimit_) - kEps) {
        limit = wantedLimit_;
        return true;
    }
    return false;
}

void SheetModel::endLayout(const std::optional<DisplayRadii>& display) {
    syncLift();
    syncOpen();
    syncCorners(display);
}

void SheetModel::syncLift() {
    if (closingNow()) {
        return;
    }
    const double p = route_.presentation();
    overhang.setValue(draggedBelow_ ? (1 - p) * (stops()[0] + keyboard_) : 0.0);
}

namespace {
// Building, layout and painting: listeners must not rebuild now.
bool renderingPhase() {
    const engine::Scheduler* s = engine::Scheduler::current();
    return s && s->phase() == engine::SchedulerPhase::persistentCallbacks;
}
}  // namespace

void SheetModel::syncOpen() {
    if (!renderingPhase()) {
        open.setValue(isOpen());
        return;
    }
    if (openSyncPending_ || open.value() == isOpen()) {
        return;
    }
    openSyncPending_ = true;
    // Expires with the model, so a callback that outlives it returns before touching a member. The
    // open state is worked out again then, as it may have changed.
    std::weak_ptr<bool> alive = alive_;
    engine::Scheduler::current()->addPostFrameCallback([this, alive](engine::Duration) {
        if (alive.expired()) {
            return;
        }
        openSyncPending_ = false;
        open.setValue(isOpen());
    });
}

void SheetModel::syncCorners(const std::optional<DisplayRadii>& display) {
    if (cornersSyncPending_) {
        return;
    }
    if (floatingSheetRadius(display, floatAmount()) == corners.value()) {
        return;
    }
    engine::Scheduler* sched = engine::Scheduler::current();
    if (!sched) {
        corners.setValue(floatingSheetRadius(display, floatAmount()));
        return;
    }
    // One callback at a time; it reads the float amount when it runs, so moves made meanwhile are
    // included.
    cornersSyncPending_ = true;
    std::weak_ptr<bool> alive = alive_;
    sched->addPostFrameCallback([this, alive, display](engine::Duration) {
        if (alive.expired()) {
            return;
        }
        cornersSyncPending_ = false;
        corners.setValue(floatingSheetRadius(display, floatAmount()));
    });
}

}  // namespace orlith::detail
