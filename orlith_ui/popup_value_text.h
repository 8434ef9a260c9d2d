#pragma once
// The one-line value beside a menu-opening row. A new value blurs and fades in at the end edge
// while the old one fades out over it, and the width follows the new text from the end side.

#include <QString>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace orlith {

class PopupValueText final : public engine::StatelessView {
public:
    explicit PopupValueText(QString value, std::optional<engine::TextStyle> style = {},
                            engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), value(std::move(value)), style(style) {}
    QString value;
    std::optional<engine::TextStyle> style;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr int kMotionMillis = 300;
};

}  // namespace orlith
