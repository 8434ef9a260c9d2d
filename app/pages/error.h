#pragma once
// The start-up error page: shown alone, in place of the app, when start-up failed before the
// app view existed. It shows the error and its stack as selectable text and offers Copy, Clear
// data (asks first; clears, then exits) and Exit. It reads neither the state container nor the
// settings, since those may be what failed.

#include <QString>

#include <functional>

#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

using InitErrorAction = std::function<base::Task<void>()>;

class InitErrorApp final : public engine::StatelessView {
public:
    InitErrorApp(QString error, QString stack, InitErrorAction clearData, InitErrorAction exit,
                 engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          error(std::move(error)),
          stack(std::move(stack)),
          clearData(std::move(clearData)),
          exit(std::move(exit)) {}
    QString error;
    QString stack;
    InitErrorAction clearData;
    InitErrorAction exit;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class InitErrorScreen final : public engine::StatefulView {
public:
    InitErrorScreen(QString error, QString stack, InitErrorAction clearData, InitErrorAction exit,
                    engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          error(std::move(error)),
          stack(std::move(stack)),
          clearData(std::move(clearData)),
          exit(std::move(exit)) {}
    QString error;
    QString stack;
    InitErrorAction clearData;
    InitErrorAction exit;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kMaxWidth = 720;
    static constexpr int kNoticeMillis = 4000;
    // What Copy puts on the clipboard.
    static QString detailsText(const QString& error, const QString& stack);
};

}  // namespace velquin
