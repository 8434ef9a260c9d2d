#pragma once
// The home page: the app's title and, while the launch runs, the step it is at.

#include "reactive/views/consumer.h"

namespace velquin {

class HomePage final : public reactive::ConsumerView {
public:
    explicit HomePage(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
