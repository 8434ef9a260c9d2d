#pragma once
// The Connection tab: the mascot as the big connect button with a status badge under it, the
// notices and the update and plan cards above, the current-line and speed cards and the banner
// carousel below (beside the mascot on wide windows).

#include <QString>

#include "app/enum/mode.h"
#include "app/state.h"
#include "app/ui/pobbi_mascot.h"
#include "app/views/simple/account.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

struct ConnectionPageInputs {
    bool active = false;  // the account is on a free or paid plan
    SimpleAccountStatus status = SimpleAccountStatus::guest;
    bool started = false;
    bool suspended = false;
    CoreStatus core = CoreStatus::disconnected;
    bool actionLoading = false;
    bool actionError = false;
    Mode mode = Mode::rule;
};

enum class ConnectionStatusText {
    connecting,
    failed,
    suspended,
    directRunning,
    connected,
    disconnected,
    account,  // the account presentation's connection label
};

struct ConnectionPageStatus {
    bool busy = false;
    bool connected = false;
    bool failed = false;
    PobbiMascotState mascot = PobbiMascotState::disconnected;
    PobbiMascotExpression expression = PobbiMascotExpression::disconnected;
    ConnectionStatusText text = ConnectionStatusText::disconnected;
    bool operator==(const ConnectionPageStatus&) const = default;
};

// What the page shows of the connection; the first matching case wins.
ConnectionPageStatus connectionPageStatusOf(const ConnectionPageInputs& in);
QString connectionStatusText(ConnectionStatusText text, const SimpleAccountPresentation& account,
                             const AppLocalizations& l10n);

// Parent data of the page layout's three children.
struct ConnectionParentData : engine::BoxParentData {};

// Lays out the top block, the mascot stage and the bottom block: stacked, or with the stage
// and the bottom block side by side under the top block.
class RenderConnectionLayout final : public engine::RenderBoxContainer {
public:
    RenderConnectionLayout(double minHeight, bool horizontal, bool fitMascot)
        : minHeight_(minHeight), horizontal_(horizontal), fitMascot_(fitMascot) {}
    void set(double minHeight, bool horizontal, bool fitMascot);
    double minHeight() const { return minHeight_; }
    bool horizontal() const { return horizontal_; }
    bool fitMascot() const { return fitMascot_; }

    void setupParentData(engine::RenderObject& child) override;
    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override {
        return defaultHitTestChildren(result, position);
    }

    static constexpr double kRowGap = 24;

private:
    double minHeight_;
    bool horizontal_;
    bool fitMascot_;
};

class ConnectionLayout final : public engine::MultiChildRenderObjectView {
public:
    ConnectionLayout(engine::ViewPtr top, engine::ViewPtr stage, engine::ViewPtr bottom,
                     double minHeight, bool horizontal, bool fitMascot = false,
                     engine::KeyPtr key = nullptr)
        : MultiChildRenderObjectView({std::move(top), std::move(stage), std::move(bottom)},
                                     std::move(key)),
          minHeight(minHeight),
          horizontal(horizontal),
          fitMascot(fitMascot) {}
    double minHeight;
    bool horizontal;
    bool fitMascot;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override;
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override;
};

class SimpleConnectionView final : public reactive::ConsumerView {
public:
    explicit SimpleConnectionView(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
