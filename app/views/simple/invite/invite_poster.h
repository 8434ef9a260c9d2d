#pragma once
// The invitation poster (300 x 500: the brand, a headline, the code, the short link and a QR code
// of the link) and its page, which saves it as a 900 x 1500 PNG, copies the link or the code, or
// hands the picture and an invitation text to the system share sheet.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/common/platform_invite.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "platform/share_sheet.h"

namespace velquin {

// Where the poster page saves and shares; an empty member uses the app's picker or the system's
// share sheet.
struct InvitePosterServices {
    std::function<base::Task<std::optional<QString>>(QString fileName, QByteArray bytes)> saveFile;
    std::shared_ptr<platform::ShareSheet> shareSheet;
};
InvitePosterServices& invitePosterServices();

class InvitePoster final : public engine::StatelessView {
public:
    explicit InvitePoster(PlatformInviteOverview overview, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), overview(std::move(overview)) {}
    PlatformInviteOverview overview;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kWidth = 300;
    static constexpr double kHeight = 500;
    static constexpr double kPixelRatio = 3.0;
};

class InvitePosterPage final : public engine::StatefulView {
public:
    explicit InvitePosterPage(PlatformInviteOverview overview, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), overview(std::move(overview)) {}
    PlatformInviteOverview overview;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The PNG of a laid-out repaint boundary at `pixelRatio`; none when it is not laid out or the
// encoder gave nothing.
std::optional<QByteArray> captureBoundaryPng(engine::BuildContext* boundary, double pixelRatio);

}  // namespace velquin
