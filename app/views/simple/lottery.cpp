/*
 * Runs a prize draw on a ring of eight squares and offers a button that opens it and shakes while
 * a chance is waiting. The sheet's state sends the draw, moves a light round the ring until the
 * answer comes, slows it onto the won square, flashes that square and then shows the result card.
 * Sheets close with a small integer standing for a follow-up action, which openLottery reads and
 * carries out only after the sheet is gone. Work that waits holds a weak reference to its state
 * and checks it after each wait, because the page can close at any point. The free functions for
 * timing and connecting keep no state, and the squares are drawn purely from the values handed to
 * them.
 */
#include "app/views/simple/lottery.h"

#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/enum/page_label.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/simple_connection.h"
#include "app/providers/app.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/platform_notifications.h"
#include "app/providers/platform_session.h"
#include "app/providers/state/connection.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/network_image.h"
#include "app/view_pieces/platform_notice_strip.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/simple/account.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/lottery_history.h"
#include "app/views/simple/lottery_prize.h"
#include "app/views/simple/me.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/style.h"
#include "base/completer.h"
#include "base/timer.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/ticker_mode_tickers.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/route_motion_hold.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/surface.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;

// Widest the sheet's column grows; on a wider window it stays centred at this width.
constexpr double kMaxWidth = 480;
constexpr auto kFlash = std::chrono::milliseconds(700);
constexpr auto kShake = std::chrono::milliseconds(700);

engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}
engine::KeyPtr vkey(const char* name) {
    return engine::valueKey(QString::fromLatin1(name));
}

// Aligning to the top centre lets the child be narrower than the space it is given, so the width
// cap takes effect. Height is left unbounded because the child sits in a scroll view.
ViewPtr centred(ViewPtr child, double maxWidth = kMaxWidth) {
    return make<engine::Align>(
        engine::Alignment::topCenter(),
        make<engine::ConstrainedBox>(engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                                     std::move(child)));
}

ViewPtr centredText(const QString& text, engine::TextStyle style, engine::KeyPtr key = nullptr) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.align = engine::TextAlign::center;
    return make<engine::Text>(text, o, std::move(key));
}

engine::Color engineColor(orlith::Color c) {
    return orlith::toEngineColor(c);
}

// Without an action the route is popped with an invalid QVariant, which lotterySheetActionOf reads
// as "nothing to do", the same as a sheet that was simply dismissed.
void closeWith(engine::BuildContext& context, std::optional<LotterySheetAction> action) {
    if (engine::NavigatorState* navigator = engine::Navigator::of(context))
        navigator->pop(action ? lotterySheetResult(*action) : QVariant());
}

// The first item of the feed with an image.
const PlatformNotificationItem* posterOf(const PlatformNotificationState& state) {
    // Items with a missing or an empty image address are passed over. The pointer returned points
    // into `state`, so it must not be kept beyond the use of that state.
    for (const PlatformNotificationItem& item : state.items)
        if (item.imageUrl && !item.imageUrl->empty())
            return &item;
    return nullptr;
}

// A state that reads providers and makes tickers for its animations, muted where an
// enclosing TickerMode is off (a route below another, a hidden page).
template <class V>
class TickingConsumerState : public reactive::ConsumerState<V>, public engine::TickerProvider {
public:
    // Tickers are made through tickers_ rather than directly, so that the three overrides below
    // can mute and resume them together.
    std::unique_ptr<engine::Ticker> createTicker(engine::TickerCallback onTick) override {
        return tickers_.create(this->context(), std::move(onTick));
    }
    // The enclosing TickerMode may be another one or have changed its value, so it is looked up
    // again, after the base class has done its own part.
    void didChangeDependencies() override {
        reactive::ConsumerState<V>::didChangeDependencies();
        tickers_.follow(this->context());
    }
    // Undoes the pause of deactivate() when the element is put back in the tree, perhaps under a
    // different TickerMode.
    void activate() override {
        reactive::ConsumerState<V>::activate();
        tickers_.follow(this->context());
    }
    // Pauses before the base class runs, so no tick reaches a state that is leaving the tree.
    void deactivate() override {
        tickers_.pause();
        reactive::ConsumerState<V>::deactivate();
    }

private:
    engine::TickerModeTickers tickers_;
};

// A tappable notification image that fills the width it gets. It holds its own copy of the item,
// so a feed that changes later does not pull the data from under it.
class Poster final : public engine::StatelessView {
public:
    Poster(PlatformNotificationItem item, std::function<void()> onTap, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), item(std::move(item)), onTap(std::move(onTap)) {}
    PlatformNotificationItem item;
    std::function<void()> onTap;

    ViewPtr build(engine::BuildContext&) const override {
        const QString url = QString::fromStdString(item.imageUrl.value_or(""));
        engine::SemanticsConfiguration s;
        s.isButton = true;
        s.isImage = true;
        s.label = QString::fromStdString(item.title);
        s.mergesDescendants = true;
        engine::GestureCallbacks tap;
        tap.onTap = onTap;
        return make<engine::Semantics>(
            s, make<engine::GestureDetector>(
                   tap, make<engine::LayoutBuilder>(
                            [url](engine::BuildContext&, const engine::BoxConstraints& c) {
                                return make<NetworkImage>(url, c.maxWidth, 20, 1200);
                            })));
    }
};

// A message with a retry button beneath it, shown in place of the grid when loading failed and
// there is nothing to show.
class Notice final : public engine::StatelessView {
public:
    Notice(QString message, std::function<void()> onRetry, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), message(std::move(message)), onRetry(std::move(onRetry)) {}
    QString message;
    std::function<void()> onRetry;

    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        orlith::LabelButtonOptions retry;
        retry.onTap = onRetry;
        return inviteColumn(
            {centredText(message, simpleTextStyleOf(context, SimpleTextStyle::body, true)),
             make<engine::Center>(make<orlith::TextButton>(retry, make<engine::Text>(l10n.retry()),
                                                           vkey("lottery-retry")))},
            8);
    }
};

using ActiveCell = engine::ValueNotifier<std::optional<int>>;

