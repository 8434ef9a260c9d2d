#pragma once
// The ways into the invitation page: the sign-in-gated opener, the Me page's row and banner,
// and the rules sheet whose confirm button leads on to the poster.

#include <optional>

#include "app/common/platform_invite.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// Signs a guest in first; completes when the invitation page is closed, or at once when
// nobody signed in.
base::Task<void> openInvitePage(engine::BuildContext& context, reactive::ViewRef& ref);

// True when the user confirmed, none when the sheet was dismissed.
base::Task<std::optional<bool>> showInviteRules(engine::BuildContext& context,
                                                PlatformInviteOverview overview);

class InviteRulesSheet final : public engine::StatelessView {
public:
    explicit InviteRulesSheet(PlatformInviteOverview overview, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), overview(std::move(overview)) {}
    PlatformInviteOverview overview;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The Me page's "Invite friends" row.
class InviteEntry final : public reactive::ConsumerView {
public:
    explicit InviteEntry(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The Me page's dismissible invitation card over the loaded overview.
class InviteBanner final : public reactive::ConsumerView {
public:
    explicit InviteBanner(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
