/*
 * Turns one clock value into the whole look of a bar's search as it opens or closes, and builds
 * the views that show it. A SearchMove gives a frame of channels for a time t: growth follows a
 * spring, while the other channels mostly follow fixed windows in seconds, starting from wherever
 * the previous move was caught. SearchMotion holds the current move and caches its last frame, and
 * the bar's views read it with a shared clock, which keeps them in step. The rect functions turn a
 * frame and the bar's size into positions, which buildBarSearchLayer draws. DockedSearch stands
 * apart, with a controller of its own that brings in Cancel while the field has focus or text.
 */
#include "app/ui/scaffold/scaffold_search.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/curves.h"
#include "engine/focus/tap_region.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/goo_surface.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/ui_localizations.h"

namespace velquin {

namespace {

using C = SearchChannel;

// Tolerance of the growth spring. Once the spring is this close to its end it counts as done, and
// growth snaps to exactly 0 or 1.
constexpr double kSettle = 0.001;
// Height of the search row and side of its square buttons. The layer builder repeats 44 as a
// literal, so the two have to change together.
constexpr double kRow = 44;

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Progress of t through the window a to b, held at 0 before it and at 1 after it. ramp(0.12, 0.08,
// 0.2) is 0.04 / 0.12, about 0.33. a and b must differ, or this divides by zero.
double ramp(double t, double a, double b) {
    return std::clamp((t - a) / (b - a), 0.0, 1.0);
}

// One shared run of the droplet spring from 0 to 1, starting without velocity. It has no state
// that changes, so it can be sampled at whatever time is asked for.
const engine::SpringSimulation& droplet() {
    static const engine::SpringSimulation d(orlith::dropletSpring(), 0, 1, 0);
    return d;
}

double d(double t) {
    return droplet().x(t);
}

// Moves each edge on its own. t is not clamped on purpose: a growth that overshoots 1 carries the
// rect a little past b, and one below 0 carries it past a, where the width can even turn negative.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
    return QRectF(QPointF(lerp(a.left(), b.left(), t), lerp(a.top(), b.top(), t)),
                  QPointF(lerp(a.right(), b.right(), t), lerp(a.bottom(), b.bottom(), t)));
}

QRectF scaledAbout(const QRectF& r, double scale) {
    const QPointF c = r.center();
    const double w = r.width() * scale;
    const double h = r.height() * scale;
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
}

// Builds one move's channels: `to` ramps a channel from its start value.
class Timeline {
public:
    // Keeps a reference to the start frame, so a Timeline must not outlive it. Here it lives only
    // within one call of opening() or closing().
    Timeline(const SearchFrame& start, double t) : start_(start), t_(t) {}