// State of the open sheet. A draw passes through three phases: drawing_ set with the light
// running, landed_ set as well while the won square flashes, then drawing_ cleared with either
// result_ or drawError_ filled. build() derives all it shows from these and the provider's value.
class LotterySheetState final : public TickingConsumerState<LotterySheet> {
public:
    // The timer goes first, since its callbacks use `this`. With it stopped, step() would never
    // finish the landing, so the completer is completed here to let a suspended draw() resume,
    // find the state gone and end. The controller is dropped before the base class because this
    // state is its ticker provider.
    void dispose() override {
        stepTimer_.stop();
        if (landing_)
            landing_->complete();
        flash_.reset();
        TickingConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformLotteryViewState& view = ref.watch(platformLotteryProvider);
        const bool started = ref.watch(isStartProvider);
        const PlatformNotificationItem* poster = nullptr;
        const PlatformNotificationState& feed = ref.watch(platformNotificationsProvider);
        poster = posterOf(feed);
        const PlatformLotteryState* state = view.data ? &*view.data : nullptr;

        // The draw made in this sheet comes first, otherwise the last one in today's list. It
        // decides which square stays lit and what the start button says.
        std::optional<PlatformLotteryDraw> latest = result_;
        if (!latest && state && !state->today.empty())
            latest = state->today.back();
        // No card while a draw runs, so the outcome is not given away before the light lands. A
        // draw from earlier today gets its card only once no chance is left: with one draw made
        // and one chance remaining the sheet opens on the grid alone, with none remaining it opens
        // with that draw's card.
        std::optional<PlatformLotteryDraw> shown;
        if (!drawing_)
            shown = result_ ? result_ : (state && state->chances == 0 ? latest : std::nullopt);

        std::vector<ViewPtr> parts;
        // Data wins over an error: when a refresh fails but earlier data is there, the grid stays
        // and the error is not shown. Data with the lottery switched off matches none of the
        // branches, so neither grid, notice nor spinner appears.
        if (state && state->enabled) {
            parts.push_back(grid(context, *state, latest));
        } else if (!state && view.error) {
            PlatformLottery* lottery = &ref.notifier(platformLotteryProvider);
            parts.push_back(make<Notice>(
                *view.error, [lottery] { lottery->refresh().detach(); }, vkey("lottery-error")));
        } else if (!state) {
            parts.push_back(make<engine::Center>(make<orlith::ActivityIndicator>()));
        }
        // A failed draw is kept apart from the provider's loading error above: it appears under a
        // grid that is still usable.
        if (drawError_) {
            const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
            parts.push_back(centredText(
                *drawError_,
                withColor(simpleTextStyleOf(context, SimpleTextStyle::body), scheme.error),
                vkey("lottery-draw-error")));
        }
        if (shown) {
            engine::BuildContext* c = &context;
            // The key lets revealResult() find the card's element after the frame that first
            // builds it.
            parts.push_back(make<engine::KeyedSubtree>(
                // The 20 under the card come into view with it.
                make<engine::Padding>(
                    engine::EdgeInsets{0, 0, 0, 4},
                    make<LotteryResultCard>(
                        *shown, state ? state->day : std::nullopt,
                        primaryAction(context, ref, *shown, state, started),
                        [c] { closeWith(*c, LotterySheetAction::store); },
                        vkey(QStringLiteral("lottery-result-%1").arg(shown->id)))),
                resultKey_));
            // The poster only accompanies a result; before and during a draw it stays out.
            if (poster) {
                parts.push_back(make<Poster>(
                    *poster, [c] { closeWith(*c, LotterySheetAction::poster); },
                    vkey("lottery-poster")));
            }
        }
        if (state && state->enabled) {
            parts.push_back(centredText(l10n.lotteryRules(),
                                        simpleTextStyleOf(context, SimpleTextStyle::caption, true),
                                        vkey("lottery-rules")));
            if (state->audience == PlatformLotteryAudience::free) {
                engine::BuildContext* c = &context;
                orlith::LabelButtonOptions upsell;
                upsell.onTap = [c] { closeWith(*c, LotterySheetAction::store); };
                parts.push_back(make<engine::Center>(make<orlith::TextButton>(
                    upsell, centredText(l10n.lotteryUpsell(), {}), vkey("lottery-upsell"))));
            }
        }

        // The insets are padding inside the scroll view, not around it, so the content can scroll
        // beneath the bar and the bottom edge while its first and last parts can still be brought
        // clear of them.
        const double top = orlith::BuildContextExtension::contentTopPadding(context);
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        ViewPtr body = make<engine::CustomScrollView>(
            std::vector<ViewPtr>{make<engine::SliverPadding>(
                engine::EdgeInsets{18, top, 18, bottom + 20},
                make<engine::SliverToBoxAdapter>(centred(inviteColumn(std::move(parts), 16))))},
            engine::ScrollViewOptions{}, vkey("lottery-scroll"));

        Scaffold::Options options;
        orlith::IconButtonData history;
        history.glyph = MeGlyphs::history();
        history.tooltip = l10n.lotteryHistory();
        // Made once and kept, so each rebuild hands the bar action the same callback object
        // instead of a new one.
        if (!historyTap_)
            historyTap_ = std::make_shared<const std::function<void()>>([this] { openHistory(); });
        history.onPressed = historyTap_;
        options.actions.push_back(history);
        return make<Scaffold>(body, l10n.lotteryTitle(), options);
    }

private:
    // Builds the grid so that a step of the light rebuilds only the inside of the AnimatedBuilder.
    // Everything but the active square is captured by value here, so any other change needs a
    // setState() to show.
    ViewPtr grid(engine::BuildContext& context, const PlatformLotteryState& state,
                 const std::optional<PlatformLotteryDraw>& latest) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        QString label;
        std::function<void()> onStart;
        if (drawing_) {
            // onStart stays empty here and in the next branch; LotteryStartButton takes an empty
            // callback to mean disabled, which also blocks a second tap during a draw.
            label = l10n.lotteryOpening();
        } else if (state.chances < 1) {
            label = l10n.lotteryComeBackTomorrow();
        } else {
            // After winning an extra draw the button invites another go; in other cases with a
            // chance left it shows the plain start text.
            label = latest && latest->kind == PlatformLotteryKind::extraDraw
                        ? l10n.lotteryDrawAgain()
                        : l10n.lotteryStart();
            onStart = [this] { draw().detach(); };
        }
        // While drawing, the squares are those copied when the draw began, so a provider update
        // that arrives with the answer cannot change labels or availability under the moving
        // light.
        std::vector<PlatformLotteryCell> cells = drawing_ && spinCells_ ? *spinCells_ : state.cells;
        const std::optional<int> settledCell = latest ? latest->cell : std::nullopt;
        const bool drawing = drawing_;
        const bool landed = landed_;
        engine::DoubleAnimationPtr flash = flash_;
        std::shared_ptr<ActiveCell> active = activeCell_;
        return make<engine::RepaintBoundary>(make<engine::AnimatedBuilder>(
            active, [=](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                // During a draw the lit square follows the notifier and counts as won only after
                // landing. At rest it is the latest draw's square, won at once; a draw without a
                // square leaves the whole ring unlit.
                return make<LotteryGrid>(cells, drawing ? active->value() : settledCell,
                                         drawing ? landed : settledCell.has_value(), flash, label,
                                         onStart, vkey("lottery-grid"));
            }));
    }

    // Picks the result card's main button. An extra draw that can still be used gets none, because
    // the grid's start button is the next step. With the connection already running the button
    // only closes the sheet; otherwise it closes it with the request to connect.
    std::optional<LotteryResultAction> primaryAction(engine::BuildContext& context,
                                                     reactive::ViewRef& ref,
                                                     const PlatformLotteryDraw& draw,
                                                     const PlatformLotteryState* state,
                                                     bool started) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        if (draw.kind == PlatformLotteryKind::extraDraw && state && state->chances > 0)
            return std::nullopt;
        engine::BuildContext* c = &context;
        if (started)
            return LotteryResultAction{l10n.confirm(), [c] { closeWith(*c, std::nullopt); }};
        // Worked out once, when first needed, and then kept with read() instead of watch(), so an
        // account update that follows the draw does not switch the button's text while the user is
        // looking at it.
        if (!exhausted_) {
            const bool signedIn = ref.notifier(platformAccountProvider).token().has_value();
            exhausted_ =
                SimpleAccountPresentation(ref.read(platformAccountProvider), signedIn).status() ==
                SimpleAccountStatus::exhausted;
        }
        return LotteryResultAction{
            *exhausted_ ? l10n.lotteryContinueConnect() : l10n.lotteryConnectNow(),
            [c] { closeWith(*c, LotterySheetAction::connect); }};
    }

    void openHistory() {
        if (!mounted())
            return;
        openHistoryRun().detach();
    }
    // Shows the history on top of this sheet. If the history closes with an action, this sheet
    // closes with the same one, so it travels down to openLottery, which is the one place that
    // carries actions out.
    base::Task<void> openHistoryRun() {
        auto self = weak(this);
        base::Task<QVariant> closed = orlith::showFormSheet(
            context(), [](engine::BuildContext&) { return make<LotteryHistorySheet>(); });
        const QVariant result = co_await std::move(closed);
        // The sheet below may have been closed while the history was open; its context must not be
        // used then.
        if (!self || !self->mounted())
            co_return;
        if (const auto action = lotterySheetActionOf(result))
            closeWith(self->context(), *action);
    }

    // Creates the controller at the first landing and reuses it for later draws. Until then flash_
    // is null and LotteryCell draws a won square without animation.
    engine::AnimationControllerPtr flash() {
        if (!flash_) {
            engine::AnimationController::Options o;
            o.duration = kFlash;
            flash_ = std::make_shared<engine::AnimationController>(*this, o);
        }
        return flash_;
    }

    // Moves the light one square on round the ring: 7 goes to 0, and no square yet counts as -1
    // and so also goes to 0. ticks_ counts the moves, from which lotteryLandingWaits works out how
    // long the light has been running.
    void advance() {
        ++ticks_;
        activeCell_->setValue((activeCell_->value().value_or(-1) + 1) % 8);
    }

    // One draw from tap to result. The request and the light start together; the answer decides
    // where the light lands, and the result is published only after the landing and the flash.
    // With animations disabled, or a win that names no square, it goes straight from the answer to
    // the result.
    base::Task<void> draw() {
        // drawing_ is set below before the first wait, so a second call made meanwhile ends here
        // and no second request is sent.
        if (drawing_)
            co_return;
        auto self = weak(this);
        const bool animate = !orlith::BuildContextExtension::disableAnimations(context());
        // Rewinds the controller left at its end by the previous draw.
        if (flash_)
            flash_->setValue(0);
        const PlatformLotteryViewState& view = ref().read(platformLotteryProvider);
        // Copied, not referenced: the provider's value may be replaced while the draw is under
        // way.
        std::optional<std::vector<PlatformLotteryCell>> frozen;
        if (view.data)
            frozen = view.data->cells;
        // Clearing result_ and drawError_ in the same step that sets drawing_ removes the old card
        // or error as the light starts.
        setState([&] {
            drawing_ = true;
            landed_ = false;
            spinCells_ = std::move(frozen);
            result_.reset();
            drawError_.reset();
        });
        if (animate) {
            // Position and count start together, because the landing time is reckoned from the
            // moves made since here.
            activeCell_->setValue(0);
            ticks_ = 0;
            stepTimer_.startPeriodic(base::Millis(kLotteryStepMs), [this] { advance(); });
        }
        PlatformLottery* lottery = &ref().notifier(platformLotteryProvider);
        std::exception_ptr failure;
        try {
            base::Task<PlatformLotteryDraw> answer = lottery->draw();
            PlatformLotteryDraw won = co_await std::move(answer);
            // Everything after a wait goes through `self`: the sheet may have been closed
            // meanwhile, and then neither members nor context may be touched.
            if (!self || !self->mounted())
                co_return;
            if (animate && won.cell) {
                base::Task<void> landing = self->land(*won.cell);
                co_await std::move(landing);
                if (!self || !self->mounted())
                    co_return;
                // Turns the square under the light from merely active to won, which gives it the
                // stronger fill and the glow that the flash animates.
                self->setState([s = self.get()] { s->landed_ = true; });
                engine::AnimationControllerPtr flash = self->flash();
                flash->forward(0.0);
                // The result waits for the flash to end, so the card does not appear while the
                // square is still pulsing.
                base::Task<bool> flashed = flash->finished();
                co_await std::move(flashed);
                if (!self || !self->mounted())
                    co_return;
            }
            // Needed when the answer names no square: land() did not run then and the periodic
            // timer is still going.
            self->stepTimer_.stop();
            // One setState() for all three, so the lit square passes from the running light to the
            // result's own square without a build in between that has neither.
            self->setState([&, s = self.get()] {
                s->result_ = won;
                s->drawing_ = false;
                s->spinCells_.reset();
            });
            // The card exists only after the rebuild this setState() asks for, so scrolling to it
            // has to wait for the end of that frame.
            self->context().addPostFrameCallback([s = self.get(), alive = self] {
                if (alive && alive->mounted())
                    s->revealResult();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        // Only a failure with the sheet still open goes on. It stops the light, returns the grid
        // to its resting state and shows the text, leaving the start button ready for another try
        // if a chance remains.
        if (!failure || !self || !self->mounted())
            co_return;
        self->stepTimer_.stop();
        const QString text = platformErrorText(failure);
        self->setState([&, s = self.get()] {
            s->drawError_ = text;
            s->drawing_ = false;
            s->spinCells_.reset();
        });
    }

    // Takes over from the periodic timer: plans the remaining waits from the square now lit, then
    // runs them one by one and finishes when the light stands on `target`.
    base::Task<void> land(int target) {
        stepTimer_.stop();
        waits_ = lotteryLandingWaits(activeCell_->value(), target, ticks_);
        landing_ = std::make_shared<base::Completer<void>>();
        // The coroutine keeps its own share of the completer, so the wait stays valid even if the
        // state that holds landing_ is destroyed.
        std::shared_ptr<base::Completer<void>> done = landing_;
        step(0);
        base::Task<void> landed = done->task();
        co_await std::move(landed);
    }

    // Waits waits_[k], moves the light and goes on with k + 1. Three waits would give three moves,
    // and the call with k = 3 completes the landing directly after the third. One-shot timers are
    // used because each wait differs.
    void step(std::size_t k) {
        if (k >= waits_.size()) {
            if (landing_)
                landing_->complete();
            return;
        }
        stepTimer_.start(base::Millis(waits_[k]), [this, k] {
            advance();
            step(k + 1);
        });
    }

    // Does nothing when the card is not in the tree or has no render object yet. With animations
    // disabled it jumps there with a duration of zero.
    void revealResult() {
        engine::BuildContext* card = resultKey_->currentContext();
        if (!card || !card->findRenderObject())
            return;
        const bool still = orlith::BuildContextExtension::disableAnimations(context());
        // The card's bottom and 20 more at the viewport's bottom edge, unless already shown.
        engine::Scrollable::ensureVisible(*card, 1.0, still ? engine::Duration(0) : 320ms,
                                          engine::curves::easeOutCubic);
    }

    // Empty until primaryAction() first needs it; fixed from then on for the life of the sheet.
    std::optional<bool> exhausted_;
    // Square under the running light, none before the first animated draw. A notifier, so that a
    // step repaints the grid without rebuilding the sheet.
    std::shared_ptr<ActiveCell> activeCell_ = std::make_shared<ActiveCell>(std::nullopt);
    std::shared_ptr<const engine::GlobalKey<engine::StateBase>> resultKey_ =
        engine::globalKey<engine::StateBase>();
    engine::AnimationControllerPtr flash_;
    // Serves both phases, periodic while waiting for the answer and one-shot while landing, so the
    // two can never move the light at the same time.
    base::Timer stepTimer_;
    // Waits of the current landing in milliseconds, read by step() by position.
    std::vector<int64_t> waits_;
    // Completed by the last step() or by dispose(); land() waits on it.
    std::shared_ptr<base::Completer<void>> landing_;
    int64_t ticks_ = 0;
    std::optional<PlatformLotteryDraw> result_;
    bool drawing_ = false;
    bool landed_ = false;
    // The squares as they were when the running draw began; empty at rest.
    std::optional<std::vector<PlatformLotteryCell>> spinCells_;
    std::optional<QString> drawError_;
    orlith::VoidCallback historyTap_;
};

// State of the entry button. The glyph shakes at most once per stay on the connection page while a
// chance is there. Three events ask for a shake: a chance appearing, the page being entered and
// the button's first showing. They all go through scheduleShake() and attempt(), which decide
// whether it happens.
class LotteryEntryState final : public TickingConsumerState<LotteryEntryButton> {
public:
    void initState() override {
        // Reacts only to the change from no chance to a chance; an unknown earlier value counts as
        // no chance.
        ref().listenSelect(
            platformLotteryProvider,
            [](const PlatformLotteryViewState& s) { return s.hasChance(); },
            [this](const std::optional<bool>& before, const bool& now) {
                if (now && !before.value_or(false))
                    scheduleShake();
            });
        // Leaving the connection page makes the next stay eligible for a shake again, and arriving
        // from another page asks for one.
        ref().listen<PageLabel>(
            currentPageLabelProvider,
            [this](const std::optional<PageLabel>& before, const PageLabel& now) {
                if (now != PageLabel::simpleConnection) {
                    shaken_ = false;
                } else if (before != PageLabel::simpleConnection) {
                    scheduleShake();
                }
            });
    }
    void dispose() override {
        waitTimer_.stop();
        shake_.reset();
        TickingConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const bool offered =
            ref.watch(platformLotteryProvider,
                      [](const PlatformLotteryViewState& s) { return s.data && s.data->enabled; });
        const bool chance =
            ref.watch(platformLotteryProvider,
                      [](const PlatformLotteryViewState& s) { return s.hasChance(); });
        // Takes up no room until data says the lottery is on. shownOnce_ is untouched then, so the
        // first showing still counts from when the button really appears.
        if (!offered)
            return make<engine::SizedBox>(0.0, 0.0);
        // Covers a chance that is already there when the button first appears, so neither listener
        // needs to see a change.
        if (!shownOnce_) {
            shownOnce_ = true;
            scheduleShake();
        }
        const AppLocalizations l10n = AppLocalizations::of(context);
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const bool floating = view().floating;
        std::optional<orlith::Color> ink;
        if (floating)
            ink = scheme.primary;
        ViewPtr glyph = inviteGlyph(lotteryGlyph(std::nullopt), 20, ink);
        engine::ViewPtr turning;
        // Before the first shake there is no controller and the glyph stands in an identity
        // transform; afterwards the transform follows the controller. Both carry the same key, so
        // the glyph can be found in either state.
        if (shake_) {
            engine::AnimationControllerPtr shake = shake_;
            turning = make<engine::AnimatedBuilder>(
                shake,
                [shake](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                    return make<engine::Transform>(
                        engine::Matrix().rotateRadians(LotteryEntryButton::turnAt(shake->value())),
                        child, engine::Alignment::center(), std::nullopt, true,
                        vkey("lottery-entry-glyph"));
                },
                glyph);
        } else {
            turning = make<engine::Transform>(engine::Matrix(), glyph, engine::Alignment::center(),
                                              std::nullopt, true, vkey("lottery-entry-glyph"));
        }
        orlith::IconButton::Options o;
        // The dot wraps the turning glyph instead of being part of it, so it stays still while the
        // glyph swings.
        o.icon = make<PlatformUnreadDot>(chance, make<engine::RepaintBoundary>(turning));
        o.tooltip = l10n.lotteryTitle();
        engine::BuildContext* c = &context;
        reactive::ViewRef* r = &ref;
        o.onPressed = [c, r] { openLottery(*c, *r).detach(); };
        // A floating button lies over other content and needs a background of its own, with a
        // different surface level in dark and light schemes.
        if (floating) {
            const orlith::SurfaceLevel level = scheme.brightness == orlith::Brightness::dark
                                                   ? orlith::SurfaceLevel::block
                                                   : orlith::SurfaceLevel::card;
            orlith::ButtonStyle::From style;
            style.backgroundColor = orlith::SurfaceLevelExt::colorOf(level, scheme);
            o.style = orlith::ButtonStyle::from(style);
        }
        ViewPtr button = make<orlith::IconButton>(o, vkey("lottery-entry"));
        if (view().bottomGap > 0)
            button = engine::column({button, make<engine::SizedBox>(0.0, view().bottomGap)},
                                    engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::center,
                                                         engine::MainAxisSize::min));
        return button;
    }

private:
    // True when the state is mounted, has not shaken during this stay, a chance exists and the
    // connection page is showing. attempt() asks twice, before and after its wait.
    bool shouldShake() {
        if (!mounted() || shaken_)
            return false;
        return ref().read(platformLotteryProvider).hasChance() &&
               ref().read(currentPageLabelProvider) == PageLabel::simpleConnection;
    }

    // Puts the attempt off until the current frame is done, so it can be called from build(). The
    // explicit scheduleFrame() is needed because on an idle page no further frame might come, and
    // the callback would then not run.
    void scheduleShake() {
        if (!mounted())
            return;
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (self && self->mounted())
                self->attempt().detach();
        });
        context().scheduler()->scheduleFrame();
    }

    // Waits for the page to come to rest, but at most 600 ms, then shakes. If a page transition
    // ends after 300 ms the shake starts then; if something such as a spinner keeps animating, it
    // starts at 600 ms.
    base::Task<void> attempt() {
        if (!shouldShake() || waiting_)
            co_return;
        // Requests that arrive during the wait are dropped, so several events close together lead
        // to one shake.
        waiting_ = true;
        auto self = weak(this);
        auto settled = std::make_shared<base::Completer<void>>();
        waitTimer_.start(600ms, [settled] { settled->complete(); });
        quiet(context(), settled).detach();
        base::Task<void> waited = settled->task();
        co_await std::move(waited);
        if (!self || !self->mounted())
            co_return;
        self->waiting_ = false;
        self->waitTimer_.stop();
        // Asked again because the page may have been left or the chance used up during the wait.
        if (!self->shouldShake())
            co_return;
        // Set before the check for disabled animations, so that without animations the stay also
        // counts as done and is not tried again.
        self->shaken_ = true;
        if (orlith::BuildContextExtension::disableAnimations(self->context()))
            co_return;
        // Rebuilds after creating the controller, because build() has so far used the fixed
        // transform and must switch to the one that listens. Later shakes reuse the controller and
        // need no rebuild.
        if (!self->shake_) {
            engine::AnimationController::Options o;
            o.duration = kShake;
            self->shake_ = std::make_shared<engine::AnimationController>(*self.get(), o);
            self->setState();
        }
        self->shake_->forward(0.0);
    }

    // Static, with its own share of the completer, so when it outlasts the 600 ms timer it writes
    // to no member of a state that may be gone.
    static base::Task<void> quiet(engine::BuildContext& context,
                                  std::shared_ptr<base::Completer<void>> settled) {
        base::Task<void> still = orlith::whenNothingAnimates(context);
        co_await std::move(still);
        settled->complete();
    }

    engine::AnimationControllerPtr shake_;
    base::Timer waitTimer_;
    // Whether this stay on the connection page has had its shake.
    bool shaken_ = false;
    bool shownOnce_ = false;
    // Whether an attempt is in its wait; cleared before the second check.
    bool waiting_ = false;
};

}  // namespace

