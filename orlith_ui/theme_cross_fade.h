#pragma once
// When the theme object changes, the window cross-fades from the last frame painted in the old
// theme to the live frame in the new one: the old frame is read back from this view's own
// layer and laid over the live content with an opacity falling linearly from 1 to 0.

#include <QImage>
#include <optional>

#include "engine/animation/animation.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

class ThemeCrossFade final : public engine::StatefulView {
public:
    ThemeCrossFade(engine::Duration duration, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), duration(duration), child(std::move(child)) {}
    engine::Duration duration;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Sizes and paints its child like a plain proxy, in its own layer (a repaint boundary), and
// lays the snapshot over it while the progress runs.
class RenderThemeCrossFade final : public engine::RenderProxyBox {
public:
    RenderThemeCrossFade(std::optional<QImage> snapshot, std::optional<engine::Size> snapshotSize,
                         engine::AnimationControllerPtr progress);
    ~RenderThemeCrossFade() override;

    bool isRepaintBoundary() const override { return true; }
    void attach(engine::PipelineOwner* owner) override;
    void detach() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override;

    void setProgress(engine::AnimationControllerPtr progress);
    void setSnapshot(std::optional<QImage> snapshot);
    std::optional<engine::Size> snapshotSize;

    // The last composited frame of this object's layer, or none (not attached, no size, no
    // offset layer yet).
    std::optional<QImage> capture(double pixelRatio);

    const std::optional<QImage>& snapshot() const { return snapshot_; }
    // Where the fade stands: 0 at its start, 1 when done.
    double progress() const { return progress_ ? progress_->value() : 1.0; }

private:
    void listen();
    void unlisten();

    // The old frame scaled by the fade's opacity, drawn each frame of the fade. Two buffers in
    // turn, so one is free while a recorded picture may still hold the other.
    QImage& fadedBuffer(QSize size);

    std::optional<QImage> snapshot_;
    QImage faded_[2];
    int fadedTurn_ = 0;
    engine::AnimationControllerPtr progress_;
    engine::ListenerId listener_ = 0;
};

}  // namespace orlith
