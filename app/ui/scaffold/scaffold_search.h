#pragma once
// The scaffold's search: the motion that turns the bar's search button into the field and back,
// and the geometry of the views that draw it (the in-bar layer, the swelling bar items and the
// field docked at the foot of a page).
//
// The motion is a pure function of the current move and the seconds since it began: every frame
// is a record of 18 channels, each driving one visual property. A move starts from whatever
// frame was on screen, so a reversal never jumps.

#include <QRectF>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/animation/animation.h"
#include "engine/animation/simulation.h"
#include "engine/focus/focus_manager.h"
#include "engine/text/value.h"
#include "engine/views/framework.h"

namespace velquin {

// How a closing move returns to the button.
enum class SearchReturn { group, morph, droplet, pinch };

enum class SearchChannel : std::size_t {
    growth,            // pane from the origin (0) to the full field (1); may overshoot
    merge,             // origin from `from` (0) to `to` (1)
    overBar,           // opacity of the whole bar search layer
    titleOpacity,      // the title under search
    actionsOpacity,    // bar actions under search
    companionOpacity,  // views grown beside the field
    fieldOpacity,      // the field's content in the pane
    glyphOpacity,      // the search button's glyph
    actionSwell,       // extra swell of the lead slot
    leadingOpacity,    // leading button under search
    home,              // blend of pane and Cancel toward the leading button
    lift,              // enlargement of pane, companions and swelling buttons
    leadOpacity,       // the lead slot under search
    paneGlyph,         // a search glyph inside the pane
    paneLift,          // extra enlargement of the pane
    shift,             // share of the way from the lone button toward the field
    swellScale,        // scale of the lone search button
    companionScale,    // scale of the companions
};
inline constexpr std::size_t kSearchChannelCount = 18;

struct SearchFrame {
    std::array<double, kSearchChannelCount> values{};

    double operator[](SearchChannel c) const { return values[static_cast<std::size_t>(c)]; }
    double& operator[](SearchChannel c) { return values[static_cast<std::size_t>(c)]; }
    bool operator==(const SearchFrame&) const = default;

    static const SearchFrame& closed();
    static const SearchFrame& open();
};

// The springs of the growth channel (mass 1).
const engine::SpringDescription& searchSpring();       // opening
const engine::SpringDescription& searchMorphSpring();  // closing by `morph`
const engine::SpringDescription& searchCloseSpring();  // closing by `group` and `pinch`

// The kit's spring curve over `searchSpring` with a span of 0.45 s: the docked Cancel's curve.
double searchCurve(double t);

// One open or close request: the frame it started from and the spring of its growth.
class SearchMove {
public:
    // At rest, open or closed; a jump lands here.
    static SearchMove rest(bool opening);
    // The move that replaces `previous` at `t` seconds into it.
    static SearchMove following(const SearchMove& previous, double t, bool opening,
                                SearchReturn kind);

    bool opening() const { return opening_; }
    SearchReturn kind() const { return kind_; }
    const SearchFrame& start() const { return start_; }
    double delay() const { return delay_; }
    bool hasSpring() const { return spring_ != nullptr; }

    // The end of the timeline: 0.29 s opening; 0.55, 0.75, 0.8, 0.7 s closing by kind.
    double timelineEnd() const;

    double growthAt(double t) const;
    double growthVelocityAt(double t) const;
    bool growthSettledAt(double t) const;
    bool isDoneAt(double t) const;
    SearchFrame at(double t) const;

private:
    SearchMove(bool opening, SearchReturn kind, SearchFrame start,
               std::shared_ptr<const engine::SpringSimulation> spring, double delay)
        : opening_(opening),
          kind_(kind),
          start_(start),
          spring_(std::move(spring)),
          delay_(delay) {}

    SearchFrame opening(double t) const;
    SearchFrame closing(double t) const;

    bool opening_;
    SearchReturn kind_;
    SearchFrame start_;
    std::shared_ptr<const engine::SpringSimulation> spring_;
    double delay_;
};

// The current move and a one-entry frame cache; the clock (seconds since the move began) is
// owned by whoever ticks it.
class SearchMotion {
public:
    const SearchMove& move() const { return move_; }
    // Starts a move at `t` seconds into the current one; the new move's clock starts at 0.
    void moveTo(double t, bool opening, SearchReturn kind);
    void jumpTo(bool opening);
    // The frame at `t`, computed once per (move, t).
    const SearchFrame& frame(double t);
    bool isDoneAt(double t) const { return move_.isDoneAt(t); }
    // How often a frame was computed (the cache's misses).
    std::size_t computations() const { return computations_; }

private:
    SearchMove move_ = SearchMove::rest(false);
    std::size_t generation_ = 0;
    std::optional<std::pair<std::size_t, double>> cachedAt_;
    SearchFrame cached_;
    std::size_t computations_ = 0;
};

// Which way a closing move returns: a button in a two-button group (or no measured origin)
// collapses by `group`; a lone button by `morph` on a wide bar, else by `pinch` with a leading
// button and `droplet` without.
SearchReturn searchReturnFor(bool hasOrigin, bool single, bool compactBar, bool hasLeadingSquare);

// Where the pane grows from, in the bar stack's coordinates.
struct SearchOrigin {
    QRectF from;  // the lead slot with the search button
    QRectF to;    // the lead slot without it
    std::optional<QRectF> leadingSquare;
    bool single = false;
    std::optional<QRectF> field;  // the pane when search was left

    QRectF at(double t) const;
    double toField() const;
    SearchOrigin withField(std::optional<QRectF> f) const;