// Turns a closed sheet's result back into an action. An invalid value, a value of another type and
// an unknown number all give none, so a dismissed sheet leads to nothing. The numbers must agree
// with the enumerators' values that lotterySheetResult writes.
std::optional<LotterySheetAction> lotterySheetActionOf(const QVariant& result) {
    if (!result.isValid() || result.typeId() != QMetaType::Int)
        return std::nullopt;
    switch (result.toInt()) {
        case 0:
            return LotterySheetAction::store;
        case 1:
            return LotterySheetAction::connect;
        case 2:
            return LotterySheetAction::poster;
        default:
            return std::nullopt;
    }
}

// Stored as a plain int because lotterySheetActionOf accepts only QMetaType::Int; an enum put in
// directly would have another type.
QVariant lotterySheetResult(LotterySheetAction action) {
    return QVariant(static_cast<int>(action));
}

// Plans the slowdown: one wait in milliseconds for each move from the lit square to `target`. The
// light always makes one full lap and then the distance still to go, so there are 8 to 15 waits,
// and their sum is what is left of three seconds, give or take rounding.
std::vector<int64_t> lotteryLandingWaits(std::optional<int> from, int target, int64_t ticks) {
    const int start = from.value_or(-1);
    // The double remainder keeps the distance between 0 and 7 although % can be negative. From 6
    // to 1: -5 % 8 is -5, plus 8 is 3, so 11 moves. From 4 to 4 it is 0, a lap of exactly 8. With
    // no square lit, start is -1 and target 0 takes 9.
    const int steps = 8 + (((target - start) % 8) + 8) % 8;
    // Time already spent running counts against the three seconds, but at least 1.5 s is left for
    // the landing. After 1 s of running 2 s remain; after 2 s the remaining 1 s is raised to 1.5
    // s, so a slow answer still ends in a visible slowdown.
    int64_t totalUs = 3'000'000 - kLotteryStepMs * 1000 * ticks;
    if (totalUs < 1'500'000)
        totalUs = 1'500'000;
    // Sum of the weights (k / steps)², used to share out the time exactly. For 8 moves it is 204 /
    // 64 = 3.1875.
    double sum = 0;
    for (int k = 1; k <= steps; ++k)
        sum += std::pow(static_cast<double>(k) / steps, 2);
    // What is left once each move has its normal interval; this is shared by weight. With 8 moves
    // the first gets 1/204 of it and the last 64/204, nearly a third, so the light slows gently at
    // first and strongly at the end. A negative remainder counts as zero, and all waits then equal
    // the normal interval.
    const int64_t budget = totalUs / 1000 - steps * kLotteryStepMs;
    const double factor = static_cast<double>(std::max<int64_t>(budget, 0)) / sum;
    std::vector<int64_t> waits;
    waits.reserve(static_cast<std::size_t>(steps));
    for (int k = 1; k <= steps; ++k)
        waits.push_back(std::llround(static_cast<double>(kLotteryStepMs) +
                                     factor * std::pow(static_cast<double>(k) / steps, 2)));
    return waits;
}