    // Holds the start value until a, then reaches v at b and stays there. Because it begins at the
    // caught value and not at a fixed one, a move that is reversed halfway goes on without a jump.
    double to(C c, double v, double a, double b,
              const engine::CurvePtr& curve = engine::curves::linear) const {
        return lerp(start_[c], v, curve->transform(ramp(t_, a, b)));
    }
    // After `to`, the value reached so far ramps to 0.
    double thenToZero(double reached, double a, double b,
                      const engine::CurvePtr& curve = engine::curves::linear) const {
        // `reached` has to be the result of `to` for the same t, with a window that ends no later
        // than this one begins. For lift while opening, that gives a rise to 1 by 0.12 s, a hold
        // until 0.16 s and a fall to 0 by 0.29 s.
        return lerp(reached, 0, curve->transform(ramp(t_, a, b)));
    }
    double t() const { return t_; }

private:
    const SearchFrame& start_;
    double t_;
};

}  // namespace

// The resting bar: no pane, title and actions fully shown. Values go by position, one per channel,
// so a new channel needs its value here and in open() as well as a line in opening() and
// closing().
const SearchFrame& SearchFrame::closed() {
    static const SearchFrame f{{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1}};
    return f;
}

// The resting search: pane grown and over the bar, title and actions gone. The two scales rest at
// 1 here as in closed().
const SearchFrame& SearchFrame::open() {
    static const SearchFrame f{{1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}};
    return f;
}

// Drives the opening, and the docked search through searchCurve. A damping ratio of 0.75 is below
// 1, so from rest it passes its target by about 2.8 percent before it settles.
const engine::SpringDescription& searchSpring() {
    static const auto s = engine::SpringDescription::withDampingRatio(1, 390, 0.75);
    return s;
}
// Softer than the opening spring, for the return in which the pane itself turns back into the
// button.
const engine::SpringDescription& searchMorphSpring() {
    static const auto s = engine::SpringDescription::withDampingRatio(1, 241, 0.77);
    return s;
}
// The stiffest of the three, so a group or pinch return shrinks the pane quickly.
const engine::SpringDescription& searchCloseSpring() {
    static const auto s = engine::SpringDescription::withDampingRatio(1, 600, 0.75);
    return s;
}

// The opening spring as a 0 to 1 curve. The 0.45 goes with the 450 ms of the docked controller, so
// change both together.
double searchCurve(double t) {
    static const orlith::SpringCurve curve(searchSpring(), 0.45);
    return curve.transform(std::clamp(t, 0.0, 1.0));
}

// A move with no spring, which isDoneAt() treats as over at once. at() then returns the open or
// closed frame whatever the time.
SearchMove SearchMove::rest(bool opening) {
    return SearchMove(opening, SearchReturn::group,
                      opening ? SearchFrame::open() : SearchFrame::closed(), nullptr, 0);
}

// Starts a move from the state of `previous` at t. That t is on the previous move's clock, while
// the new move counts from 0, so the clock has to restart with it.
SearchMove SearchMove::following(const SearchMove& previous, double t, bool opening,
                                 SearchReturn kind) {
    const SearchFrame start = previous.at(t);
    const engine::SpringDescription* spring = &searchSpring();
    if (!opening) {
        switch (kind) {
            case SearchReturn::group:
            case SearchReturn::pinch:
                spring = &searchCloseSpring();
                break;
            case SearchReturn::morph:
                spring = &searchMorphSpring();
                break;
            case SearchReturn::droplet:
                spring = &orlith::dropletSpring();
                break;
        }
    }
    // Growth takes over both place and velocity, so turning back in mid-flight bends the motion
    // instead of stopping it.
    auto simulation = std::make_shared<const engine::SpringSimulation>(
        *spring, previous.growthAt(t), opening ? 1.0 : 0.0, previous.growthVelocityAt(t),
        engine::Tolerance{kSettle, kSettle, kSettle});
    // The pane waits a moment only when it starts from rest, which lets the bar's items begin to
    // merge or fade first. Opening from rest holds growth at 0 until 0.05 s. A pane caught in
    // flight gets no delay, since it would freeze in place.
    double delay = 0;
    if (previous.growthSettledAt(t)) {
        if (opening)
            delay = 0.05;
        else if (kind == SearchReturn::group || kind == SearchReturn::pinch)
            delay = 0.04;
    }
    return SearchMove(opening, kind, start, std::move(simulation), delay);
}

// When the timed channels are finished. It must not come before the end of a kind's last window,
// or at() would cut that channel off with a jump: the group return's swell, for one, runs right up
// to 0.55.
double SearchMove::timelineEnd() const {
    if (opening_)
        return 0.29;
    switch (kind_) {
        case SearchReturn::group:
            return 0.55;
        case SearchReturn::morph:
            return 0.75;
        case SearchReturn::droplet:
            return 0.8;
        case SearchReturn::pinch:
            return 0.7;
    }
    return 0.55;
}

// During the delay the spring is read at 0, which gives the start value. Once it is done the exact
// end value replaces the almost-there one.
double SearchMove::growthAt(double t) const {
    if (!spring_)
        return opening_ ? 1 : 0;
    const double s = std::max(0.0, t - delay_);
    if (spring_->isDone(s))
        return opening_ ? 1 : 0;
    return spring_->x(s);
}

// Zero during the delay and after settling, so a move that follows a resting one starts without a
// push.
double SearchMove::growthVelocityAt(double t) const {
    if (!spring_ || t < delay_)
        return 0;
    if (spring_->isDone(t - delay_))
        return 0;
    return spring_->dx(t - delay_);
}

// Also asked of the previous move by following(), to decide whether the next one gets a delay.
bool SearchMove::growthSettledAt(double t) const {
    return !spring_ || spring_->isDone(std::max(0.0, t - delay_));
}

// A move without a spring is a jump: at rest from its first instant.
bool SearchMove::isDoneAt(double t) const {
    // Both conditions are needed. Opening from rest, the ramps end at 0.29 s, just when growth is
    // near its peak of about 1.028; ending there would make the pane snap back to 1.
    return !spring_ || (t >= timelineEnd() && growthSettledAt(t));
}

// The last step to the resting frame also resets channels that a return leaves elsewhere. A morph
// ends with paneGlyph at 1, but its layer has already faded out by 0.7 s, so the reset to 0 is not
// seen.
SearchFrame SearchMove::at(double t) const {
    if (isDoneAt(t))
        return opening_ ? SearchFrame::open() : SearchFrame::closed();
    return opening_ ? opening(t) : closing(t);
}

// The windows overlap in a set order: the bar's title, actions and glyph are gone by 0.08 s, the
// field fades in from 0.07 and the companions from 0.08. This keeps old and new content from
// showing together for long.
SearchFrame SearchMove::opening(double t) const {
    const Timeline l(start_, t);
    const auto& easeOut = engine::curves::easeOut;
    const auto& easeInOut = engine::curves::easeInOut;
    SearchFrame f;
    f[C::growth] = growthAt(t);
    f[C::merge] = l.to(C::merge, 1, 0, 0.08, easeOut);
    f[C::overBar] = l.to(C::overBar, 1, 0, 0.05);
    f[C::titleOpacity] = l.to(C::titleOpacity, 0, 0, 0.08);
    f[C::actionsOpacity] = l.to(C::actionsOpacity, 0, 0.02, 0.08);
    f[C::companionOpacity] = l.to(C::companionOpacity, 1, 0.08, 0.2);
    f[C::fieldOpacity] = l.to(C::fieldOpacity, 1, 0.07, 0.22);
    f[C::glyphOpacity] = l.to(C::glyphOpacity, 0, 0, 0.03);
    f[C::actionSwell] = l.to(C::actionSwell, 0, 0, 0.1);
    f[C::leadingOpacity] = l.to(C::leadingOpacity, 0, 0, 0.02);
    f[C::home] = l.to(C::home, 0, 0, 0.08);
    // The pane swells briefly while it grows and is back at its plain size by the time the ramps
    // end.
    f[C::lift] = l.thenToZero(l.to(C::lift, 1, 0.02, 0.12, easeOut), 0.16, 0.29, easeInOut);
    f[C::leadOpacity] = l.to(C::leadOpacity, 0, 0.02, 0.08);
    f[C::paneGlyph] = l.to(C::paneGlyph, 0, 0, 0.03);
    f[C::paneLift] = l.to(C::paneLift, 0, 0, 0.1);
    // These last three already rest at their targets when the search opens from a closed bar. They
    // matter when it reopens during a droplet or pinch return, which moves them away.
    f[C::shift] = l.to(C::shift, 0, 0, 0.05);
    f[C::swellScale] = l.to(C::swellScale, 1, 0, 0.05);
    f[C::companionScale] = l.to(C::companionScale, 1, 0, 0.05);
    return f;
}

// The four kinds differ in how the search button comes back: as part of its group, as the
// shrinking pane itself, or as a drop or pinch that springs home. Some channels copy others
// computed above them, so the order of these assignments matters.
SearchFrame SearchMove::closing(double t) const {
    const Timeline l(start_, t);
    const auto& easeOut = engine::curves::easeOut;
    const auto& easeInOut = engine::curves::easeInOut;
    const bool g = kind_ == SearchReturn::group;
    const bool m = kind_ == SearchReturn::morph;
    const bool dr = kind_ == SearchReturn::droplet;
    const bool p = kind_ == SearchReturn::pinch;
    SearchFrame f;
    f[C::growth] = growthAt(t);
    f[C::merge] = l.to(C::merge, 0, 0.17, 0.33, easeInOut);
    // How long the layer stays over the bar. In a morph the pane plays the button until it has
    // landed, so it fades only from 0.62 s; the other kinds hand over to the real button much
    // sooner.
    if (g || p)
        f[C::overBar] = l.to(C::overBar, 0, 0.19, 0.29);
    else if (dr)
        f[C::overBar] = l.to(C::overBar, 0, 0.02, 0.12);
    else
        f[C::overBar] = l.to(C::overBar, 0, 0.62, 0.7);
    f[C::titleOpacity] = l.to(C::titleOpacity, 1, 0.08, 0.19);
    f[C::actionsOpacity] = l.to(C::actionsOpacity, 1, 0.18, 0.26);
    // Droplet and pinch drop the companions and Cancel within 0.03 s, because those returns also
    // shrink them to nothing through companionScale.
    f[C::companionOpacity] =
        (dr || p) ? l.to(C::companionOpacity, 0, 0, 0.03) : l.to(C::companionOpacity, 0, 0.11, 0.2);
    f[C::fieldOpacity] = l.to(C::fieldOpacity, 0, 0, 0.04);
    // A morph shows the glyph almost at once, since the layer still covers it. The others fade it
    // in while or after the layer leaves.
    if (g)
        f[C::glyphOpacity] = l.to(C::glyphOpacity, 1, 0.3, 0.46);
    else if (m)
        f[C::glyphOpacity] = l.to(C::glyphOpacity, 1, 0, 0.02);
    else if (dr)
        f[C::glyphOpacity] = l.to(C::glyphOpacity, 1, 0.3, 0.5);
    else
        f[C::glyphOpacity] = l.to(C::glyphOpacity, 1, 0.14, 0.3);
    if (g) {
        f[C::actionSwell] =
            l.thenToZero(l.to(C::actionSwell, 1, 0.27, 0.36, easeOut), 0.36, 0.55, easeInOut);
    } else {
        double swell = l.to(C::actionSwell, 0, 0, 0.1);
        // One pulse for the moment the pane lands. u to the 18th times exp(18 (1 - u)) is 0 at u =
        // 0 and peaks at 1 where u = 1, so the swell tops out at 0.8 at t = 0.51. At t = 0.38 it
        // is only about 0.025, and at the morph's end about 0.006.
        if (m && t > 0.25) {
            const double u = (t - 0.25) / 0.26;
            swell += 0.8 * std::pow(u, 18) * std::exp(18 * (1 - u));
        }
        f[C::actionSwell] = swell;
    }
    f[C::leadingOpacity] = l.to(C::leadingOpacity, 1, 0.16, 0.19);
    // Pulls the pane and Cancel towards their places in the bar while they shrink. It lets go
    // within 0.01 s at 0.4; for group, pinch and droplet the layer has faded out before that.
    f[C::home] = l.thenToZero(l.to(C::home, 1, 0, 0.08), 0.4, 0.41);
    f[C::lift] = (g || p)
                     ? l.thenToZero(l.to(C::lift, 1, 0.06, 0.16, easeOut), 0.21, 0.32, easeInOut)
                     : l.to(C::lift, 0, 0, 0.1);
    if (g)
        f[C::leadOpacity] = f[C::actionsOpacity];
    else if (m)
        f[C::leadOpacity] = l.to(C::leadOpacity, 1, 0.61, 0.62);
    else
        f[C::leadOpacity] = l.to(C::leadOpacity, 1, 0, 0.02);
    // Only a morph draws the magnifier inside the pane, since only there does the pane end as the
    // button.
    f[C::paneGlyph] = m ? l.to(C::paneGlyph, 1, 0.33, 0.45) : l.to(C::paneGlyph, 0, 0, 0.03);
    // Pane and button swell by the same pulse, so the two match when one replaces the other.
    // actionSwell has to be computed first.
    f[C::paneLift] = m ? f[C::actionSwell] : l.to(C::paneLift, 0, 0, 0.1);
    if (p) {
        // The button starts 46 percent of the way towards the field's centre and the spring brings
        // it home.
        f[C::shift] = (1 - d(t)) * 0.46;
    } else if (dr) {
        double w = 0;
        // A fractional power of a negative number is not a number, so the pulse is worked out only
        // for t above 0. It peaks at 1 when t is 0.19.
        if (t > 0) {
            const double v = t / 0.19;
            w = std::pow(v, 5.7) * std::exp(5.7 * (1 - v));
        }
        // Starts at a quarter of the way to the field. Near 0.19 s the pulse takes off up to 0.71,
        // so once d(t) passes 0.29 there the value turns negative and the button swings beyond its
        // place before it settles.
        f[C::shift] = (1 - d(t) - 0.71 * w) * 0.25;
    } else {
        f[C::shift] = l.to(C::shift, 0, 0, 0.05);
    }
    if (dr)
        f[C::swellScale] = 0.25 + 0.75 * d(std::max(0.0, t - 0.31));
    else if (p)
        f[C::swellScale] = d(t);
    else
        f[C::swellScale] = l.to(C::swellScale, 1, 0, 0.05);
    f[C::companionScale] =
        (dr || p) ? l.to(C::companionScale, 0, 0, 0.05) : l.to(C::companionScale, 1, 0, 0.05);
    return f;
}

// t is the time reached in the outgoing move. Raising the generation voids the cached frame, which
// the time alone could not do: both moves can be read at the same t, such as 0.
void SearchMotion::moveTo(double t, bool opening, SearchReturn kind) {
    move_ = SearchMove::following(move_, t, opening, kind);
    ++generation_;
}

// Goes to the open or closed frame with no animation.
void SearchMotion::jumpTo(bool opening) {
    move_ = SearchMove::rest(opening);
    ++generation_;
}

// Several views ask for the same instant on a tick, so the last frame is kept and shared. The
// reference points into that cache and its content changes with the next time asked for; copy the
// frame to keep it longer.
const SearchFrame& SearchMotion::frame(double t) {
    if (!cachedAt_ || cachedAt_->first != generation_ || cachedAt_->second != t) {
        cached_ = move_.at(t);
        cachedAt_ = std::pair{generation_, t};
        ++computations_;
    }
    return cached_;
}

// Without a known origin, or when the button shares its slot with others, the group return is
// used. A lone button morphs in a bar that is not compact; in a compact one it pinches if there is
// a leading square and otherwise returns as a droplet.
SearchReturn searchReturnFor(bool hasOrigin, bool single, bool compactBar, bool hasLeadingSquare) {
    if (!hasOrigin || !single)
        return SearchReturn::group;
    if (!compactBar)
        return SearchReturn::morph;
    return hasLeadingSquare ? SearchReturn::pinch : SearchReturn::droplet;
}

// t is the merge channel: the slot with its lead at 0, without it at 1.
QRectF SearchOrigin::at(double t) const {
    return lerpRect(from, to, t);
}

// Signed distance from the button's centre to the field's, negative when the field lies to the
// left. It is 0 until a field is known, so the shift channel then has no effect.
double SearchOrigin::toField() const {
    return field ? field->center().x() - from.center().x() : 0;
}

SearchOrigin SearchOrigin::withField(std::optional<QRectF> f) const {
    SearchOrigin o = *this;
    o.field = f;
    return o;
}

// Works out which part of the slot the pane grows from. `from` is the slot with its lead at full
// width, `to` the slot with the lead cut off.
SearchOrigin SearchOrigin::of(const QRectF& slot, std::optional<QRectF> searchLead,
                              std::optional<QRectF> leading) {
    SearchOrigin o;
    if (leading) {
        const QPointF c = leading->center();
        // A 44 px square around the leading button's centre, whatever size that button has, so the
        // pane can shrink onto it.
        o.leadingSquare = QRectF(c.x() - kRow / 2, c.y() - kRow / 2, kRow, kRow);
    }
    // With no lead there is nothing to cut off, so both ends are the slot itself.
    if (!searchLead) {
        o.from = o.to = slot;
        o.single = true;
        return o;
    }
    const QRectF& lead = *searchLead;
    // Which side the lead is on is read from the rects, which also covers right-to-left bars. With
    // a slot from 100 to 188 and a lead from 144 to 188, `from` is 100 to 188 and `to` is 100 to
    // 144. Adding kRow to the lead's left edge gives its full width even while it is measured
    // partly collapsed.
    if (lead.center().x() >= slot.center().x()) {
        o.from =
            QRectF(QPointF(slot.left(), slot.top()), QPointF(lead.left() + kRow, slot.bottom()));
        o.to = QRectF(QPointF(slot.left(), slot.top()), QPointF(lead.left(), slot.bottom()));
    } else {
        o.from =
            QRectF(QPointF(lead.right() - kRow, slot.top()), QPointF(slot.right(), slot.bottom()));
        o.to = QRectF(QPointF(lead.right(), slot.top()), QPointF(slot.right(), slot.bottom()));
    }
    return o;
}

// Places the row in left-to-right terms and mirrors it at the end. With a width of 390, no insets,
// Cancel and one 44 px companion, the companion takes 16 to 60, the field 72 to 318 and Cancel 330
// to 374.
BarSearchLayout barSearchLayout(const BarSearchGeometry& g) {
    const double e = g.cancel ? 16 : 20;
    // Centres the row in the bottom 72 px of the bar, which leaves 14 px above and below it.
    const double y0 = g.height - (72.0 + kRow) / 2;
    const double s = g.leadingInset;
    const double c = g.width - g.trailingInset - e;
    const double f = g.companionWidth > 0 ? g.companionWidth + 12 : 0;
    const double right = g.cancel ? c - kRow - 12 : c;
    double left = s + e + f;
    // Without Cancel the field is at most 280 px wide and keeps to the trailing end. With a width
    // of 800 and two companions it runs from 500 to 780.
    if (!g.cancel)
        left = std::max(left, c - 280);
    // In a bar too narrow for everything the field shrinks to zero width rather than a negative
    // one.
    const double fieldRight = std::max(right, left);
    // A row between two x positions in left-to-right terms, mirrored in right-to-left text.
    auto place = [&](double a, double b) {
        if (g.rtl)
            return QRectF(QPointF(g.width - b, y0), QPointF(g.width - a, y0 + kRow));
        return QRectF(QPointF(a, y0), QPointF(b, y0 + kRow));
    };
    BarSearchLayout out;
    out.field = place(left, fieldRight);
    out.companions = place(s + e, s + e + g.companionWidth);
    out.cancel = place(c - kRow, c);
    // The last 44 px of the field, from which the pane grows when the button's place is unknown.
    out.fallback = place(fieldRight - kRow, fieldRight);
    out.hasCancel = g.cancel;
    return out;
}

// n squares with 8 px between them: 96 for two, 0 for none. The layer builder steps by the same 44
// + 8.
double companionsWidth(int n) {
    return n * kRow + std::max(0, n - 1) * 8.0;
}

// At x = 1 the longer side gains 16 px, but never more than a quarter. A 280 px field grows to
// 296; a 44 px square would gain over a third and is held to 55. An empty rect is returned as it
// is, which avoids dividing by zero.
QRectF liftedRect(const QRectF& r, double x) {
    const double longest = std::max(r.width(), r.height());
    if (longest <= 0)
        return r;
    return scaledAbout(r, 1 + x * std::min(16 / longest, 0.25));
}

// The pane runs from its start rect to the field by growth, then swells by both lifts.
QRectF searchPaneRect(const SearchFrame& frame, const BarSearchLayout& layout,
                      const std::optional<SearchOrigin>& origin) {
    QRectF r0 = origin ? origin->at(frame[C::merge]) : layout.fallback;
    // In a bar with Cancel the closing pane heads for the leading button's place instead, while
    // Cancel takes the way to the search button's.
    if (origin && origin->leadingSquare && layout.hasCancel)
        r0 = lerpRect(r0, *origin->leadingSquare, frame[C::home]);
    return liftedRect(lerpRect(r0, layout.field, frame[C::growth]),
                      frame[C::lift] + frame[C::paneLift]);
}

// Size follows growth around the target's own height. Fully grown next to a pane at 72, a 44 px
// companion ends at 72 - 12 and so starts at 16, which is where barSearchLayout put it.
QRectF grownRect(const SearchFrame& frame, const QRectF& pane, const QRectF& target, bool leads,
                 bool rtl, const std::optional<QRectF>& home) {
    // The closing spring can dip below 0, which would give negative sizes.
    const double a = std::max(0.0, frame[C::growth]);
    const double o = lerp(22, -12, a);
    const double w = target.width() * a;
    const double h = target.height() * a;
    const double top = target.center().y() - h / 2;
    const bool atLeft = leads != rtl;
    // A leading view ends at the pane's left edge plus o, a trailing one starts at its right
    // edge minus o: inside the pane while small, 12 px outside it once grown.
    QRectF r =
        atLeft ? QRectF(pane.left() + o - w, top, w, h) : QRectF(pane.right() - o, top, w, h);
    // While closing, Cancel leaves the pane's edge and travels between its target and its home in
    // the bar.
    if (home)
        r = lerpRect(r, lerpRect(*home, target, a), frame[C::home]);
    return scaledAbout(liftedRect(r, frame[C::lift]), frame[C::companionScale]);
}

// The swell limit is that of liftedRect, measured on the width left after the lead has collapsed:
// 96 with a collapse of 52 gives 44 at full merge, so k is 0.25. That remaining width must stay
// above zero.
SearchSwell searchSwellOf(const SearchFrame& frame, double swell, double extent, double collapse,
                          const std::optional<SearchOrigin>& origin) {
    const double k = std::min(16 / (extent - collapse * frame[C::merge]), 0.25);
    SearchSwell out;
    out.scale = (1 + swell * k) * (origin ? frame[C::swellScale] : 1.0);
    out.dx = origin ? origin->toField() * frame[C::shift] : 0;
    return out;
}

// Cancel stays invisible for the first half of the move and is fully shown at 0.9; at 0.7 it is
// half visible.
double dockedCancelOpacity(double v) {
    return std::clamp((v - 0.5) / 0.4, 0.0, 1.0);
}

namespace {

using engine::make;
using engine::ViewPtr;

// Opacity x over a blur of sigma (1 - x) * 6.
ViewPtr blurredIn(double x, ViewPtr child) {
    const double sigma = (1 - x) * 6;
    // At full opacity no blur is needed, and a spring value above 1 would give a negative sigma.
    // Both leave out the filter.
    if (sigma > 0)
        child = make<engine::ImageFiltered>(engine::ImageFilter::blur(sigma, sigma), child);
    return make<engine::Opacity>(std::clamp(x, 0.0, 1.0), std::move(child));
}

// `child` laid out at `layout` and drawn onto `shown` (translation plus the width ratio).
ViewPtr placedAt(const QRectF& layout, const QRectF& shown, ViewPtr child) {
    // The child keeps its final layout and is only scaled when drawn, so its content does not
    // reflow as it grows. Height follows the width ratio; a target of zero width is drawn at scale
    // 0.
    const double scale = layout.width() > 0 ? shown.width() / layout.width() : 0;
    engine::Matrix t;
    t.translate(shown.center().x() - layout.center().x(), shown.center().y() - layout.center().y());
    return make<engine::Positioned>(
        engine::Positioned::Insets{
            layout.left(), layout.top(), {}, {}, layout.width(), layout.height()},
        make<engine::Transform>(
            t, make<engine::Transform>(QTransform::fromScale(scale, scale), std::move(child))));
}

bool isRtl(engine::BuildContext& c) {
    return engine::Directionality::of(c) == engine::TextDirection::rtl;
}

}  // namespace

namespace {

// Ignores its input: the channel of the motion's frame at the clock's value.
class SearchChannelTween final : public engine::Animatable<double> {
public:
    SearchChannelTween(std::shared_ptr<SearchMotion> motion, SearchChannel channel)
        : motion_(std::move(motion)), channel_(channel) {}
    // Reads through the motion's cache, so several channels on one clock cost a single frame per
    // tick.
    double transform(double t) const override { return motion_->frame(t)[channel_]; }

private:
    std::shared_ptr<SearchMotion> motion_;
    SearchChannel channel_;
};

}  // namespace

// For views that take an animation instead of being rebuilt, such as the glass fade of the bar
// layer.
engine::DoubleAnimationPtr searchChannelOf(std::shared_ptr<SearchMotion> motion,
                                           engine::AnimationControllerPtr clock,
                                           SearchChannel channel) {
    return engine::animateTween<double>(
        std::move(clock), std::make_shared<const SearchChannelTween>(std::move(motion), channel));
}

// `origin` and `swell` are called again on each tick, so they can return newly measured values
// without a rebuild from above. Either may be empty: no origin means no shift or swellScale, no
// swell function means 0.
ViewPtr searchSwell(std::shared_ptr<SearchMotion> motion, engine::AnimationControllerPtr clock,
                    double extent, double collapse,
                    std::function<std::optional<SearchOrigin>()> origin,
                    std::function<double(const SearchFrame&)> swell, ViewPtr child) {
    auto listenable = std::static_pointer_cast<engine::Listenable>(clock);
    return make<engine::AnimatedBuilder>(
        listenable,
        [motion, clock, extent, collapse, origin, swell](engine::BuildContext&,
                                                         const ViewPtr& c) -> ViewPtr {
            const SearchFrame& frame = motion->frame(clock->value());
            const SearchSwell s = searchSwellOf(frame, swell ? swell(frame) : 0.0, extent, collapse,
                                                origin ? origin() : std::nullopt);
            // At rest the child is returned without a transform around it.
            if (s.scale == 1 && s.dx == 0)
                return c;
            engine::Matrix t;
            t.translate(s.dx, 0);
            t.scale(s.scale, s.scale);
            return make<engine::Transform>(t, c);
        },
        std::move(child));
}

// Folds the lead away while it fades: its width is multiplied by 1 - merge, so a 44 px button
// takes 22 px at half merge. The clip cuts what no longer fits.
ViewPtr searchLead(std::shared_ptr<SearchMotion> motion, engine::AnimationControllerPtr clock,
                   ViewPtr button) {
    auto listenable = std::static_pointer_cast<engine::Listenable>(clock);
    return make<engine::AnimatedBuilder>(
        listenable,
        [motion, clock](engine::BuildContext&, const ViewPtr& c) -> ViewPtr {
            const SearchFrame& frame = motion->frame(clock->value());
            const double merge = frame[C::merge];
            ViewPtr shown = blurredIn(frame[C::glyphOpacity], c);
            if (merge <= 0)
                return shown;
            return make<engine::ClipRect>(make<engine::Align>(engine::Alignment::center(), shown,
                                                              std::clamp(1 - merge, 0.0, 1.0)));
        },
        std::move(button));
}

// Only fades and blurs; unlike searchLead, the glyph keeps its room in the bar.
ViewPtr searchGlyph(std::shared_ptr<SearchMotion> motion, engine::AnimationControllerPtr clock,
                    ViewPtr glyph) {
    auto listenable = std::static_pointer_cast<engine::Listenable>(clock);
    return make<engine::AnimatedBuilder>(
        listenable,
        [motion, clock](engine::BuildContext&, const ViewPtr& c) -> ViewPtr {
            return blurredIn(motion->frame(clock->value())[C::glyphOpacity], c);
        },
        std::move(glyph));
}

// `hidden` stops presses at once, independent of how far the fade has come, so a title or action
// that is still fading out cannot be pressed.
ViewPtr underBarSearch(std::shared_ptr<SearchMotion> motion, engine::AnimationControllerPtr clock,
                       SearchChannel channel, bool hidden, ViewPtr child) {
    auto listenable = std::static_pointer_cast<engine::Listenable>(clock);
    return make<engine::AnimatedBuilder>(
        listenable,
        [motion, clock, channel, hidden](engine::BuildContext&, const ViewPtr& c) -> ViewPtr {
            const double v = motion->frame(clock->value())[channel];
            return make<engine::IgnorePointer>(make<engine::Opacity>(std::clamp(v, 0.0, 1.0), c),
                                               hidden);
        },
        std::move(child));
}

ViewPtr buildBarSearchLayer(BarSearchLayer layer) {
    auto listenable = std::static_pointer_cast<engine::Listenable>(layer.clock);
    // Takes its copies of motion and clock before the layer is moved into `shared` below;
    // afterwards those pointers would be empty.
    const engine::DoubleAnimationPtr overBar =
        searchChannelOf(layer.motion, layer.clock, SearchChannel::overBar);
    auto shared = std::make_shared<const BarSearchLayer>(std::move(layer));
    return make<engine::AnimatedBuilder>(
        listenable, [shared, overBar](engine::BuildContext& c, const ViewPtr&) -> ViewPtr {
            const BarSearchLayer& l = *shared;
            // The layer outlives `searching` until the clock stops, so that the closing move is
            // drawn to its end.
            if (!l.searching && !l.clock->isAnimating())
                return make<engine::SizedBox>(0.0, 0.0);
            // A copy, not a reference: the layout callback below runs later, when the cached frame
            // may have been replaced.
            const SearchFrame frame = l.motion->frame(l.clock->value());
            const bool rtl = isRtl(c);
            const auto* media = orlith::MediaQuery::maybeOf(c);
            const engine::EdgeInsets pad = media ? media->padding : engine::EdgeInsets{};
            return make<engine::LayoutBuilder>([shared, frame, rtl, pad, overBar](
                                                   engine::BuildContext& lc,
                                                   const engine::BoxConstraints& box) -> ViewPtr {
                const BarSearchLayer& l = *shared;
                BarSearchGeometry g;
                g.width = box.maxWidth;
                g.height = box.maxHeight;
                // The geometry counts from the reading start, so the left and right safe-area
                // insets swap in right-to-left text.
                g.leadingInset = rtl ? pad.right : pad.left;
                g.trailingInset = rtl ? pad.left : pad.right;
                g.companionWidth = companionsWidth(static_cast<int>(l.companions.size()));
                g.cancel = l.cancel != nullptr;
                g.rtl = rtl;
                const BarSearchLayout layout = barSearchLayout(g);
                const QRectF pane = searchPaneRect(frame, layout, l.origin);
                const auto& scheme = orlith::BuildContextExtension::colorScheme(lc);

                std::vector<ViewPtr> children;
                // The field at the full width of F, aligned to the pane's start edge and
                // clipped by it.
                std::vector<ViewPtr> inPane{make<engine::PositionedDirectional>(
                    engine::PositionedDirectional::Insets{
                        0.0, 0.0, {}, {}, layout.field.width(), pane.height()},
                    blurredIn(frame[SearchChannel::fieldOpacity], l.field))};
                if (frame[SearchChannel::paneGlyph] > 0) {
                    inPane.push_back(engine::Positioned::fill(
                        blurredIn(frame[SearchChannel::paneGlyph],
                                  make<engine::Center>(make<orlith::GlyphIcon>(
                                      orlith::SearchField::magnifierGlyph(),
                                      orlith::GlyphIcon::Options{{}, 24.0, scheme.onSurface})))));
                }
                // A closing spring that dips below 0 can turn the pane's size negative, hence the
                // limits at 0.
                children.push_back(make<engine::Positioned>(
                    engine::Positioned::Insets{pane.left(),
                                               pane.top(),
                                               {},
                                               {},
                                               std::max(0.0, pane.width()),
                                               std::max(0.0, pane.height())},
                    make<orlith::ElasticPress>(
                        make<orlith::GooPane>(make<engine::ClipRSuperellipse>(
                            engine::Radius::circular(1000),
                            make<engine::Stack>(std::move(inPane)))),
                        orlith::ElasticPressOptions{}, l.fieldKey)));
                // Companions grow out of the pane's leading edge, Cancel out of its
                // trailing one.
                double x = layout.companions.left();
                // x counts in left-to-right steps and is mirrored within the row for right-to-left
                // text. With the row at 278 to 374, the first companion lands at 330 and the
                // second at 278.
                for (const auto& companion : l.companions) {
                    const QRectF target(
                        rtl ? layout.companions.right() - (x - layout.companions.left()) - 44 : x,
                        layout.companions.top(), 44, 44);
                    x += 44 + 8;
                    const QRectF shown = grownRect(frame, pane, target, true, rtl, {});
                    children.push_back(
                        placedAt(target, shown,
                                 blurredIn(frame[SearchChannel::companionOpacity], companion)));
                }
                if (l.cancel) {
                    std::optional<QRectF> home;
                    // Cancel shrinks towards the search slot only when the pane has a leading
                    // square to go to; otherwise it withdraws into the pane's edge.
                    if (l.origin && l.origin->leadingSquare)
                        home = l.origin->to;
                    const QRectF shown = grownRect(frame, pane, layout.cancel, false, rtl, home);
                    children.push_back(
                        placedAt(layout.cancel, shown,
                                 blurredIn(frame[SearchChannel::companionOpacity], l.cancel)));
                }
                const bool glass = orlith::LiquidGlassScope::of(lc);
                ViewPtr surface = make<orlith::GooSurface>(
                    glass ? std::optional(orlith::LiquidGlassStyle::regular(scheme)) : std::nullopt,
                    orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::card, scheme),
                    std::vector<engine::BoxShadow>{}, make<engine::Stack>(std::move(children)));
                surface = make<orlith::TonalButtonTheme>(true, glass, orlith::TonalButtonSize::bar,
                                                         surface);
                // The glass fade keeps the panes' backdrop right while the layer fades.
                surface = make<orlith::LiquidGlassFade>(overBar, surface);
                // Presses on the layer (pane, companions, Cancel) are presses on the field:
                // they keep its focus.
                surface =
                    engine::TapRegion::inGroup(engine::TapRegion::editableTextGroup(), surface);
                // Presses pass through as soon as the search ends, even while the closing move is
                // still drawn.
                return make<engine::IgnorePointer>(surface, !l.searching);
            });
        });
}

