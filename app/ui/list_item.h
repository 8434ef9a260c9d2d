#pragma once
// The app's list row in its forms: plain (an optional tap), with a checkbox, or with a switch.
// Outside a grouped list it is a bare kit row (square ink feedback when tappable); inside one
// it is the kit's decorated row, which rounds the group's corners and draws its separators.

#include <functional>
#include <optional>

#include "engine/views/framework.h"

namespace velquin {

enum class ListItemKind { plain, checkbox, toggle };

class ListItem final : public engine::StatelessView {
public:
    struct Parts {
        engine::ViewPtr leading;
        engine::ViewPtr subtitle;
        engine::ViewPtr trailing;
    };
    // A plain row; `onTap` none: no tap action.
    static std::shared_ptr<const ListItem> plain(engine::ViewPtr title, Parts parts = {},
                                                 std::function<void()> onTap = {},
                                                 engine::KeyPtr key = nullptr);
    // Tapping the row flips `value`; without `onChanged` the row takes no taps and the box is
    // drawn disabled.
    static std::shared_ptr<const ListItem> checkbox(engine::ViewPtr title, bool value,
                                                    std::function<void(bool)> onChanged,
                                                    Parts parts = {}, engine::KeyPtr key = nullptr);
    static std::shared_ptr<const ListItem> toggle(engine::ViewPtr title, bool value,
                                                  std::function<void(bool)> onChanged,
                                                  Parts parts = {}, engine::KeyPtr key = nullptr);

    ListItem(ListItemKind kind, engine::ViewPtr title, Parts parts, engine::EdgeInsets padding,
             engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          kind(kind),
          title(std::move(title)),
          parts(std::move(parts)),
          padding(padding) {}
    ListItemKind kind;
    engine::ViewPtr title;
    Parts parts;
    engine::EdgeInsets padding;
    std::function<void()> onTap;  // plain rows
    bool value = false;           // checkbox and toggle rows
    std::function<void(bool)> onChanged;

    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The row builder the forms share: the trailing view defaults to the row's own.
    engine::ViewPtr buildRow(engine::BuildContext& context, std::function<void()> tap,
                             engine::ViewPtr trailing) const;
};

}  // namespace velquin
