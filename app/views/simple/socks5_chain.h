#pragma once
// The proxy chain page: the chain's switch and exit proxy for plans that include it, the
// exit-proxy form, and the order of store, apply and closing the core's connections on save.

#include <QString>
#include <optional>

#include "app/models/socks5_chain.h"
#include "engine/views/framework.h"

namespace velquin {

class AppLocalizations;

// The form's settings from its texts: enabled, the host trimmed, the port in decimal (0 for
// anything else), user name and password as typed.
Socks5ChainConfig socks5ChainFormConfig(const QString& host, const QString& port,
                                        const QString& username, const QString& password);
// The form's error text: locked when not allowed, else the issue's message; none without one.
std::optional<QString> socks5ChainFormError(bool allowed, std::optional<Socks5ChainIssue> issue,
                                            const AppLocalizations& l10n);

class SimpleSocks5ChainPage final : public engine::StatefulView {
public:
    explicit SimpleSocks5ChainPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