// Makes sure the connection ends up running. It works only through the callbacks, so it needs no
// view or provider of its own.
base::Task<void> lotteryConnect(LotteryConnectSteps steps) {
    // toggle() would switch a running connection off, so it must not be reached when one is
    // already started.
    if (steps.started())
        co_return;
    // The account is refreshed only when it does not allow connecting as it stands; a draw just
    // made may have changed that.
    if (!steps.canConnect()) {
        base::Task<void> refreshed = steps.refresh();
        co_await std::move(refreshed);
    }
    // Checked anew since the refresh takes time: the page may have closed, the connection may have
    // been started elsewhere, or the account may still not allow it.
    if (!steps.mounted() || steps.started() || !steps.canConnect())
        co_return;
    base::Task<void> toggled = steps.toggle();
    co_await std::move(toggled);
}

// Opens the sheet, waits for it to close and then carries out the action it returned. Doing this
// here rather than in the sheet means the store, the poster's target or the connection starts from
// the page below, with the sheet already gone.
base::Task<void> openLottery(engine::BuildContext& context, reactive::ViewRef& ref) {
    reactive::Container* container = &ref.container();
    // Not waited for: the sheet opens at once with the data at hand and updates when the refresh
    // is done.
    container->notifier(platformLotteryProvider).refresh().detach();
    engine::WeakRef<engine::Element> alive = context.weak();
    base::Task<QVariant> closed =
        orlith::showFormSheet(context, [](engine::BuildContext&) { return make<LotterySheet>(); });
    const QVariant result = co_await std::move(closed);
    // The page that opened the sheet may itself be gone by now, and its context with it.
    if (!alive || !alive->mounted())
        co_return;
    const std::optional<LotterySheetAction> action = lotterySheetActionOf(result);
    if (!action)
        co_return;
    switch (*action) {
        case LotterySheetAction::store:
            openSimpleStore(*alive.get(), ref);
            break;
        case LotterySheetAction::connect: {
            LotteryConnectSteps steps;
            // The callbacks go through the container, not the view's ref, and lotteryConnect asks
            // `mounted` again after its own wait.
            steps.started = [container] { return container->read(isStartProvider); };
            steps.canConnect = [container] {
                return container->notifier(platformAccountProvider).canConnect();
            };
            steps.mounted = [alive] { return alive && alive->mounted(); };
            steps.refresh = [container] {
                return container->notifier(platformAccountProvider).refresh();
            };
            steps.toggle = [container] {
                return container->notifier(simpleConnectionActionProvider).toggle();
            };
            base::Task<void> connected = lotteryConnect(std::move(steps));
            co_await std::move(connected);
            break;
        }
        case LotterySheetAction::poster: {
            // The sheet returns only the kind of action, so the item is looked up again in the
            // current feed. If it has no image item any more, nothing is opened.
            const PlatformNotificationItem* poster =
                posterOf(container->read(platformNotificationsProvider));
            if (!poster)
                break;
            PlatformActionOptions options;
            options.requireWebsiteSession = true;
            options.websiteTitle = QString::fromStdString(poster->title);
            base::Task<void> opened =
                openPlatformNotificationAction(*alive.get(), poster->action, options);
            co_await std::move(opened);
            break;
        }
    }
}

