#pragma once
// The frame of the editing forms: a page with a title and a save action (the confirm button
// at the foot of a form sheet, the last bar action elsewhere), the error banner above the
// rows and the rows themselves.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/views/framework.h"

namespace velquin {

class FormPage final : public engine::StatelessView {
public:
    FormPage(QString title, std::function<void()> onSave, std::optional<QString> error,
             std::vector<engine::ViewPtr> children, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          onSave(std::move(onSave)),
          error(std::move(error)),
          children(std::move(children)) {}
    QString title;
    std::function<void()> onSave;
    std::optional<QString> error;
    std::vector<engine::ViewPtr> children;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kHorizontalPadding = 16;
    static constexpr double kBottomPadding = 20;
};

}  // namespace velquin