namespace {

// Keeps one controller between 0 (the field alone) and 1 (Cancel beside it), moved by changes of
// focus and text.
class DockedSearchState final : public engine::TickerProviderState<DockedSearch> {
public:
    // A field that already has focus or text starts with Cancel in place, with no animation. The
    // controller comes before the listeners because their callback uses it.
    void initState() override {
        shown_ = std::make_shared<engine::AnimationController>(
            *this, engine::AnimationController::Options{
                       target() ? 1.0 : 0.0, std::chrono::milliseconds(450), {}});
        listen();
    }
    void didUpdateView(const DockedSearch& old) override {
        if (old.controller != view().controller || old.focusNode != view().focusNode) {
            // The stored listener ids belong to the old view's objects, so they must be removed
            // there before listen() overwrites them.
            unlisten(old);
            listen();
        }
    }
    // Listeners go first, so that no change can reach the controller after its release. The
    // controller takes its ticks from this state and is therefore released before the base class
    // is disposed.
    void dispose() override {
        unlisten(view());
        shown_->stop();
        shown_.reset();
        State::dispose();
    }

    ViewPtr build(engine::BuildContext& c) override {
        const bool rtl = isRtl(c);
        const bool glass = orlith::LiquidGlassScope::of(c);
        const auto& scheme = orlith::BuildContextExtension::colorScheme(c);
        const bool dark = scheme.brightness == orlith::Brightness::dark;
        orlith::SearchField::Options field;
        field.controller = view().controller;
        field.focusNode = view().focusNode;
        field.height = DockedSearch::kHeight;
        field.onChanged = view().onSearch;
        const ViewPtr fieldView = make<orlith::ElasticPress>(
            make<orlith::GooPane>(make<orlith::SearchField>(std::move(field))),
            orlith::ElasticPressOptions{});
        orlith::IconButtonData cancel;
        cancel.glyph = orlith::SearchField::clearGlyph();
        auto onCancel = view().onCancel;
        cancel.onPressed = std::make_shared<const std::function<void()>>([onCancel] {
            if (onCancel)
                onCancel();
        });
        cancel.tooltip = orlith::UiLocalizations::of(c).cancel();
        // Cancel counts as part of the text field. Otherwise pressing it would take the focus, and
        // with empty text the button would be hidden before the press completes.
        const ViewPtr cancelView = engine::TapRegion::inGroup(
            engine::TapRegion::editableTextGroup(),
            make<orlith::TonalButtonTheme>(
                false, glass, orlith::TonalButtonSize::docked,
                make<orlith::AppBarActionButton>(
                    cancel, nullptr,
                    engine::valueKey(QString::fromLatin1(DockedSearch::kCancelKey)))));
        // Fixed at build time and captured by the animation builder, so a new target needs a
        // rebuild, which targetChanged() asks for.
        const bool hidden = !target();
        auto listenable = std::static_pointer_cast<engine::Listenable>(shown_);
        auto motion = make<engine::AnimatedBuilder>(
            listenable,
            [this, fieldView, cancelView, rtl, hidden](engine::BuildContext&,
                                                       const ViewPtr&) -> ViewPtr {
                const double v = searchCurve(shown_->value());
                // Frees 60 px at the field's end: 48 for the button and 12 between them.
                const double inset = std::max(0.0, v) * 60;
                engine::Matrix t;
                // The button slides in from 24 px beyond its place, on the side of the reading
                // end; at v = 0.5 it still has 12 px to go.
                t.translate((rtl ? -24 : 24) * (1 - v), 0);
                const ViewPtr button = make<engine::IgnorePointer>(
                    make<engine::Opacity>(
                        dockedCancelOpacity(v),
                        make<engine::Transform>(
                            t, make<engine::Transform>(
                                   QTransform::fromScale(std::max(0.0, v), std::max(0.0, v)),
                                   make<engine::SizedBox>(48.0, 48.0, cancelView),
                                   rtl ? engine::Alignment::centerRight()
                                       : engine::Alignment::centerLeft()))),
                    hidden);
                return make<engine::SizedBox>(
                    std::nullopt, DockedSearch::kHeight,
                    make<engine::Stack>(std::vector<ViewPtr>{
                        make<engine::PositionedDirectional>(
                            engine::PositionedDirectional::Insets{0.0, 0.0, inset, 0.0, {}, {}},
                            fieldView),
                        make<engine::PositionedDirectional>(
                            engine::PositionedDirectional::Insets{{}, 0.0, 0.0, {}, 48.0, 48.0},
                            button)}));
            });
        // Glass gets no drop shadow; the plain surface does, and uses another surface level in
        // dark mode.
        ViewPtr surface = make<orlith::GooSurface>(
            glass ? std::optional(orlith::LiquidGlassStyle::pill(scheme)) : std::nullopt,
            orlith::SurfaceLevelExt::colorOf(
                dark ? orlith::SurfaceLevel::block : orlith::SurfaceLevel::card, scheme),
            glass ? std::vector<engine::BoxShadow>{} : orlith::dockShadows(scheme), motion);
        const auto* media = orlith::MediaQuery::maybeOf(c);
        // The device's bottom inset comes on top of the usual 16 px margin.
        const double bottom = media ? media->padding.bottom : 0;
        return make<engine::Padding>(engine::EdgeInsets{16, 0, 16, 16 + bottom}, surface);
    }