std::shared_ptr<engine::StateBase> LotterySheet::createState() const {
    return std::make_shared<LotterySheetState>();
}

std::shared_ptr<engine::StateBase> LotteryEntryButton::createState() const {
    return std::make_shared<LotteryEntryState>();
}

// Angle in radians at progress v: two full swings that die away. It starts and ends at 0, so the
// glyph leaves and regains its upright position without a jump. At v = 0.125 it is 0.22 × 0.875 =
// 0.1925, about 11 degrees.
double LotteryEntryButton::turnAt(double v) {
    return std::sin(4 * std::numbers::pi * v) * 0.22 * (1 - v);
}

// Size of the won square during the flash: 1 at both ends and 1.12 at the middle, so it returns to
// its normal size.
double LotteryCell::scaleAt(double t) {
    return 1 + 0.12 * std::sin(std::numbers::pi * t);
}

// Strength of the glow: 1 at t = 0, 0.5 and 1, and 0 at 0.25 and 0.75, so it goes out twice. It
// ends at full strength, the same value a won square without an animation shows at t = 0.
double LotteryCell::glowAt(double t) {
    return 0.5 + 0.5 * std::cos(4 * std::numbers::pi * t);
}

namespace {

constexpr double kWonLabelInset = 12;  // the won label's backing, both sides

// A square's glyph and label, the label wrapped between words only: laid out at the square's
// width or its longest word's, whichever is wider, and the whole scaled down when it is then
// wider or taller than the square.
ViewPtr fittedInSquare(ViewPtr content, const QString& label, const engine::TextStyle& style,
                       double labelInset = 0) {
    // Each word is measured on one line with the style it is drawn in; labelInset adds the padding
    // a won label has on both sides. An empty label gives 0, and the square's own width then
    // decides.
    double longestWord = 0;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        engine::Paragraph p(engine::TextSpan{word, {}, {}}, style, engine::ParagraphStyle{});
        longestWord = std::max(longestWord, p.maxIntrinsicWidth() + labelInset);
    }
    return make<engine::LayoutBuilder>(
        [content, longestWord](engine::BuildContext&, const engine::BoxConstraints& box) {
            // In a box 80 wide, a longest word of 100 is laid out at 100 and the whole scaled to
            // 0.8, so the word is not broken. A longest word of 60 leaves the width at 80.
            const double width = std::max(box.maxWidth, longestWord);
            return engine::scaleDownToFit(make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, width, 0, engine::kInfinity), content));
        });
}

}  // namespace

