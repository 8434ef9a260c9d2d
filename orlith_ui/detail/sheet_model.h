#pragma once
// The whole state of one snap bottom sheet: its two stops, its height, what it is doing
// (resting, held, settling under a spring) and the rules that turn drags, releases and wheel
// steps into height and presentation changes. Plain logic over a frame ticker, so the views
// only lay out what it says.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

#include "engine/foundation/listenable.h"
#include "engine/scheduler/ticker.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/sheet_navigator.h"

namespace orlith::detail {

// Natural angular frequency of every sheet spring, settling and presentation.
inline const double kSheetOmega = 18.257418583505537;

struct SheetTolerance {
    double distance, time, velocity;
};
inline constexpr SheetTolerance kSettleTolerance{0.5, 0.001, 10};
inline constexpr SheetTolerance kPresentationTolerance{0.001, 0.001, 0.02};

// A damped spring around `target`: critically damped at damping >= 1, under-damped below.
class SheetSpring {
public:
    SheetSpring(double target, double damping, double startOffset, double startVelocity,
                SheetTolerance tolerance);
    double x(double t) const;
    double dx(double t) const;
    bool isDone(double t) const;

private:
    double offsetAt(double t) const;
    double target_, damping_, x0_, v0_;
    SheetTolerance tolerance_;
    double damped_;
};

// (damping ratio, start velocity) of a spring covering `delta` with velocity `v`.
struct SheetLaunch {
    double damping, velocity;
};
SheetLaunch launchSheetSpring(bool settling, double delta, double v);

// What the model asks of its route: the presentation value and the three moves on it.
class SheetModelRoute {
public:
    virtual ~SheetModelRoute() = default;
    virtual double presentation() const = 0;
    // The route is being popped.
    virtual bool closing() const = 0;
    virtual void dragPresentation(double value) = 0;
    virtual void restorePresentation(double velocity) = 0;
    virtual void closeRoute(double velocity) = 0;
};

struct SheetResting {
    int stop = 0;
};
struct SheetHolding {
    double height = 0, stretch = 0;
    bool byFinger = false;
};
struct SheetSettling {
    int stop = 0;
    double offset = 0, velocity = 0, damping = 1;
};
using SheetActivity = std::variant<SheetResting, SheetHolding, SheetSettling>;

class SheetModel final : public engine::ChangeNotifier {
public:
    static constexpr std::array<double, 2> kStopFractions{0.5625, 0.9};
    static constexpr double kEps = 1e-10;
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    SheetModel(SheetModelRoute& route, engine::TickerProvider& tickers, bool fitsContent);
    ~SheetModel() override;

    std::array<double, 2> stops() const;
    double minHeight() const { return stops()[0]; }
    double height() const { return heightIn(stops()); }
    double top() const;
    double stretchExtent(double upper) const;
    double tallestRoom() const;
    double reach() const;
    double floatAmount() const;
    bool isOpen() const;
    // The view's scale while floating: 1 − 16·float/W, floored at 0.5.
    double scaleNow() const;
    double slackFor(double contentHeight) const;
    const SheetActivity& activity() const { return activity_; }

    double fingerDown();
    // Finger delta in local units (positive = up); returns the part consumed.
    double dragBy(double delta, bool stretches = false);
    void dragEnd(double velocity);
    void settleTowards(double direction);
    void stop();

    // Layout.
    double beginLayout(double viewportHeight, double viewportWidth, double keyboard);
    bool releaseLimit();
    void fitContent();
    void endLayout(const std::optional<DisplayRadii>& display);
    void measured(double height, double measuringHeight);
    void syncLift();

    bool fitsContent() const { return fitsContent_; }
    double limit = 0;
    std::optional<double> measureRequest;
    double contentExtent = 0;
    double contentHeight() const { return contentHeight_; }
    double viewportHeight() const { return viewportHeight_; }
    double keyboard() const { return keyboard_; }

    engine::ValueNotifier<bool> settling{false};
    engine::ValueNotifier<bool> open{false};
    engine::ValueNotifier<double> overhang{0.0};
    engine::ValueNotifier<BorderRadius> corners{BorderRadius{}};

private:
    double heightIn(const std::array<double, 2>& stops) const;
    double screenScale() const;
    double dragScreen(bool stretches, double x);
    void dragEndScreen(double v);
    void settleTo(int stop, double v);
    void tick();
    void hold(bool byFinger);
    void rest(int stop);
    void stopTicker();
    void changed();
    void closeAt(double v, double m);
    void measureBeforeMoving();
    bool refit(double c);
    void keepSettlingFrom(double previousHeight);
    void syncOpen();
    void syncCorners(const std::optional<DisplayRadii>& display);
    bool closingNow() const { return route_.closing(); }

    SheetModelRoute& route_;
    bool fitsContent_;
    std::unique_ptr<engine::Ticker> ticker_;
    std::optional<engine::Duration> lastTick_;
    bool openSyncPending_ = false, cornersSyncPending_ = false, draggedBelow_ = false;
    double viewportHeight_ = 0, viewportWidth_ = 0, keyboard_ = 0;
    double contentHeight_ = kInf;
    double filledHeight_ = 0;
    double wantedLimit_ = 0;
    SheetActivity activity_ = SheetResting{0};
    std::optional<double> fingerScale_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlith::detail
