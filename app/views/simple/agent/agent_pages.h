/*
 * Declares the views for applying, withdrawing, the rules, the three ledgers and the QR sheet. A
 * view holds just the values given to its constructor, moved into public fields, and the stateful
 * ones leave everything that changes to the object from createState. The rules page is the one
 * that is built directly from its context.
 */
#pragma once
// The pages the agent centre opens.

#include <QString>

#include <optional>
#include <string>

#include "engine/views/framework.h"

namespace velquin {

class AgentApplyPage final : public engine::StatefulView {
public:
    // `proposedSlug` empty: none.
    AgentApplyPage(std::string proposedSlug, bool changeMode, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          proposedSlug(std::move(proposedSlug)),
          changeMode(changeMode) {}
    // Public like the other constructor values here, so that a state can read it through its view.
    std::string proposedSlug;
    bool changeMode;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class AgentWithdrawPage final : public engine::StatefulView {
public:
    // The fields' starting text (both empty when pushed from the centre).
    explicit AgentWithdrawPage(QString amount = {}, QString address = {},
                               engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), amount(std::move(amount)), address(std::move(address)) {}
    QString amount;
    QString address;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class AgentRulesPage final : public engine::StatelessView {
public:
    // Explicit, as a lone key would otherwise convert silently into a page.
    explicit AgentRulesPage(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Takes no data: the chosen filter and the loaded records belong to its state, so a newly created
// state starts unfiltered at page 1.
class AgentCommissionsPage final : public engine::StatefulView {
public:
    explicit AgentCommissionsPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

class AgentInviteesPage final : public engine::StatefulView {
public:
    explicit AgentInviteesPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Unlike the other two ledgers, its state keeps no filter.
class AgentWithdrawalsPage final : public engine::StatefulView {
public:
    explicit AgentWithdrawalsPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The promotion link's QR code with its host, saved as "<host>.png" or shared.
class AgentQrSheet final : public engine::StatefulView {
public:
    AgentQrSheet(QString link, QString host, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), link(std::move(link)), host(std::move(host)) {}
    QString link;
    QString host;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