// Draws one square of the ring. It is lit when the light is on it or it was won, faded when its
// prize is unavailable, and plain otherwise. Without a cell it keeps its size and fill but has no
// content, so the ring keeps its shape.
ViewPtr LotteryCell::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const bool lit = active || won;
    const orlith::Color ink = lit ? scheme.primary : scheme.onSurface;
    // A lit square is never faded, so the light stays clearly visible as it passes unavailable
    // prizes.
    const bool dim = cell && !cell->available && !lit;
    std::vector<ViewPtr> parts;
    QString label;
    engine::TextStyle labelStyle;
    if (cell) {
        label = QString::fromStdString(cell->label);
        engine::Text::Options o;
        o.style = withColor(simpleTextStyleOf(context, SimpleTextStyle::caption, false, true), ink);
        o.align = engine::TextAlign::center;
        o.maxLines = 2;
        o.overflow = engine::TextOverflow::ellipsis;
        if (won) {
            o.style.fontWeight = engine::FontWeight::w800;
        }
        // Taken after the heavier weight of a won label is set, so fittedInSquare measures the
        // words as wide as they are drawn.
        labelStyle = o.style;
        ViewPtr labelView = make<engine::Text>(label, o);
        if (won) {
            // The see-through fill and its glow wash the label out: it gets the plain
            // square's colour beneath it.
            engine::BoxDecoration backing;
            backing.color = engineColor(orlith::SurfaceLevelExt::colorOf(
                orlith::SurfaceContext::raisedSurfaceLevel(context), scheme));
            backing.borderRadius = engine::Radius::circular(8);
            labelView = make<engine::DecoratedBox>(
                backing,
                make<engine::Padding>(engine::EdgeInsets::symmetric(kWonLabelInset / 2, 2),
                                      std::move(labelView)),
                engine::RenderDecoratedBox::Position::background, vkey("lottery-won-label"));
        }
        ViewPtr content = engine::column(
            {inviteGlyph(lotteryGlyph(cell->kind), 24, ink), std::move(labelView)},
            engine::columnConfig(engine::MainAxisAlignment::center,
                                 engine::CrossAxisAlignment::center, engine::MainAxisSize::min, 6));
        // Only the glyph and label are faded; the sold-out text is added afterwards and keeps its
        // full strength.
        parts.push_back(dim ? make<engine::Opacity>(0.4, content) : content);
        if (soldOut()) {
            engine::Text::Options b;
            b.style = simpleTextStyleOf(context, SimpleTextStyle::badge, true, true);
            b.align = engine::TextAlign::center;
            b.maxLines = 2;
            b.overflow = engine::TextOverflow::ellipsis;
            parts.push_back(make<engine::Text>(l10n.lotterySoldOut(), b, vkey("lottery-sold-out")));
        }
    }
    const orlith::Color fill =
        lit ? scheme.primary.withAlpha(won ? 0.24f : 0.16f)
            : orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                               scheme);
    ViewPtr inside = make<engine::Padding>(
        engine::EdgeInsets::all(6),
        make<engine::Center>(
            fittedInSquare(engine::column(std::move(parts),
                                          engine::columnConfig(engine::MainAxisAlignment::center,
                                                               engine::CrossAxisAlignment::center,
                                                               engine::MainAxisSize::min, 4)),
                           label, labelStyle, won ? kWonLabelInset : 0)));
    engine::SemanticsConfiguration s;
    // Says in words what is otherwise shown only by fading and a small text.
    s.label = soldOut() ? label + QStringLiteral(", ") + l10n.lotterySoldOut() : label;
    s.isSelected = active;
    s.mergesDescendants = true;
    const orlith::Color primary = scheme.primary;
    // Builds the square for one moment of the flash. It is kept and called on later frames, so it
    // captures copies, `side` included, and not `this`. `inside` is built once and shared by all
    // frames; only the shadow and the scale change.
    auto square = [fill, primary, inside, side = side, glowing = won](double t) -> ViewPtr {
        engine::BoxDecoration d;
        d.color = engineColor(fill);
        d.borderRadius = engine::Radius::circular(20);
        const double g = glowing ? glowAt(t) : 0;
        // When the glow is out the shadow is left off altogether, as its spread would otherwise
        // remain.
        if (g > 0) {
            engine::BoxShadow shadow;
            shadow.color = engineColor(primary.withAlpha(static_cast<float>(0.45 * g)));
            shadow.blurRadius = 18 * g;
            shadow.spreadRadius = 1;
            d.boxShadow.push_back(shadow);
        }
        ViewPtr box = make<engine::SizedBox>(side, side, make<engine::DecoratedBox>(d, inside));
        return glowing ? engine::Transform::scale(scaleAt(t), box) : box;
    };
    ViewPtr body;
    // A won square without a controller, such as one from an earlier draw today, is drawn at t =
    // 0: normal size with full glow.
    if (won && flash) {
        engine::DoubleAnimationPtr f = flash;
        body = make<engine::AnimatedBuilder>(
            f, [f, square](engine::BuildContext&, const ViewPtr&) { return square(f->value()); });
    } else {
        body = square(0);
    }
    return make<engine::Semantics>(s, body);
}

