#pragma once
// The proxy chain's usage guide: what the chain does, when it helps, what it needs.

#include "engine/views/framework.h"

namespace velquin {

class Socks5ChainHelpPage final : public engine::StatelessView {
public:
    explicit Socks5ChainHelpPage(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
