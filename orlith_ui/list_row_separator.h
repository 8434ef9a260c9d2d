#pragma once
// Hairlines between the rows of a grouped list. ListRowSeparator wraps a row and draws the line
// along its bottom edge, from where the row's title starts (ListRowSeparatorStart marks it) to
// 14 short of the end; the line vanishes beside a pressed, key-focused or marked row and is
// repainted onto the device-pixel grid once a row that moved without repainting comes to rest.

#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/interaction_states.h"

namespace engine {
class Scheduler;
}

namespace orlith {

class RenderListRowSeparator;
class RenderListRowSeparatorStart;

class ListRowSeparator final : public engine::SingleChildRenderObjectView {
public:
    static constexpr double kEndIndent = 14;
    ListRowSeparator(bool separated, bool emphasized, InteractionStatesControllerPtr states,
                     engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          separated(separated),
          emphasized(emphasized),
          states(std::move(states)) {}
    bool separated;
    bool emphasized;
    InteractionStatesControllerPtr states;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

// Marks where the separator line of the enclosing row begins.
class ListRowSeparatorStart final : public engine::SingleChildRenderObjectView {
public:
    explicit ListRowSeparatorStart(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
};

// The separators of one frame host; after each frame at rest it repaints those whose line has
// moved off the device-pixel grid.
class PixelRealignment final {
public:
    // The realignment of the current host's scheduler, made (and hooked to it) on first use.
    static std::shared_ptr<PixelRealignment> forCurrentHost();
    explicit PixelRealignment(engine::Scheduler& scheduler) : scheduler_(&scheduler) {}
    void watch(RenderListRowSeparator& row);
    void unwatch(const RenderListRowSeparator& row);
    std::size_t watchedCount() const;
    void check();

private:
    engine::Scheduler* scheduler_;  // the host that owns the check owns this object
    std::vector<std::weak_ptr<RenderListRowSeparator>> rows_;
};

class RenderListRowSeparator final : public engine::RenderProxyBox {
public:
    RenderListRowSeparator(bool separated, bool emphasized, InteractionStatesControllerPtr states,
                           Color color, engine::TextDirection direction, double devicePixelRatio);
    ~RenderListRowSeparator() override;

    void setSeparated(bool v);
    void setEmphasized(bool v);
    void setStates(InteractionStatesControllerPtr s);
    void setColor(Color c);
    void setTextDirection(engine::TextDirection d);
    void setDevicePixelRatio(double r);
    bool highlighted() const { return highlighted_; }
    bool separated() const { return separated_; }

    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;

    // The line's rectangle in this box's coordinates as the last paint drew it; none when it
    // drew no line.
    std::optional<engine::Rect> paintedLine() const { return paintedLine_; }
    // The separator of the adjacent row in the same column, through single-child wrappers.
    RenderListRowSeparator* neighbour(bool next) const;

private:
    friend class RenderListRowSeparatorStart;
    friend class PixelRealignment;
    bool resolveHighlighted() const;
    void updateHighlighted();
    void listen();
    void unlisten();
    std::optional<double> pixelOverhang() const;
    bool realign();

    bool separated_, emphasized_;
    InteractionStatesControllerPtr states_;
    Color color_;
    engine::TextDirection direction_;
    double dpr_;
    bool highlighted_ = false;
    std::weak_ptr<RenderListRowSeparatorStart> start_;
    std::optional<double> paintedOverhang_, pendingOverhang_;
    bool realignRequested_ = false;
    std::optional<engine::Rect> paintedLine_;
    engine::ListenerId statesListener_ = 0, focusListener_ = 0;
    std::shared_ptr<PixelRealignment> realignment_;
};

class RenderListRowSeparatorStart final : public engine::RenderProxyBox {
public:
    void attach(engine::PipelineOwner* owner) override;
    void detach() override;

private:
    friend class RenderListRowSeparator;
    std::weak_ptr<RenderListRowSeparator> separator_;
};

}  // namespace orlith