// The middle square. Whether it is enabled follows solely from onTap being set; disabled, it loses
// its glyph and takes the plain surface colour, leaving room for a longer label of up to three
// lines.
ViewPtr LotteryStartButton::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const bool enabled = static_cast<bool>(onTap);
    const orlith::Color ink = enabled ? scheme.onPrimary : scheme.onSurfaceVariant;
    engine::Text::Options o;
    o.style = withColor(simpleTextStyleOf(context, SimpleTextStyle::body, false, true), ink);
    o.align = engine::TextAlign::center;
    o.maxLines = 3;
    o.overflow = engine::TextOverflow::ellipsis;
    std::vector<ViewPtr> parts;
    if (enabled)
        parts.push_back(inviteGlyph(lotteryGlyph(std::nullopt), 28, ink));
    parts.push_back(make<engine::Text>(label, o, vkey("lottery-start-label")));
    ViewPtr column =
        engine::column(std::move(parts), engine::columnConfig(engine::MainAxisAlignment::center,
                                                              engine::CrossAxisAlignment::center,
                                                              engine::MainAxisSize::min, 6));
    engine::BoxDecoration d;
    d.color =
        engineColor(enabled ? scheme.primary
                            : orlith::SurfaceLevelExt::colorOf(
                                  orlith::SurfaceContext::raisedSurfaceLevel(context), scheme));
    d.borderRadius = engine::Radius::circular(20);
    ViewPtr body = make<engine::DecoratedBox>(
        d, make<engine::Padding>(engine::EdgeInsets::all(8),
                                 make<engine::Center>(fittedInSquare(column, label, o.style))));
    engine::SemanticsConfiguration s;
    s.isButton = true;
    s.label = label;
    s.isEnabled = enabled;
    s.mergesDescendants = true;
    engine::GestureCallbacks tap;
    tap.onTap = onTap;
    // Opaque hit testing makes the whole square take the tap, not just its glyph and text.
    return make<engine::Semantics>(
        s, make<engine::GestureDetector>(tap, body, engine::HitTestBehavior::opaque));
}

