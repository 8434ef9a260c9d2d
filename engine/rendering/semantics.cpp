#include "engine/rendering/semantics.h"

namespace engine {

const SemanticsNode* SemanticsNode::findByLabel(const QString& l) const {
    if (config.label == l)
        return this;
    for (const auto& c : children)
        if (auto* f = c->findByLabel(l))
            return f;
    return nullptr;
}

void SemanticsNode::visit(const std::function<void(const SemanticsNode&)>& fn) const {
    fn(*this);
    for (const auto& c : children)
        c->visit(fn);
}

}  // namespace engine
