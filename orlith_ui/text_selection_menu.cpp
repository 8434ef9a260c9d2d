/*
 * Turns a context-menu request into popup entries and keeps a popup route open on behalf of a
 * zero-size view. The static builders make the options; after the frame the state turns them into
 * entries, pushes a route and waits for it to be popped. The state's route pointer ties this
 * together: it is set while a popup counts as open and emptied before the state closes one itself,
 * so the owner's close callback runs just for closings that came from elsewhere. The glyphs at the
 * end are built on first use and then shared.
 */
#include "orlith_ui/text_selection_menu.h"

#include "engine/focus/tap_region.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/surface.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> v, bool closed = false) {
    return std::make_shared<GlyphPolyline>(role, false, std::move(v), closed);
}

using Kind = TextSelectionMenuItem::Kind;

// A kind outside the four cases becomes other, which menuItems drops. No engine kind maps to
// custom.
Kind kindOf(engine::ContextMenuItemKind k) {
    switch (k) {
        case engine::ContextMenuItemKind::cut:
            return Kind::cut;
        case engine::ContextMenuItemKind::copy:
            return Kind::copy;
        case engine::ContextMenuItemKind::paste:
            return Kind::paste;
        case engine::ContextMenuItemKind::selectAll:
            return Kind::selectAll;
    }
    return Kind::other;
}

// The part of the items that decides whether an open popup must be replaced: kinds and labels, in
// order. Callbacks are left out because std::function objects cannot be compared with each other,
// so an update that changes just a callback leaves the popup as it is.
std::vector<std::pair<Kind, std::optional<QString>>> keysOf(
    const std::vector<TextSelectionMenuItem>& items) {
    std::vector<std::pair<Kind, std::optional<QString>>> out;
    for (const auto& i : items) {
        out.emplace_back(i.kind, i.label);
    }
    return out;
}

class TextSelectionMenuState final : public engine::State<TextSelectionMenu> {
public:
    void initState() override { scheduleOpen(); }
    void didUpdateView(const TextSelectionMenu& old) override {
        // Without a route there is nothing to replace: an opening still waiting for its frame
        // reads the newest options when it runs, and a popup the user has closed is not reopened
        // by an update.
        if (route_ && keysOf(old.options.items) != keysOf(view().options.items)) {
            close();
            scheduleOpen();
        }
    }
    void dispose() override { close(); }
    ViewPtr build(engine::BuildContext&) override { return make<engine::SizedBox>(0.0, 0.0); }

private:
    // Opening waits until the frame is done, since pushing a route from initState or an update
    // would change the navigator while the tree is being built. The weak reference covers a view
    // removed before then, and the route_ test keeps a second queued opening from stacking another
    // popup.
    void scheduleOpen() {
        context().addPostFrameCallback([self = weak(this)] {
            if (self && !self->route_) {
                self->open();
            }
        });
    }
    void open() {
        auto entries =
            TextSelectionMenu::menuItems(view().options.items, UiLocalizations::of(context()));
        engine::NavigatorState* navigator = engine::Navigator::of(context());
        if (entries.empty() || !navigator) {
            return;
        }
        auto* box = dynamic_cast<engine::RenderBox*>(navigator->context().findRenderObject());
        if (!box) {
            return;
        }
        // The closures below run later, perhaps after this view is gone, so they capture copies of
        // these values and not the state.
        auto self = weak(this);
        const engine::Offset primary = view().options.primaryAnchor;
        const std::optional<engine::Offset> secondary = view().options.secondaryAnchor;
        // Read here because the popup is built under the navigator, outside the surface theme
        // around this view; the route's builder wraps the menu in it again.
        const bool elevated = ElevatedSurfaceTheme::isIn(context());
        AnchoredPopupRoute::Options o;
        o.modal = false;
        if (secondary) {
            // Both corners are turned from root pixels into the navigator's own. The second may
            // lie above or left of the first: (100, 80) and (40, 20) normalize to the rectangle
            // from (40, 20) to (100, 80).
            o.avoid = engine::Rect(box->globalToLocal(primary), box->globalToLocal(*secondary))
                          .normalized();
        }
        engine::WeakRef<engine::NavigatorState> nav = navigator->weak(navigator);
        // Converts the point anew at each call, so it follows a navigator that has moved. With the
        // navigator's origin at (0, 40), a press at (100, 80) gives an empty rectangle at (100,
        // 40). A navigator that is gone or detached gives no anchor.
        auto anchor = [nav, primary]() -> std::optional<engine::Rect> {
            if (!nav) {
                return std::nullopt;
            }
            auto* b = dynamic_cast<engine::RenderBox*>(nav->context().findRenderObject());
            if (!b || !b->attached()) {
                return std::nullopt;
            }
            return engine::Rect(b->globalToLocal(primary), engine::Size(0, 0));
        };
        auto route = std::make_shared<AnchoredPopupRoute>(
            anchor, UiLocalizations::of(context()).close(),
            [entries, elevated](engine::BuildContext&) -> ViewPtr {
                // A press on the menu is a press on the field and on the selectable region.
                ViewPtr menu = engine::TapRegion::inTextGroups(make<PopupMenu>(entries));
                return elevated ? make<ElevatedSurfaceTheme>(menu) : menu;
            },
            PopupPlacement::belowPoint, o);
        // A text field keeps its menu request only until it loses focus, so the popup must not
        // take the focus away.
        route->setLeavesFocus(true);
        route_ = route;
        navigator->push(route);
        watch(route);
    }
    void watch(std::shared_ptr<AnchoredPopupRoute> route) {
        // The lambda captures nothing and takes its values as parameters: parameters are kept in
        // the coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        [](engine::WeakRef<TextSelectionMenuState> self,
           std::shared_ptr<AnchoredPopupRoute> r) -> base::Task<void> {
            co_await r->popped();
            // Tells an outside closing from the state's own: close() has emptied route_ by then,
            // or a newer popup has taken its place, and in both cases onClosed stays silent.
            if (self && self->route_ == r) {
                // Emptied before the callback, because the owner may drop this view from inside it
                // and dispose() must then find nothing to close.
                self->route_.reset();
                if (self->view().options.onClosed) {
                    self->view().options.onClosed();
                }
            }
        }(weak(this), std::move(route))
                                                         .detach();
    }
    void close() {
        if (!route_) {
            return;
        }
        // Taking the route out first marks this closing as the state's own for watch().
        std::shared_ptr<AnchoredPopupRoute> route = std::move(route_);
        route_.reset();
        engine::NavigatorState* navigator = route->navigator();
        if (!navigator) {
            return;
        }
        engine::WeakRef<engine::NavigatorState> nav = navigator->weak(navigator);
        // close() runs during dispose or an update, so the navigator is changed after the frame.
        // The closure keeps the route alive, holds the navigator weakly and does not refer to this
        // state, which may be gone by then.
        navigator->context().addPostFrameCallback([nav, route] {
            // The user may have closed the popup in the meantime.
            if (!nav || !route->isActive()) {
                return;
            }
            // pop() takes the topmost route, so it fits only while the popup is on top; under
            // another route the popup is removed by identity.
            if (route->isCurrent()) {
                nav->pop();
            } else {
                nav->removeRoute(*route);
            }
        });
    }
    std::shared_ptr<AnchoredPopupRoute> route_;
};

}  // namespace

