#pragma once
// The app's list row in its forms: plain (an optional tap), opening a page, one value of a
// list of options (changed through a popup menu), with a checkbox, or with a switch.
// Outside a grouped list it is a bare kit row (square ink feedback when tappable); inside one
// it is the kit's decorated row, which rounds the group's corners and draws its separators.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

enum class ListItemKind { plain, options, checkbox, toggle, open };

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
    // Tapping the row opens `page`: on a phone-sized view the row grows into it, elsewhere it
    // is shown as a page that can be swiped back. The trailing slot shows `parts.trailing` or,
    // without one, a forward chevron.
    static std::shared_ptr<const ListItem> open(engine::ViewPtr title, engine::ViewPtr page,
                                                Parts parts = {}, engine::KeyPtr key = nullptr);
    // Tapping the row flips `value`; without `onChanged` the row takes no taps and the box is
    // drawn disabled.
    static std::shared_ptr<const ListItem> checkbox(engine::ViewPtr title, bool value,
                                                    std::function<void(bool)> onChanged,
                                                    Parts parts = {}, engine::KeyPtr key = nullptr);
    // The value's text in the trailing slot; the row or the text opens a menu of the options
    // with the current one marked (none for a value that is not among them).
    template <class T>
    static std::shared_ptr<const ListItem> options(engine::ViewPtr title, std::vector<T> options,
                                                   T value, std::function<QString(const T&)> textOf,
                                                   std::function<void(T)> onChanged,
                                                   std::optional<engine::TextStyle> valueStyle = {},
                                                   Parts parts = {}, engine::KeyPtr key = nullptr) {
        auto item =
            std::make_shared<ListItem>(ListItemKind::options, std::move(title), std::move(parts),
                                       engine::EdgeInsets{16, 0, 8, 0}, std::move(key));
        item->valueText = textOf(value);
        for (std::size_t i = 0; i < options.size(); ++i) {
            item->optionTexts.push_back(textOf(options[i]));
            if (!item->selectedOption && options[i] == value)
                item->selectedOption = static_cast<int>(i);
        }
        item->valueStyle = std::move(valueStyle);
        if (onChanged)
            item->onOption = [options, onChanged](int i) {
                onChanged(options[static_cast<std::size_t>(i)]);
            };
        return item;
    }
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
    // Options rows.
    QString valueText;
    std::vector<QString> optionTexts;
    std::optional<int> selectedOption;
    std::optional<engine::TextStyle> valueStyle;
    std::function<void(int)> onOption;
    engine::ViewPtr page;  // rows that open a page
    bool value = false;    // checkbox and toggle rows
    std::function<void(bool)> onChanged;

    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The row builder the forms share: the trailing view defaults to the row's own.
    engine::ViewPtr buildRow(engine::BuildContext& context, std::function<void()> tap,
                             engine::ViewPtr trailing) const;
    // A check box or switch row: one control, the row, that the drawn control stands in.
    engine::ViewPtr buildControlRow(engine::BuildContext& context, engine::ViewPtr control) const;
};

}  // namespace velquin