    // Whether the field has focus or holds text.
    bool target() const {
        return (view().focusNode && view().focusNode->hasFocus()) ||
               (view().controller && !view().controller->text().isEmpty());
    }

private:
    void listen() {
        // The callback holds a weak handle, so a late notification for a state that is gone or
        // unmounted does nothing.
        auto self = weak(this);
        auto changed = [self] {
            if (auto* s = self.get(); s && s->mounted())
                s->targetChanged();
        };
        if (view().focusNode)
            focusListener_ = view().focusNode->addListener(changed);
        if (view().controller)
            textListener_ = view().controller->addListener(changed);
    }
    // Takes the view as a parameter because during an update view() is already the new one.
    // Clearing the ids makes a second call harmless.
    void unlisten(const DockedSearch& v) {
        if (v.focusNode && focusListener_)
            v.focusNode->removeListener(focusListener_);
        if (v.controller && textListener_)
            v.controller->removeListener(textListener_);
        focusListener_ = {};
        textListener_ = {};
    }
    void targetChanged() {
        const double to = target() ? 1.0 : 0.0;
        // With animations turned off the value jumps to its end. Otherwise it runs there, unless
        // it has already arrived, as with most keystrokes in a field that holds text.
        if (orlith::BuildContextExtension::disableAnimations(context()))
            shown_->setValue(to);
        else if (shown_->value() != to)
            shown_->animateTo(to);
        setState([] {});
    }

    engine::AnimationControllerPtr shown_;
    engine::ListenerId focusListener_{};
    engine::ListenerId textListener_{};
};

}  // namespace

std::shared_ptr<engine::StateBase> DockedSearch::createState() const {
    return std::make_shared<DockedSearchState>();
}

}  // namespace velquin