std::shared_ptr<engine::StateBase> TextSelectionMenu::createState() const {
    return std::make_shared<TextSelectionMenuState>();
}

TextSelectionMenu::Options TextSelectionMenu::editableText(const engine::ContextMenuRequest& r,
                                                           engine::EditableTextState* field,
                                                           EditableFacts facts) {
    Options o;
    o.primaryAnchor = r.primaryAnchor;
    const auto& v = r.value;
    // For "hello", a selection from 0 to 5 is the whole text and select all is not offered; from 0
    // to 3 it is.
    const bool wholeSelected = v.selection.start() == 0 && v.selection.end() == int(v.text.size());
    const bool selectAllUseful = facts.interactiveSelection &&
                                 !(facts.readOnly && facts.obscured) && !v.text.isEmpty() &&
                                 !wholeSelected;
    for (const auto& item : r.items) {
        if (item.kind != engine::ContextMenuItemKind::selectAll) {
            o.items.push_back({kindOf(item.kind), std::nullopt, item.onPressed});
        }
    }
    if (selectAllUseful) {
        // The entry may be pressed after the field is gone, hence the weak reference. With a null
        // field the entry still appears but does nothing.
        engine::WeakRef<engine::EditableTextState> f =
            field ? field->weak(field) : engine::WeakRef<engine::EditableTextState>();
        o.items.push_back({Kind::selectAll, std::nullopt, [f] {
                               if (f) {
                                   f->selectAll(engine::SelectionCause::toolbar);
                               }
                           }});
    }
    return o;
}

TextSelectionMenu::Options TextSelectionMenu::selectableRegion(
    const engine::ContextMenuRequest& request) {
    Options o;
    o.primaryAnchor = request.primaryAnchor;
    for (const engine::ContextMenuItem& item : request.items) {
        o.items.push_back({kindOf(item.kind), std::nullopt, item.onPressed});
    }
    return o;
}

