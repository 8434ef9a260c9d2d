/*
 * Turns a set of options into a switch row. build() reads the value through the ref and
 * buildItem() assembles the row from it, so a caller that already has the value can use
 * buildItem() directly.
 */
#include "app/view_pieces/config_item.h"

#include "app/ui/list_item.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyph_icon.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

ViewPtr ConfigToggleItem::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // A row without a provider shows as off and watches nothing.
    const bool value = options.provider ? options.provider(ref) : false;
    return buildItem(ref, AppLocalizations::of(static_cast<engine::Element&>(context)), value);
}

ViewPtr ConfigToggleItem::buildItem(reactive::ViewRef& ref, const AppLocalizations& texts,
                                    bool value) const {
    ListItem::Parts parts;
    // Icon and subtitle are left out of the parts when their option is not set.
    if (options.icon) {
        orlith::GlyphIcon::Options icon;
        icon.size = options.iconSize;
        parts.leading = make<orlith::GlyphIcon>(options.icon, icon);
    }
    if (options.subtitleOf) {
        engine::Text::Options s;
        if (options.subtitleStyle)
            s.style = *options.subtitleStyle;
        parts.subtitle = make<engine::Text>(options.subtitleOf(texts), s);
    }
    engine::Text::Options t;
    if (options.titleStyle)
        t.style = *options.titleStyle;
    const QString title = options.titleOf ? options.titleOf(texts) : QString();
    // Stays an empty function when there is no onChanged, so the row is given no handler to call.
    std::function<void(bool)> changed;
    if (options.onChanged)
        changed = [fn = options.onChanged, r = &ref](bool v) { fn(*r, v); };
    return ListItem::toggle(make<engine::Text>(title, t), value, std::move(changed),
                            std::move(parts));
}

}  // namespace velquin
