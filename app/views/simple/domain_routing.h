#pragma once
// The domain rules page: the account's rules listed in order, each edited in a form sheet;
// every change stores the whole list.

#include <QString>
#include <optional>
#include <string>
#include <variant>

#include "app/models/domain_routing.h"
#include "engine/views/framework.h"

namespace velquin {

enum class DomainFormError { invalid, duplicate };

// The form's save: the new rule map (the rule, added or changed, at the end; the edited one
// gone), or why the sheet stays open.
std::variant<DomainRoutes, DomainFormError> saveDomainRoute(
    const DomainRoutes& routes, const std::optional<std::string>& domain, const QString& input,
    DomainRoute route);
// The map without `domain`, in its order.
DomainRoutes withoutDomainRoute(const DomainRoutes& routes, const std::string& domain);

class SimpleDomainRoutingPage final : public engine::StatefulView {
public:
    explicit SimpleDomainRoutingPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