// Each continue below goes on with the next item, so the skipped item gets no entry at all.
std::vector<PopupMenuItemPtr> TextSelectionMenu::menuItems(
    const std::vector<TextSelectionMenuItem>& items, const UiLocalizations& t) {
    std::vector<PopupMenuItemPtr> out;
    for (const auto& i : items) {
        PopupMenuItem entry;
        switch (i.kind) {
            case Kind::cut:
                entry.label = t.cut(), entry.glyph = cutGlyph();
                break;
            case Kind::copy:
                entry.label = t.copy(), entry.glyph = copyGlyph();
                break;
            case Kind::paste:
                entry.label = t.paste(), entry.glyph = pasteGlyph();
                break;
            case Kind::selectAll:
                entry.label = t.selectAll(), entry.glyph = selectAllGlyph();
                break;
            case Kind::custom:
                // An absent label also differs from the text, so the dereference below always has
                // a value.
                if (i.label != t.select()) {
                    continue;
                }
                entry.label = *i.label;
                entry.glyph = selectAllGlyph();
                break;
            case Kind::other:
                continue;
        }
        entry.onPressed = i.onPressed;
        out.push_back(PopupMenuItem::make(std::move(entry)));
    }
    return out;
}

const GlyphPtr& TextSelectionMenu::cutGlyph() {
    // The two halves mirror each other about x = 12: circles at 7 and 17, lines starting at 9.64
    // and 14.36.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 7, 17.5, 3),
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 17, 17.5, 3),
        polyline(GlyphRole::line, {{9.64, 13.73, 0}, {16.8, 3.5, 0}}),
        polyline(GlyphRole::line, {{14.36, 13.73, 0}, {7.2, 3.5, 0}})});
    return g;
}

const GlyphPtr& TextSelectionMenu::copyGlyph() {
    // The open line shows the left and top edges of a second sheet of the box's size, 12 by 13.5,
    // shifted by 4.5 both ways.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphBox>(GlyphRole::body, false, 8.5, 7.5, 20.5, 21, 2.5),
        polyline(GlyphRole::line, {{4, 16.5, 0}, {4, 3, 2.5}, {16, 3, 0}})});
    return g;
}

const GlyphPtr& TextSelectionMenu::pasteGlyph() {
    // The outline steps up between x = 8.5 and 15.5 to form the clip's upper half. The detail line
    // starts and ends on those same two points and closes the clip below, so they must move
    // together.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        polyline(GlyphRole::body,
                 {{4.5, 5.2, 2.5},
                  {8.5, 5.2, 0},
                  {8.5, 2.9, 1},
                  {15.5, 2.9, 1},
                  {15.5, 5.2, 0},
                  {19.5, 5.2, 2.5},
                  {19.5, 21, 2.5},
                  {4.5, 21, 2.5}},
                 true),
        polyline(GlyphRole::detail,
                 {{8.5, 5.2, 0}, {8.5, 7.3, 1}, {15.5, 7.3, 1}, {15.5, 5.2, 0}})});
    return g;
}

const GlyphPtr& TextSelectionMenu::selectAllGlyph() {
    static const GlyphPtr g = [] {
        std::vector<GlyphShapePtr> shapes;
        // Corner brackets, mirrored to each corner at 3.5 and 20.5.
        for (double x : {3.5, 20.5}) {
            for (double y : {3.5, 20.5}) {
                // The arms point inward from each corner: from 3.5 they reach 7, from 20.5 they
                // reach 17. The dashes, from 10.6 to 13.4, then leave an equal gap of 3.6 on both
                // sides.
                const double dx = x < 12 ? 3.5 : -3.5, dy = y < 12 ? 3.5 : -3.5;
                shapes.push_back(
                    polyline(GlyphRole::line, {{x, y + dy, 0}, {x, y, 2.5}, {x + dx, y, 0}}));
            }
        }
        // Short dashes in the middle of each edge.
        shapes.push_back(polyline(GlyphRole::line, {{10.6, 3.5, 0}, {13.4, 3.5, 0}}));
        shapes.push_back(polyline(GlyphRole::line, {{10.6, 20.5, 0}, {13.4, 20.5, 0}}));
        shapes.push_back(polyline(GlyphRole::line, {{3.5, 10.6, 0}, {3.5, 13.4, 0}}));
        shapes.push_back(polyline(GlyphRole::line, {{20.5, 10.6, 0}, {20.5, 13.4, 0}}));
        shapes.push_back(
            polyline(GlyphRole::detail, {{8, 12.3, 0}, {10.8, 15.1, 0.4}, {16, 9.2, 0}}));
        return std::make_shared<const Glyph>(std::move(shapes));
    }();
    return g;
}

}  // namespace orlith
