/*
 * Starts a detached precache for each listed image when the device pixel ratio is first read or
 * changes, and passes its child through untouched.
 */
#include "app/view_pieces/platform_asset_warmup.h"

#include <cmath>

#include "app/ui/app_image.h"
#include "orlith_ui/media_query.h"

namespace velquin {

namespace {

class PlatformAssetWarmupState final : public engine::State<PlatformAssetWarmup> {
public:
    void didChangeDependencies() override {
        const auto* media =
            orlith::MediaQuery::maybeOf(context(), orlith::MediaQueryAspect::devicePixelRatio);
        const double ratio = media ? media->devicePixelRatio : 1.0;
        // An empty optional equals no number, so the first call goes on; later dependency changes
        // at the same ratio stop here.
        if (warmedAt_ == ratio) {
            return;
        }
        warmedAt_ = ratio;
        for (const auto& e : PlatformAssetWarmup::entriesFor(ratio)) {
            precacheAppImage(ImageSource::asset(e.path), e.pixelWidth).detach();
        }
    }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    std::optional<double> warmedAt_;
};

}  // namespace

std::vector<PlatformAssetWarmup::Entry> PlatformAssetWarmup::entriesFor(double ratio) {
    const QString mark = QStringLiteral("assets/images/velquin-mark-3d.webp");
    // Rounded up so that the decoded picture is not narrower than the drawn one: at ratio 1.5, 26
    // gives 39 and 118.56 gives 178.
    auto width = [ratio](double logical) { return static_cast<int>(std::ceil(logical * ratio)); };
    return {
        {mark, width(26)},
        {mark, width(28)},
        {mark, width(88)},
        {QStringLiteral("assets/images/pobbi-expressions/connecting.webp"), width(118.56)},
    };
}

std::shared_ptr<engine::StateBase> PlatformAssetWarmup::createState() const {
    return std::make_shared<PlatformAssetWarmupState>();
}

}  // namespace velquin