    // From the measured boxes: the lead slot, the search button inside a group (none when it
    // stands alone) and the leading button.
    static SearchOrigin of(const QRectF& slot, std::optional<QRectF> searchLead,
                           std::optional<QRectF> leading);
};

// The rectangles of the in-bar search layer, in screen terms (mirrored in right-to-left text).
struct BarSearchLayout {
    QRectF field;       // F
    QRectF companions;  // C
    QRectF cancel;      // K (only meaningful with a Cancel button)
    QRectF fallback;    // the 44 x 44 origin when none was measured
    bool hasCancel = false;
};

struct BarSearchGeometry {
    double width = 0;
    double height = 0;
    double leadingInset = 0;   // safe-area padding on the leading side
    double trailingInset = 0;  // on the trailing side
    double companionWidth = 0;
    bool cancel = false;  // a compact bar
    bool rtl = false;
};

BarSearchLayout barSearchLayout(const BarSearchGeometry& g);

// The width of n companion buttons of 44 with 8-px gaps.
double companionsWidth(int n);

// R scaled about its centre by 1 + x · min(16 / longest side, 0.25).
QRectF liftedRect(const QRectF& r, double x);

// The pane rectangle of a frame: from the origin (or fallback square) to the field by growth,
// lifted by lift + paneLift.
QRectF searchPaneRect(const SearchFrame& frame, const BarSearchLayout& layout,
                      const std::optional<SearchOrigin>& origin);

// A companion or the Cancel button grown toward `target` out of `pane`'s leading or trailing
// edge, blended toward `home` when given.
QRectF grownRect(const SearchFrame& frame, const QRectF& pane, const QRectF& target, bool leads,
                 bool rtl, const std::optional<QRectF>& home);

// The swell of a bar item: scale about its centre and horizontal shift.
struct SearchSwell {
    double scale = 1;
    double dx = 0;
};
SearchSwell searchSwellOf(const SearchFrame& frame, double swell, double extent, double collapse,
                          const std::optional<SearchOrigin>& origin);

// The docked Cancel button's opacity for a shown value v: it appears from 0.5 to 0.9.
double dockedCancelOpacity(double v);

// The clock of a move, for the scaffold's unbounded controller: its value is the seconds since
// the move began, and it stops once the move is done.
class SearchClock final : public engine::Simulation {
public:
    explicit SearchClock(SearchMove move)
        : engine::Simulation(engine::Tolerance{0.001, 0.001, 0.001}), move_(std::move(move)) {}
    double x(double time) const override { return time; }
    double dx(double) const override { return 1; }
    bool isDone(double time) const override { return move_.isDoneAt(time); }

private:
    SearchMove move_;
};

// One channel of the motion's current frame as an animation of the clock.
engine::DoubleAnimationPtr searchChannelOf(std::shared_ptr<SearchMotion> motion,
                                           engine::AnimationControllerPtr clock,
                                           SearchChannel channel);

// A bar item that swells with the motion: scaled about its centre and shifted toward the field
// by `searchSwellOf` of the swell `swell` picks from the frame. `origin` (may be empty) gives
// the measured origin of a lone search button.
engine::ViewPtr searchSwell(std::shared_ptr<SearchMotion> motion,
                            engine::AnimationControllerPtr clock, double extent, double collapse,
                            std::function<std::optional<SearchOrigin>()> origin,
                            std::function<double(const SearchFrame&)> swell, engine::ViewPtr child);

// The search button inside its two-button group: it narrows by 1 − merge (clipped while it
// does) and its glyph fades in and out of a blur with glyphOpacity.
engine::ViewPtr searchLead(std::shared_ptr<SearchMotion> motion,
                           engine::AnimationControllerPtr clock, engine::ViewPtr button);

// The glyph of a lone search button, faded in and out of a blur with glyphOpacity.
engine::ViewPtr searchGlyph(std::shared_ptr<SearchMotion> motion,
                            engine::AnimationControllerPtr clock, engine::ViewPtr glyph);

// A bar item faded by one channel of the motion; while `hidden` it takes no taps.
engine::ViewPtr underBarSearch(std::shared_ptr<SearchMotion> motion,
                               engine::AnimationControllerPtr clock, SearchChannel channel,
                               bool hidden, engine::ViewPtr child);

// The in-bar search layer: the field pane grown out of the search button, the companions
// beside it and, on a compact bar, the Cancel button. Draws nothing while search is off and
// the motion idle.
struct BarSearchLayer {
    std::shared_ptr<SearchMotion> motion;
    engine::AnimationControllerPtr clock;
    bool searching = false;
    bool compact = false;
    std::optional<SearchOrigin> origin;
    std::vector<engine::ViewPtr> companions;
    engine::ViewPtr cancel;  // compact bars only
    engine::ViewPtr field;
    engine::KeyPtr fieldKey;
};
engine::ViewPtr buildBarSearchLayer(BarSearchLayer layer);

// The field docked at the foot of a page, with its Cancel button sliding in while the field has
// focus or text.
class DockedSearch final : public engine::StatefulView {
public:
    DockedSearch(engine::TextEditingControllerPtr controller, engine::FocusNode* focusNode,
                 std::function<void(const QString&)> onSearch, std::function<void()> onCancel,
                 engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          controller(std::move(controller)),
          focusNode(focusNode),
          onSearch(std::move(onSearch)),
          onCancel(std::move(onCancel)) {}
    engine::TextEditingControllerPtr controller;
    engine::FocusNode* focusNode;
    std::function<void(const QString&)> onSearch;
    std::function<void()> onCancel;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kHeight = 48;
    static constexpr const char* kCancelKey = "scaffold-search-cancel";
};

}  // namespace velquin
