/*
 * Builds list rows of several kinds from one view class. The factories set the fields their kind
 * needs, and build picks a branch by kind: it prepares a tap action and a trailing view and passes
 * them to buildRow, for checkbox and toggle by way of buildControlRow. buildRow then chooses the
 * outer form: a grouped item when an item position is provided above it, otherwise a plain row
 * with a press surface if it has an action. Values come in through fields and changes go out
 * through callbacks; the row does not update its own value.
 */
#include "app/ui/list_item.h"

#include "app/ui/icons/app_glyphs.h"
#include "base/task.h"
#include "engine/focus/focus_view.h"
#include "engine/views/basic.h"
#include "engine/views/exclude_semantics.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/checkbox.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_row.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/open_container.h"
#include "orlith_ui/popup_anchor.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/popup_value_text.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/switch.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

constexpr engine::EdgeInsets kPlainPadding{16, 0, 16, 0};
constexpr engine::EdgeInsets kControlPadding{16, 0, 8, 0};
constexpr double kSlotGap = 10;

// Two small chevrons, one up and one down: the value opens a choice.
const orlith::GlyphPtr& upDownChevron() {
    static const orlith::GlyphPtr glyph =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<orlith::GlyphPolyline>(
                orlith::GlyphRole::line, false,
                std::vector<orlith::GlyphVertex>{{8, 9.5, 0.4}, {12, 5.5, 0.4}, {16, 9.5, 0.4}},
                false),
            std::make_shared<orlith::GlyphPolyline>(
                orlith::GlyphRole::line, false,
                std::vector<orlith::GlyphVertex>{{8, 14.5, 0.4}, {12, 18.5, 0.4}, {16, 14.5, 0.4}},
                false)});
    return glyph;
}

}  // namespace

// The item is filled while still mutable and handed out as const, so a finished row is not changed
// by its holders.
std::shared_ptr<const ListItem> ListItem::plain(ViewPtr title, Parts parts,
                                                std::function<void()> onTap, engine::KeyPtr key) {
    auto item = std::make_shared<ListItem>(ListItemKind::plain, std::move(title), std::move(parts),
                                           kPlainPadding, std::move(key));
    item->onTap = std::move(onTap);
    return item;
}

std::shared_ptr<const ListItem> ListItem::open(ViewPtr title, ViewPtr page, Parts parts,
                                               engine::KeyPtr key) {
    auto item = std::make_shared<ListItem>(ListItemKind::open, std::move(title), std::move(parts),
                                           kPlainPadding, std::move(key));
    item->page = std::move(page);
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
        case ListItemKind::options: {
            // The anchor hands out its open function while it builds, before any tap.
            auto open = std::make_shared<std::function<void()>>();
            const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
            orlith::ButtonStyle::From b;
            b.foregroundColor = scheme.onSurfaceVariant;
            b.padding = orlith::EdgeInsetsGeometry::symmetric(8, 0);
            if (valueStyle)
                b.textStyle = *valueStyle;
            const orlith::ButtonStyle style = orlith::ButtonStyle::from(b);
            // Copied out because the builder below can run after this call has returned; reading
            // the field through this would tie it to the view's lifetime.
            const QString text = valueText;
            ViewPtr anchor = make<orlith::PopupAnchor>(
                [open, style, text](std::function<void()> opener) -> ViewPtr {
                    *open = opener;
                    engine::FlexConfig r = engine::rowConfig();
                    r.mainAxisSize = engine::MainAxisSize::min;
                    r.spacing = 4;
                    orlith::GlyphIcon::Options g;
                    g.size = 16;
                    orlith::LabelButtonOptions o;
                    o.onTap = opener;
                    o.style = style;
                    // The value text is at most 160 wide and may get less in a narrow row, while
                    // the chevrons keep their size of 16.
                    ViewPtr button = make<orlith::TextButton>(
                        o, engine::row({make<engine::Flexible>(make<engine::ConstrainedBox>(
                                            engine::BoxConstraints(0, 160, 0, engine::kInfinity),
                                            make<orlith::PopupValueText>(text))),
                                        make<orlith::GlyphIcon>(upDownChevron(), g)},
                                       r));
                    // The row is the one control (it opens the same menu): for the keyboard
                    // and a screen reader the button is the value the row shows.
                    engine::SemanticsConfiguration value;
                    value.label = text;
                    return make<engine::Semantics>(
                        value, engine::excludeFocus(make<engine::ExcludeSemantics>(button)));
                },
                [texts = optionTexts, selected = selectedOption,
                 pick = onOption](engine::BuildContext&) -> ViewPtr {
                    // An option is known by its index in texts alone: the index decides the check
                    // mark and is what pick receives. A selected value that matches no index
                    // leaves every item unchecked.
                    std::vector<orlith::PopupMenuItemPtr> items;
                    for (std::size_t i = 0; i < texts.size(); ++i) {
                        orlith::PopupMenuItem item;
                        item.label = texts[i];
                        item.checked = selected == static_cast<int>(i);
                        // Without a callback the options are still listed, but no action is
                        // attached to them.
                        if (pick)
                            item.onPressed = [pick, i] { pick(static_cast<int>(i)); };
                        items.push_back(orlith::PopupMenuItem::make(std::move(item)));
                    }
                    return make<orlith::PopupMenu>(std::move(items));
                },
                orlith::PopupPlacement::overAnchorEnd);
            // The tap shares the slot with the anchor's builder and reads it when pressed, as it
            // can still be empty while this row is being put together; an empty slot makes the tap
            // do nothing.
            return buildRow(
                context,
                [open] {
                    if (*open)
                        (*open)();
                },
                anchor);
        }
        case ListItemKind::checkbox:
            return buildControlRow(context, make<orlith::Checkbox>(value, onChanged));
        case ListItemKind::open: {
            // A trailing view from the caller takes precedence; the chevron only fills an empty
            // slot.
            ViewPtr trailing = parts.trailing;
            if (!trailing) {
                orlith::GlyphIcon::Options g;
                g.size = 18;
                trailing = make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), g);
            }
            const ViewPtr target = page;
            // On mobile the row becomes the closed state of an OpenContainer that opens into the
            // page; otherwise a tap passes the same page to showExtend.
            if (orlith::BuildContextExtension::isMobileView(context)) {
                const auto position = orlith::ItemPositionProvider::of(context);
                orlith::OpenContainer::Options o;
                o.transition = orlith::OpenContainerTransition::push;
                // Gives the container the corner radius the row has at its place in the group, so
                // the two outlines agree; outside a group the default shape stays.
                if (position)
                    o.shape = orlith::AppShape::of(orlith::listItemRadiusOf(position));
                // The builder can run after this build has ended, so it holds its own copy of the
                // item. The open function it receives takes the place of onTap, and buildRow looks
                // up the position again from the context it is given.
                auto row = std::make_shared<const ListItem>(*this);
                o.closedBuilder = [row, trailing](engine::BuildContext& c,
                                                  std::function<void()> open) {
                    return row->buildRow(c, std::move(open), trailing);
                };
                o.openBuilder = [target](engine::BuildContext&,
                                         orlith::OpenContainer::CloseAction) { return target; };
                return make<orlith::OpenContainer>(std::move(o));
            }
            engine::BuildContext* at = &context;
            auto tap = [at, target] {
                orlith::ExtendProps props;
                props.preferPage = true;
                props.allowDragBack = true;
                // The tap handler has no use for the outcome, so the task is detached instead of
                // awaited.
                orlith::showExtend(
                    *at, [target](engine::BuildContext&) { return target; }, props)
                    .detach();
            };
            return buildRow(context, tap, trailing);
        }
        case ListItemKind::toggle:
            return buildControlRow(context, make<orlith::Switch>(value, onChanged));
    }
    // Reached only by a kind without a case above, since each case returns.
    return nullptr;
}

