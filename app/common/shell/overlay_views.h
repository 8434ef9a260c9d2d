#pragma once
// Plain forms of the kit's alert dialog and floating dialog route, which the app's dialogs
// show: a card over a dimmed barrier with a title, a message and text buttons.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include "app/providers/actions/command_shell.h"
#include "base/task.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

// A route that hosts alerts: a dialog opened while it has the focus goes onto its navigator.
class AlertHostRoute {
public:
    virtual ~AlertHostRoute() = default;
};

struct DialogAction {
    QString label;
    std::function<void(engine::BuildContext&)> onPressed;
};

class AlertDialog final : public engine::StatelessView {
public:
    AlertDialog(QString title, engine::TextSpan content, std::vector<DialogAction> actions,
                bool destructive = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          content(std::move(content)),
          actions(std::move(actions)),
          destructive(destructive) {}
    QString title;
    engine::TextSpan content;
    std::vector<DialogAction> actions;
    bool destructive;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Pushes `builder`'s view in a floating dialog route onto `navigator` and completes with the
// value it is popped with (an invalid value when dismissed). While dismissible, a tap on the
// barrier closes it.
base::Task<QVariant> showFloatingDialog(
    engine::NavigatorState& navigator,
    std::function<engine::ViewPtr(engine::BuildContext&)> builder, bool dismissible,
    QString barrierLabel);

}  // namespace velquin
