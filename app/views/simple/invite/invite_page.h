#pragma once
// The invitation page of a signed-in user: the code and link, the reward tiers, the friends'
// welcome gift, the results so far and three steps; it leads to the rules sheet, the poster and
// the list of invited friends. It reads the invitation state and asks it to reload, nothing
// more.

#include "app/common/platform_invite.h"
#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

class InvitePage final : public engine::StatefulView {
public:
    explicit InvitePage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Pushes the poster page for the overview; completes when it is closed.
base::Task<void> openInvitePoster(engine::BuildContext& context, PlatformInviteOverview overview);

}  // namespace velquin