ViewPtr ListItem::buildControlRow(engine::BuildContext& context, ViewPtr control) const {
    // Stays empty without a callback, so the row gets no tap action. Otherwise it reports the
    // opposite of the value captured at build: a row showing true calls onChanged(false), and the
    // display follows once the row is rebuilt with the new value.
    std::function<void()> tap;
    if (onChanged)
        tap = [fn = onChanged, v = value] { fn(!v); };
    // One control for the keyboard and a screen reader: the row, named by its title and
    // carrying the value; the box or switch drawn in it is a picture that takes no focus.
    engine::SemanticsConfiguration row;
    row.annotatesChild = true;
    // Exactly one of the two is set, so the row is described either as a checkbox or as a switch.
    if (kind == ListItemKind::checkbox)
        row.isChecked = value;
    else
        row.isToggled = value;
    engine::SemanticsConfiguration picture;
    picture.isHidden = true;
    return make<engine::Semantics>(
        row, buildRow(context, tap,
                      engine::excludeFocus(make<engine::Semantics>(picture, std::move(control)))));
}

ViewPtr ListItem::buildRow(engine::BuildContext& context, std::function<void()> tap,
                           ViewPtr trailing) const {
    // The argument wins, so a control or value anchor replaces parts.trailing; plain rows pass
    // null and fall back to the part.
    if (!trailing)
        trailing = parts.trailing;
    const std::optional<orlith::ItemPosition> position = orlith::ItemPositionProvider::of(context);
    // In a group the tap is handed on even when it is empty. This branch returns, so the
    // moved-from tap is not read further down.
    if (position) {
        orlith::DecorationListItem::Options o;
        o.leading = parts.leading;
        o.subtitle = parts.subtitle;
        o.trailing = trailing;
        o.padding = padding;
        o.onTap = std::move(tap);
        o.error = false;
        // Provides the position found above once more, right around the item, so the item finds
        // that same one.
        return make<orlith::ItemPositionProvider>(
            *position, make<orlith::DecorationListItem>(title, std::move(o)));
    }
    orlith::ListRow::Options r;
    r.leading = parts.leading;
    r.subtitle = parts.subtitle;
    r.trailing = trailing;
    r.padding = padding;
    r.gap = kSlotGap;
    ViewPtr row = make<orlith::ListRow>(title, std::move(r));
    // Has to be tested before the move below; a row without an action is returned bare, with no
    // press or hover look.
    if (!tap)
        return row;
    orlith::PressSurfaceOptions p;
    // Transparent and square-cornered, so at rest the surface adds no colour of its own and the
    // background behind the row stays visible.
    p.color = orlith::colors::transparent;
    p.shape = orlith::AppShape::all(0);
    p.look = orlith::PressLook::ink;
    p.onPressed = std::move(tap);
    p.childFills = true;
    // A row that can be pressed shows it under the pointer, as a grouped row's card does.
    p.hoverTint = true;
    return make<orlith::PressSurface>(std::move(p), std::move(row));
}

}  // namespace velquin
