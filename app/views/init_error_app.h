#pragma once
// The start-up error view: shown alone, in place of the app, when start-up failed. It tells
// what went wrong and offers to clear the app's data or to exit; both end the process.

#include <QString>

#include <functional>

#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

class InitErrorApp final : public engine::StatelessView {
public:
    using Action = std::function<base::Task<void>()>;
    InitErrorApp(QString error, QString stack, Action clearData, Action exit,
                 engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          error(std::move(error)),
          stack(std::move(stack)),
          clearData(std::move(clearData)),
          exit(std::move(exit)) {}
    QString error;
    QString stack;
    Action clearData;
    Action exit;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
