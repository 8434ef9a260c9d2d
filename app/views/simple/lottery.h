#pragma once
// The daily draw: the sheet with the day's eight prize squares around the start button, the
// highlight that runs around them and slows down onto the won square, the result card and
// what happens after the sheet closes; and the entry button of the connection page.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/platform_lottery.h"
#include "base/task.h"
#include "engine/animation/animation.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// How the draw sheet and the history sheet close; no result is a plain dismissal.
enum class LotterySheetAction { store, connect, poster };
std::optional<LotterySheetAction> lotterySheetActionOf(const QVariant& result);
QVariant lotterySheetResult(LotterySheetAction action);

// Opens the draw sheet and acts on its result once it has closed: the Store, connecting, or
// the promotional poster's notification action.
base::Task<void> openLottery(engine::BuildContext& context, reactive::ViewRef& ref);

// The connect road after a draw: nothing while connected; an account that cannot connect is
// refreshed first, and the connection starts only when it still may.
struct LotteryConnectSteps {
    std::function<bool()> started;
    std::function<bool()> canConnect;
    std::function<bool()> mounted;
    std::function<base::Task<void>()> refresh;
    std::function<base::Task<void>()> toggle;
};
base::Task<void> lotteryConnect(LotteryConnectSteps steps);

// The highlight's moves of one landing on `target`, in milliseconds each, from the square it
// is on (none: not yet on one) after `ticks` moves of spinning: one full circuit and more, the
// waits growing with the square of the move's position, about 3 s from the tap altogether
// and never under 1.5 s.
std::vector<int64_t> lotteryLandingWaits(std::optional<int> from, int target, int64_t ticks);

inline constexpr int64_t kLotteryStepMs = 60;

class LotterySheet final : public engine::StatefulView {
public:
    explicit LotterySheet(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// One square of the grid; `cell` none is an empty square.
class LotteryCell final : public engine::StatelessView {
public:
    LotteryCell(std::optional<PlatformLotteryCell> cell, double side, bool active, bool won,
                engine::DoubleAnimationPtr flash, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          cell(std::move(cell)),
          side(side),
          active(active),
          won(won),
          flash(std::move(flash)) {}
    std::optional<PlatformLotteryCell> cell;
    double side;
    bool active;
    bool won;
    engine::DoubleAnimationPtr flash;  // none: at rest
    bool soldOut() const { return cell && !cell->available && !won; }
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The won square's scale and glow at flash time t in 0..1.
    static double scaleAt(double t);
    static double glowAt(double t);
};

// The centre of the grid: the gift and "Draw" while a draw can start, else a plain label.
class LotteryStartButton final : public engine::StatelessView {
public:
    LotteryStartButton(QString label, std::function<void()> onTap, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), label(std::move(label)), onTap(std::move(onTap)) {}
    QString label;
    std::function<void()> onTap;  // none: disabled
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The squares clockwise from the top-left corner around the start button.
class LotteryGrid final : public engine::StatelessView {
public:
    LotteryGrid(std::vector<PlatformLotteryCell> cells, std::optional<int> active, bool settled,
                engine::DoubleAnimationPtr flash, QString startLabel, std::function<void()> onStart,
                engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          cells(std::move(cells)),
          active(active),
          settled(settled),
          flash(std::move(flash)),
          startLabel(std::move(startLabel)),
          onStart(std::move(onStart)) {}
    std::vector<PlatformLotteryCell> cells;
    std::optional<int> active;
    bool settled;
    engine::DoubleAnimationPtr flash;
    QString startLabel;
    std::function<void()> onStart;  // none: disabled
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kMaxSide = 360;
    static constexpr double kGap = 8;
    // The square of each grid position, row by row; -1 is the start button.
    static const int kLayout[9];
};

// The connection page's way to the draw: shown while the draw is offered, with a dot while a
// chance is left, shaking once per visit of the connection page.
class LotteryEntryButton final : public engine::StatefulView {
public:
    LotteryEntryButton(bool floating = false, double bottomGap = 0, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), floating(floating), bottomGap(bottomGap) {}
    bool floating;
    double bottomGap;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The glyph's turn at shake time v in 0..1, in radians.
    static double turnAt(double v);
};

}  // namespace velquin
