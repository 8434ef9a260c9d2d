#include "app/views/simple/dev/lottery_shots.h"

#include <functional>

#include "app/common/dev/dev_support.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_lottery.h"
#include "app/state.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/lottery_history.h"
#include "app/views/simple/segmented_control.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"

namespace velquin::dev {

namespace {

using engine::make;
using engine::ViewPtr;

// The first element below `root` whose view is a V with the key.
template <class V>
const V* findKeyed(engine::Element& root, const QString& key) {
    const V* found = nullptr;
    const engine::KeyPtr wanted = engine::valueKey(key);
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (found)
            return;
        if (const auto* v = dynamic_cast<const V*>(&e.view());
            v && engine::keysEqual(v->key(), wanted)) {
            found = v;
            return;
        }
        e.visitChildren(visit);
    };
    visit(root);
    return found;
}

// Runs `act` on the shown page once it has been laid out: a tap a user would make.
class AfterFirstFrame final : public engine::StatefulView {
public:
    AfterFirstFrame(ViewPtr child, std::function<void(engine::Element&)> act, bool still)
        : child(std::move(child)), act(std::move(act)), still(still) {}
    ViewPtr child;
    std::function<void(engine::Element&)> act;
    bool still;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class AfterFirstFrameState final : public engine::State<AfterFirstFrame> {
public:
    void initState() override {
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (self && self->mounted() && self->view().act)
                self->view().act(self->context());
        });
    }
    ViewPtr build(engine::BuildContext& context) override {
        if (!view().still)
            return view().child;
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
        orlith::MediaQueryData data = media ? *media : orlith::MediaQueryData{};
        data.disableAnimations = true;
        return make<orlith::MediaQuery>(data, view().child);
    }
};

std::shared_ptr<engine::StateBase> AfterFirstFrame::createState() const {
    return std::make_shared<AfterFirstFrameState>();
}

// The state the page opens in, set by prepare.
std::string& shotState() {
    static std::string state;
    return state;
}

void tapStart(engine::Element& root) {
    if (const auto* start = findKeyed<LotteryStartButton>(root, QStringLiteral("lottery-start")))
        if (start->onTap)
            start->onTap();
}

void chooseCoupons(engine::Element& root) {
    using Filter = SimpleSegmentedControl<LotteryHistoryFilter>;
    if (const auto* f = findKeyed<Filter>(root, QStringLiteral("lottery-history-filter")))
        f->onChanged(LotteryHistoryFilter::coupons);
}

bool signIn(reactive::Container& c) {
    auto& account = c.notifier(platformAccountProvider);
    base::Task<void> login = account.login("demo@velquin.test", "demo-password");
    if (!pump(login, 20000))
        return false;
    const auto state = c.read(platformAccountProvider);
    if (state.loginLimit && !state.loginLimit->devices.empty()) {
        base::Task<void> replace = account.replaceDevices({state.loginLimit->devices.front().id});
        pump(replace, 20000);
    }
    pumpFor(500);
    return account.token().has_value();
}

bool prepare(const std::string& screen, const std::string& state, reactive::Container& c,
             const ShotPost& post, std::string& error) {
    shotState() = state;
    base::Json s = {{"sold_out", {6}}, {"audience", "free"}, {"chances", 3}};
    if (screen == "lottery") {
        if (state == "ready")
            s["audience"] = "paid";
        if (state == "drawing")
            s["answer_delay_ms"] = 30000;
        if (state == "result-traffic" || state == "upsell") {
            s["chances"] = 1;
            s["next_cell"] = 0;
            s["next_kind"] = "traffic";
        }
        if (state == "result-coupon") {
            s["chances"] = 1;
            s["next_cell"] = 1;
            s["next_kind"] = "coupon";
            s["audience"] = "paid";
        }
        if (state == "extra-draw") {
            s["next_cell"] = 3;
            s["next_kind"] = "extra_draw";
        }
        if (state == "no-chance") {
            s["chances"] = 0;
            s["today"] = 2;
            s["next_cell"] = nullptr;
        }
        if (state == "error")
            s["fail_state"] = true;
    } else {
        s["history_pages"] = state == "empty" ? 0 : 3;
        if (state == "all")
            s["today"] = 2;
        if (state == "error")
            s["fail_history"] = true;
    }
    if (!post || !post("/__control/lottery", s)) {
        error = "the double refused the draw switch";
        return false;
    }
    if (!signIn(c)) {
        error = "the sign-in did not finish";
        return false;
    }
    auto& lottery = c.notifier(platformLotteryProvider);
    base::Task<void> refreshed = lottery.refresh();
    pump(refreshed, 20000);
    if (screen == "lottery" &&
        (state == "result-traffic" || state == "result-coupon" || state == "upsell")) {
        // The day's last draw, made before the sheet opens: it shows that draw's card.
        base::Task<PlatformLotteryDraw> drawn = lottery.draw();
        if (!pump(drawn, 20000)) {
            error = "the draw did not finish";
            return false;
        }
    }
    pumpFor(300);
    return true;
}

MeShot shot(std::string screen, std::vector<std::string> states, std::function<ViewPtr()> page) {
    return meShotPreparedBy(std::move(screen), std::move(states), std::move(page), prepare);
}

}  // namespace

const std::vector<MeShot>& lotteryShots() {
    static const std::vector<MeShot> shots{
        shot("lottery",
             {"ready", "drawing", "result-traffic", "result-coupon", "extra-draw", "no-chance",
              "upsell", "error"},
             []() -> ViewPtr {
                 const std::string& state = shotState();
                 // A draw made in the sheet: spinning, or (without motion) at its end at once.
                 if (state == "drawing" || state == "extra-draw")
                     return make<AfterFirstFrame>(make<LotterySheet>(), tapStart,
                                                  state == "extra-draw");
                 return make<LotterySheet>();
             }),
        shot("lottery-history", {"all", "coupons", "empty", "error"},
             []() -> ViewPtr {
                 if (shotState() == "coupons")
                     return make<AfterFirstFrame>(make<LotteryHistorySheet>(), chooseCoupons,
                                                  false);
                 return make<LotteryHistorySheet>();
             }),
    };
    return shots;
}

}  // namespace velquin::dev
