#pragma once
// Back handling on a page: a guard that may veto going back after asking asynchronously, and
// a scope that turns a back layer of the page (an in-bar search, say) into one step of the
// back navigation.

#include <functional>

#include "base/task.h"
#include "engine/navigation/routes.h"
#include "engine/views/framework.h"

namespace orlith {

// Lets the page go back at once without `onPop`, or while its route holds local history;
// otherwise a back request asks `onPop` and goes back only on a true answer that arrives while
// the view is still mounted.
class PopGuard final : public engine::StatefulView {
public:
    using OnPop = std::function<base::Task<bool>(engine::BuildContext&)>;
    PopGuard(engine::ViewPtr child, OnPop onPop = {}, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), onPop(std::move(onPop)) {}
    engine::ViewPtr child;
    OnPop onPop;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// While the page is active, the next back request of its route closes the back layer (runs
// `onRemove`) instead of leaving the page. Leaving the page's active state also closes it;
// removing the scope does not. Shows nothing: `child` is not built.
class BackLayerScope final : public engine::StatefulView {
public:
    BackLayerScope(std::function<void()> onRemove, engine::ViewPtr child = nullptr,
                   engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), onRemove(std::move(onRemove)) {}
    engine::ViewPtr child;
    std::function<void()> onRemove;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
