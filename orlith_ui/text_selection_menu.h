#pragma once
// The context menu of selectable text: cut, copy, paste and select all in the kit's popup
// menu beside the pointer. The view paints nothing itself; while it is in the tree its popup
// is open, and removing it closes the popup.

#include <optional>
#include <vector>

#include "engine/text/editable_text.h"
#include "engine/views/framework.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

struct TextSelectionMenuItem {
    enum class Kind { cut, copy, paste, selectAll, custom, other };
    Kind kind = Kind::other;
    std::optional<QString> label;
    std::function<void()> onPressed;
};

class TextSelectionMenu final : public engine::StatefulView {
public:
    struct Options {
        // Root logical pixels.
        engine::Offset primaryAnchor;
        std::optional<engine::Offset> secondaryAnchor;
        std::vector<TextSelectionMenuItem> items;
        // The popup was closed (an entry picked, a tap outside): the owner drops the view.
        std::function<void()> onClosed;
    };
    explicit TextSelectionMenu(Options o, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The menu of an editable text's request: its own items without select all, then select
    // all when it would change something.
    struct EditableFacts {
        bool interactiveSelection = true;
        bool readOnly = false;
        bool obscured = false;
    };
    static Options editableText(const engine::ContextMenuRequest& request,
                                engine::EditableTextState* field, EditableFacts facts);
    // The menu of a selectable region's request: its items unchanged.
    static Options selectableRegion(const engine::ContextMenuRequest& request);
    // The popup entries of the items, in their order; kinds the kit does not show are left out.
    static std::vector<PopupMenuItemPtr> menuItems(const std::vector<TextSelectionMenuItem>& items,
                                                   const UiLocalizations& texts);

    static const GlyphPtr& cutGlyph();
    static const GlyphPtr& copyGlyph();
    static const GlyphPtr& pasteGlyph();
    static const GlyphPtr& selectAllGlyph();
};

}  // namespace orlith
