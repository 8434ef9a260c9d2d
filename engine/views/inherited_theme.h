#pragma once
// Scopes that routes and overlays carry along: a dialog or page pushed from deep inside a tree
// is built under its navigator, far from the scopes around the place that opened it. Capturing
// collects those scopes at the opener and wraps the new content in them again.

#include <memory>
#include <vector>

#include "engine/views/framework.h"

namespace engine {

class CapturedThemes;

class InheritedTheme : public InheritedView {
public:
    using InheritedView::InheritedView;
    // The same scope (same data) around `child`, for use elsewhere in the tree.
    virtual ViewPtr wrap(BuildContext& context, ViewPtr child) const = 0;

    // The themes above `from`, up to but not including `to` (to the root when null); of each
    // type only the nearest, since it hides the ones above it.
    static CapturedThemes capture(const BuildContext& from, const BuildContext* to = nullptr);
    // `child` wrapped in the themes `capture` collects.
    static ViewPtr captureAll(const BuildContext& from, ViewPtr child,
                              const BuildContext* to = nullptr);
};

class CapturedThemes {
public:
    CapturedThemes() = default;
    // `child` inside every captured theme, in the order they were above the opener.
    ViewPtr wrap(ViewPtr child) const;
    bool empty() const { return themes_.empty(); }
    std::size_t size() const { return themes_.size(); }

private:
    friend class InheritedTheme;
    // Nearest first.
    std::vector<std::shared_ptr<const InheritedTheme>> themes_;
};

}  // namespace engine
