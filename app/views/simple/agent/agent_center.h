#pragma once
// The agent programme's home: the account's stage with what it allows, and the ways into the
// application, withdrawal, ledger, rules and QR pages. It reads the agent overview and only
// ever asks for a reload.

#include "engine/views/framework.h"

namespace velquin {

class PlatformAgentCenterPage final : public engine::StatefulView {
public:
    explicit PlatformAgentCenterPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Whether the sub-domain can be changed at `nowSeconds`.
struct PlatformAgentDomain;
bool agentDomainChangeAllowed(const PlatformAgentDomain& domain, int64_t nowSeconds);

// The Me page's badge of the agent's status.
engine::ViewPtr meAgentBadge();

}  // namespace velquin