// Ring index for each place, row by row; -1 is the start button. The indexes run clockwise from
// the top left, 0 1 2 along the top, 3 at the right, 4 5 6 back along the bottom and 7 at the
// left, so adding 1 modulo 8 always moves the light to a neighbouring square.
const int LotteryGrid::kLayout[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};

ViewPtr LotteryGrid::build(engine::BuildContext&) const {
    // The builder runs at layout, after build() has returned, so it holds a shared pointer that
    // keeps this view alive.
    return make<engine::LayoutBuilder>(
        [self = std::static_pointer_cast<const LotteryGrid>(shared_from_this())](
            engine::BuildContext&, const engine::BoxConstraints& c) {
            const double side = std::min(kMaxSide, c.maxWidth);
            // Three squares and two gaps fill the side: with a gap of 9 a side of 318 gives
            // squares of 100. A side narrower than the gaps gives 0 instead of a negative size.
            const double square = std::max(0.0, (side - 2 * kGap) / 3);
            std::vector<ViewPtr> rows;
            for (int r = 0; r < 3; ++r) {
                std::vector<ViewPtr> row;
                for (int col = 0; col < 3; ++col) {
                    const int index = kLayout[r * 3 + col];
                    if (index < 0) {
                        row.push_back(make<engine::SizedBox>(
                            square, square,
                            make<LotteryStartButton>(self->startLabel, self->onStart,
                                                     vkey("lottery-start"))));
                        continue;
                    }
                    // Cells are matched by their own index, not by their place in the list, so the
                    // list may come in any order. An index that is missing gives an empty square,
                    // and of two cells with the same index the later one is used.
                    std::optional<PlatformLotteryCell> cell;
                    for (const PlatformLotteryCell& candidate : self->cells)
                        if (candidate.index == index)
                            cell = candidate;
                    // An empty `active` equals no index, so then no square is lit.
                    const bool active = self->active == index;
                    // Only the lit square can be won, and only once settled. The flash goes to
                    // every square, but LotteryCell uses it for the won one alone.
                    row.push_back(make<LotteryCell>(
                        cell, square, active, active && self->settled, self->flash,
                        vkey(QStringLiteral("lottery-cell-%1").arg(index))));
                }
                rows.push_back(engine::row(std::move(row),
                                           engine::rowConfig(engine::MainAxisAlignment::center,
                                                             engine::CrossAxisAlignment::center,
                                                             engine::MainAxisSize::min, kGap)));
            }
            return make<engine::Center>(engine::column(
                std::move(rows), engine::columnConfig(engine::MainAxisAlignment::start,
                                                      engine::CrossAxisAlignment::center,
                                                      engine::MainAxisSize::min, kGap)));
        });
}

}  // namespace velquin
