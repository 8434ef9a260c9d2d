#pragma once
// The start-up error page: shown alone, in place of the app, when start-up failed before the
// app view existed. It shows the error and its stack as selectable text and offers Copy, Clear
// data (asks first; clears, then exits; not offered without a clear-data operation) and Exit.
// It reads neither the state container nor the settings, since those may be what failed. With
// a cause, the error shows as the user-facing text of the cause in the page's language; an
// empty stack says there is none.

#include <QString>

#include <exception>
#include <functional>

#include "base/task.h"
#include "engine/navigation/navigator.h"
#include "engine/views/framework.h"

namespace velquin {

using InitErrorAction = std::function<base::Task<void>()>;

class InitErrorApp final : public engine::StatelessView {
public:
    InitErrorApp(QString error, QString stack, InitErrorAction clearData, InitErrorAction exit,
                 std::exception_ptr cause = nullptr, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          error(std::move(error)),
          stack(std::move(stack)),
          clearData(std::move(clearData)),
          exit(std::move(exit)),
          cause(std::move(cause)) {}
    QString error;
    QString stack;
    InitErrorAction clearData;
    InitErrorAction exit;
    std::exception_ptr cause;
    // Its navigator's: Escape pops the dialog over the page through it.
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigatorKey =
        engine::globalKey<engine::NavigatorState>();
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class InitErrorScreen final : public engine::StatefulView {
public:
    InitErrorScreen(QString error, QString stack, InitErrorAction clearData, InitErrorAction exit,
                    std::exception_ptr cause = nullptr, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          error(std::move(error)),
          stack(std::move(stack)),
          clearData(std::move(clearData)),
          exit(std::move(exit)),
          cause(std::move(cause)) {}
    QString error;
    QString stack;
    InitErrorAction clearData;
    InitErrorAction exit;
    std::exception_ptr cause;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kMaxWidth = 720;
    static constexpr int kNoticeMillis = 4000;
    // What Copy puts on the clipboard.
    static QString detailsText(const QString& error, const QString& stack);
};

}  // namespace velquin
