#include "app/ui/list_item.h"

#include "orlith_ui/checkbox.h"
#include "orlith_ui/color.h"
#include "orlith_ui/list_row.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/switch.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

constexpr engine::EdgeInsets kPlainPadding{16, 0, 16, 0};
constexpr engine::EdgeInsets kControlPadding{16, 0, 8, 0};

}  // namespace

std::shared_ptr<const ListItem> ListItem::plain(ViewPtr title, Parts parts,
                                                std::function<void()> onTap, engine::KeyPtr key) {
    auto item = std::make_shared<ListItem>(ListItemKind::plain, std::move(title), std::move(parts),
                                           kPlainPadding, std::move(key));
    item->onTap = std::move(onTap);
    return item;
}

std::shared_ptr<const ListItem> ListItem::checkbox(ViewPtr title, bool value,
                                                   std::function<void(bool)> onChanged, Parts parts,
                                                   engine::KeyPtr key) {
    auto item = std::make_shared<ListItem>(ListItemKind::checkbox, std::move(title),
                                           std::move(parts), kControlPadding, std::move(key));
    item->value = value;
    item->onChanged = std::move(onChanged);
    return item;
}

std::shared_ptr<const ListItem> ListItem::toggle(ViewPtr title, bool value,
                                                 std::function<void(bool)> onChanged, Parts parts,
                                                 engine::KeyPtr key) {
    auto item = std::make_shared<ListItem>(ListItemKind::toggle, std::move(title), std::move(parts),
                                           kControlPadding, std::move(key));
    item->value = value;
    item->onChanged = std::move(onChanged);
    return item;
}

ViewPtr ListItem::build(engine::BuildContext& context) const {
    switch (kind) {
        case ListItemKind::plain:
            return buildRow(context, onTap, nullptr);
        case ListItemKind::checkbox: {
            std::function<void()> tap;
            if (onChanged)
                tap = [fn = onChanged, v = value] { fn(!v); };
            return buildRow(context, tap, make<orlith::Checkbox>(value, onChanged));
        }
        case ListItemKind::toggle: {
            std::function<void()> tap;
            if (onChanged)
                tap = [fn = onChanged, v = value] { fn(!v); };
            return buildRow(context, tap, make<orlith::Switch>(value, onChanged));
        }
    }
    return nullptr;
}

ViewPtr ListItem::buildRow(engine::BuildContext& context, std::function<void()> tap,
                           ViewPtr trailing) const {
    if (!trailing)
        trailing = parts.trailing;
    const std::optional<orlith::ItemPosition> position = orlith::ItemPositionProvider::of(context);
    if (position) {
        orlith::DecorationListItem::Options o;
        o.leading = parts.leading;
        o.subtitle = parts.subtitle;
        o.trailing = trailing;
        o.padding = padding;
        o.onTap = std::move(tap);
        o.error = false;
        return make<orlith::ItemPositionProvider>(
            *position, make<orlith::DecorationListItem>(title, std::move(o)));
    }
    orlith::ListRow::Options r;
    r.leading = parts.leading;
    r.subtitle = parts.subtitle;
    r.trailing = trailing;
    r.padding = padding;
    ViewPtr row = make<orlith::ListRow>(title, std::move(r));
    if (!tap)
        return row;
    orlith::PressSurfaceOptions p;
    p.color = orlith::colors::transparent;
    p.shape = orlith::AppShape::all(0);
    p.look = orlith::PressLook::ink;
    p.onPressed = std::move(tap);
    p.childFills = true;
    return make<orlith::PressSurface>(std::move(p), std::move(row));
}

}  // namespace velquin
