// The popup menu: its opening out of an options button, the root card and a submenu over its
// receding parent.

#include <QPainter>

#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/edit_menu.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/popup_menu.h"
#include "orlith_ui/popup_morph.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;

// An animation that stands still: its value is fixed at construction and it never has a change to
// report. openingScene() uses it to hold the popup at one instant without a ticker.
class Frozen final : public engine::Animation<double> {
public:
    explicit Frozen(double value) : value_(value) {}
    double value() const override { return value_; }
    engine::AnimationStatus status() const override {
        // Below 1 the status reads as opening, never as closing; from 1 on it is completed. For 98
        // ms the value is about 0.218 and the status forward, for 450 ms it is 1 and completed.
        return value_ >= 1 ? engine::AnimationStatus::completed : engine::AnimationStatus::forward;
    }

private:
    double value_;
};

// The default handler does nothing but isn't empty, so items made here count as having an action.
// Label and handler are moved on, not copied again.
PopupMenuItemPtr item(
    QString label, std::function<void()> onPressed = [] {}) {
    PopupMenuItem i;
    i.label = std::move(label);
    i.onPressed = std::move(onPressed);
    return PopupMenuItem::make(std::move(i));
}

// Returns a fresh set on each call, so the menus on the sheet share no items. The five cover
// different kinds of row: with detail, checkable, with children, without any action, and in a
// section of its own.
std::vector<PopupMenuItemPtr> menuItems() {
    PopupMenuItem connect;
    connect.label = "Connect";
    connect.detail = "Tokyo 2 · 38 ms";
    connect.onPressed = [] {};
    PopupMenuItem favourite;
    favourite.label = "Favourite";
    favourite.checked = true;
    favourite.toggles = true;
    favourite.onPressed = [] {};
    PopupMenuItem protocol;
    // openProtocol() searches for exactly this text, so renaming the label here without changing
    // the search would leave the submenu closed.
    protocol.label = "Protocol";
    protocol.section = PopupMenuSection{QString("Connection")};
    protocol.children = {item("Automatic"), item("WireGuard"), item("OpenVPN (TCP)")};
    // The one item with neither a handler nor children; its detail gives the reason.
    PopupMenuItem locked;
    locked.label = "Split tunnelling";
    locked.detail = "Needs the helper service";
    PopupMenuItem remove;
    remove.label = "Remove";
    // A section with no title, unlike the "Connection" one above.
    remove.section = PopupMenuSection{};
    remove.onPressed = [] {};
    return {PopupMenuItem::make(connect), PopupMenuItem::make(favourite),
            PopupMenuItem::make(protocol), PopupMenuItem::make(locked),
            PopupMenuItem::make(remove)};
}

// The options button the menu grows out of, as its captured picture.
std::shared_ptr<const QImage> buttonPicture(Color fill, Color dots, Rect rect, double dpr) {
    // Sized in device pixels: the 44 by 32 anchor at a ratio of 2 gives 88 by 64. Fractions are
    // cut off by the conversion to int.
    QImage image(int(rect.width() * dpr), int(rect.height() * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting. The corners
    // outside the rounded shape stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing uses logical units, and the painter enlarges it to the pixel size.
    p.scale(dpr, dpr);
    p.setPen(Qt::NoPen);
    p.setBrush(toEngineColor(fill));
    // A corner radius of half the height turns the rectangle into a pill, 16 for a height of 32.
    p.drawRoundedRect(QRectF(0, 0, rect.width(), rect.height()), rect.height() / 2,
                      rect.height() / 2);
    p.setBrush(toEngineColor(dots));
    // Three dots of radius 2, centred and 7 apart: for a width of 44 they lie at 15, 22 and 29.
    for (int i = -1; i <= 1; ++i) {
        p.drawEllipse(QPointF(rect.width() / 2 + i * 7, rect.height() / 2), 2, 2);
    }
    return std::make_shared<const QImage>(std::move(image));
}

// Glass on, captured by a host, over a page with colour to show through it.
ViewPtr onGlass(engine::BuildContext& context, engine::Size size, ViewPtr child) {
    const ColorScheme& scheme = Theme::of(context)->scheme();
    std::vector<ViewPtr> layers;
    const Color stripes[] = {scheme.primary, scheme.tertiary, scheme.secondary, scheme.error};
    // Stripes start every 52 from 30 down. The last begins at 394 and ends at 416, just inside the
    // tall scenes of 420. In the edit menu's 200 the fourth, at 186, is cut by the clip and the
    // rest fall outside. The four colours come round twice.
    for (int i = 0; i < 8; ++i) {
        engine::BoxDecoration d;
        d.color = toEngineColor(stripes[i % 4].withAlpha(0.55f));
        layers.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{std::nullopt, 30.0 + 52 * i, std::nullopt, std::nullopt,
                                       size.width(), 22.0},
            make<engine::DecoratedBox>(d, make<engine::SizedBox>(size.width(), 22.0))));
    }
    // Added last so that it is painted over the stripes. They have to be in the same host as the
    // child for the glass to have something to capture.
    layers.push_back(engine::Positioned::fill(child));
    return make<LiquidGlassScope>(
        true, LiquidGlassQuality::ultra,
        make<LiquidGlassHost>(
            true, make<engine::SizedBox>(
                      size.width(), size.height(),
                      make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                          engine::StackFit::expand, engine::Clip::hardEdge))));
}

// The popup at `ms` into its opening, beside its button at the top right of a page.
ViewPtr openingScene(engine::BuildContext& context, int ms, bool glass = false) {
    const ColorScheme& scheme = Theme::of(context)->scheme();
    // 44 by 32, with its right edge 16 from the side of the 264-wide page. The morph, the button
    // picture and the layout delegate all take this one rectangle; if they disagreed, the popup
    // would grow out of the wrong place.
    const Rect anchor(Offset(204, 20), Offset(248, 52));
    // Used for the painted button and for the morph's source colour, so the two match where one
    // gives way to the other.
    const Color button = SurfaceLevelExt::colorOf(SurfaceLevel::block, scheme);
    PopupMorph::Options m;
    m.anchor = anchor;
    // Time becomes progress over 450 ms, capped at 1: 50 gives about 0.11, 200 about 0.44 and 450
    // exactly 1.
    m.animation = std::make_shared<Frozen>(std::min(ms / 450.0, 1.0));
    // True for the three moments in motion and false at 450, in step with the animation being
    // complete.
    m.platter = std::make_shared<engine::ValueNotifier<bool>>(ms < 450);
    m.sourceColor = button;
    m.sourceImage = std::make_shared<engine::ValueNotifier<std::shared_ptr<const QImage>>>(
        buttonPicture(button, scheme.onSurface, anchor, 2));
    // Block in the dark scheme and card in the light one. The SurfaceScope around the menu below
    // makes the same choice, so the contents are coloured for the surface they lie on.
    m.surfaceColor = SurfaceLevelExt::colorOf(
        scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
    m.shadows = menuShadows(scheme, 1);
    // Left unset otherwise, which keeps the popup on its opaque surface colour.
    if (glass) {
        m.glass = PopupGlass{false, LiquidGlassStyle::regular(scheme), popupRimOf(scheme),
                             LiquidGlassStyle::menu(scheme)};
    }
    // The delegate positions the popup within the whole page, so both branches below give it the
    // full 264 by 420 through Positioned::fill.
    auto delegate = std::make_shared<PopupLayoutDelegate>(
        anchor, engine::EdgeInsets{}, PopupPlacement::overAnchorEnd, std::nullopt, nullptr);
    ViewPtr popup = make<engine::CustomSingleChildLayout>(
        delegate, make<PopupMorph>(m, make<SurfaceScope>(scheme.isDark() ? SurfaceLevel::block
                                                                         : SurfaceLevel::card,
                                                         make<PopupMenu>(menuItems()))));
    Surface::Options page;
    page.color = SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme);
    // onGlass() brings its own sized box, clip and stack, so this branch needs none of those that
    // the plain one builds.
    if (glass) {
        return make<Surface>(page, onGlass(context, {264, 420}, popup));
    }
    return make<engine::SizedBox>(
        264.0, 420.0,
        make<Surface>(page,
                      make<engine::Stack>(std::vector<ViewPtr>{engine::Positioned::fill(popup)},
                                          engine::Alignment::topLeft(), engine::StackFit::expand,
                                          engine::Clip::hardEdge)));
}

// A menu with "Protocol" opened, the way a screen reader's activation opens it.
class SubmenuScene final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Builds an ordinary root menu and then, after the first frame, finds the submenu's row in the
// element tree and triggers its tap action.
class SubmenuSceneState final : public engine::State<SubmenuScene> {
public:
    void initState() override {
        auto self = weak(this);
        // The search needs the menu's elements, which don't exist yet in initState, so it waits
        // for the end of the first frame. By then the state may have been removed, hence both
        // checks.
        context().addPostFrameCallback([self] {
            if (self && self->mounted()) {
                self->openProtocol();
            }
        });
    }
    ViewPtr build(engine::BuildContext&) override { return make<PopupMenu>(menuItems()); }

private:
    // Works in two steps: find() looks for the row and stores its action, then the action is run.
    // If no row matches, nothing happens and the cell shows the root menu.
    void openProtocol() {
        std::function<void()> activate;
        // The lambdas call themselves through their own names, which is why they are std::function
        // variables and not `auto`.
        std::function<bool(engine::Element&)> hasLabel = [&](engine::Element& e) {
            bool found = false;
            std::function<void(engine::Element&)> walk = [&](engine::Element& c) {
                // The whole text has to be equal, so a detail line or title that merely contains
                // the word doesn't count.
                if (auto* t = dynamic_cast<const engine::RichText*>(&c.view());
                    t && t->config.text.toPlainText() == "Protocol") {
                    found = true;
                }
                // Stops going deeper after a match. The visitor can't be broken off, so remaining
                // siblings are still looked at, but not their children.
                if (!found) {
                    c.visitChildren(walk);
                }
            };
            walk(e);
            return found;
        };
        std::function<void(engine::Element&)> find = [&](engine::Element& e) {
            // Later siblings are still visited after a hit; this makes those calls return at once
            // and keeps the first match.
            if (activate) {
                return;
            }
            // Cheap tests come first, since hasLabel() walks the whole subtree. The node must be a
            // button with a tap action, so texts and plain containers are passed over and the
            // search continues below them.
            if (auto* s = dynamic_cast<const engine::Semantics*>(&e.view());
                s && s->config.isButton && s->config.actions.count(engine::SemanticsAction::tap) &&
                hasLabel(e)) {
                // Copied out and run after the walk, because opening the submenu alters the tree
                // that is being visited here.
                activate = s->config.actions.at(engine::SemanticsAction::tap);
                return;
            }
            e.visitChildren(find);
        };
        context().visitChildren(find);
        if (activate) {
            activate();
        }
    }
};

std::shared_ptr<engine::StateBase> SubmenuScene::createState() const {
    return std::make_shared<SubmenuSceneState>();
}

// A text selection's edit menu over a page, as a bar or unfolded by its chevron.
class EditMenuScene final : public engine::StatefulView {
public:
    explicit EditMenuScene(bool unfolded, bool glass = false) : unfolded(unfolded), glass(glass) {}
    bool unfolded;
    bool glass;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Gives the scene a navigator of its own, puts a blank page in it and pushes the edit menu over
// that page once it is there. Unfolding takes one more frame.
class EditMenuSceneState final : public engine::State<EditMenuScene> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        const ColorScheme& scheme = Theme::of(context)->scheme();
        auto self = weak(this);
        // The menu is a route and needs a navigator to live in. A private one keeps it inside this
        // cell instead of over the whole gallery.
        engine::Navigator::Options o;
        o.onGenerateRoute = [self](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [self](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    engine::BuildContext* at = &c;
                    // The page builder can run again, so the flag is set before the push is queued
                    // and the menu is pushed once.
                    if (self && !self->pushed_) {
                        self->pushed_ = true;
                        // The navigator is still building this page, so pushing another route has
                        // to wait for the frame to end.
                        c.addPostFrameCallback([self, at] {
                            if (self) {
                                self->push(*at);
                            }
                        });
                    }
                    return make<engine::SizedBox>(engine::kInfinity, engine::kInfinity);
                },
                s);
        };
        Surface::Options page;
        page.color = SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme);
        if (view().glass) {
            return make<Surface>(page, onGlass(context, {360, 200}, make<engine::Navigator>(o)));
        }
        return make<engine::SizedBox>(360.0, 200.0,
                                      make<Surface>(page, make<engine::Navigator>(o)));
    }

private:
    void push(engine::BuildContext& at) {
        std::vector<PopupMenuItemPtr> items;
        for (const char* label : {"Cut", "Copy", "Paste", "Select all", "Look up", "Share"}) {
            items.push_back(item(label));
        }
        // The route takes its items and the selection's rectangle as notifiers; here their values
        // never change. The selection is 120 wide with 120 free on either side, so it is centred
        // in the 360-wide page.
        auto route = std::make_shared<EditMenuRoute>(
            std::make_shared<engine::ValueNotifier<std::vector<PopupMenuItemPtr>>>(items),
            std::make_shared<engine::ValueNotifier<Rect>>(Rect(120, 40, 120, 22)));
        engine::Navigator::of(at)->push(route);
        if (!view().unfolded) {
            return;
        }
        auto self = weak(this);
        engine::BuildContext* ctx = &at;
        // Read now and captured by value. The chevron is recognised by its semantic label, so this
        // must be the same localised string, not a fixed English word.
        const QString more = UiLocalizations::of(at).more();
        // The pushed route has no elements until the next frame is built, so the search for its
        // chevron is put off a second time.
        at.addPostFrameCallback([self, ctx, more] {
            if (!self) {
                return;
            }
            std::function<void(engine::Element&)> find = [&](engine::Element& e) {
                if (auto* s = dynamic_cast<const engine::Semantics*>(&e.view());
                    s && s->config.isButton && s->config.label == more &&
                    s->config.actions.count(engine::SemanticsAction::tap)) {
                    s->config.actions.at(engine::SemanticsAction::tap)();
                    return;
                }
                e.visitChildren(find);
            };
            // Searched from the navigator and not from `at`: the menu's route lies beside the page
            // in the navigator, not below it.
            if (engine::NavigatorState* nav = engine::Navigator::of(*ctx)) {
                nav->context().visitChildren(find);
            }
        });
    }
    bool pushed_ = false;
};

std::shared_ptr<engine::StateBase> EditMenuScene::createState() const {
    return std::make_shared<EditMenuSceneState>();
}

ViewPtr menuCell(engine::BuildContext& context, ViewPtr menu, bool glass = false) {
    const ColorScheme& scheme = Theme::of(context)->scheme();
    Surface::Options page;
    page.color = SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme);
    // Sits 20 from the top right corner. The scope supplies the level a menu would have on its own
    // popup surface, the same dark and light choice as in openingScene().
    ViewPtr placed = make<engine::Padding>(
        engine::EdgeInsets::all(20),
        make<engine::Align>(
            engine::Alignment::topRight(),
            make<SurfaceScope>(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, menu)));
    if (glass) {
        return make<Surface>(page, onGlass(context, {320, 420}, placed));
    }
    return make<engine::SizedBox>(320.0, 420.0, make<Surface>(page, placed));
}

}  // namespace

GallerySheet popupMenuSheet() {
    auto build = [] {
        SheetBuilder b("Popup menu");
        b.section(
            "Opening", {{"50 ms"}, {"98 ms"}, {"200 ms"}, {"450 ms"}},
            [](engine::BuildContext& c) {
                std::vector<ViewPtr> cells;
                // These moments must match the column titles above in number and order, as nothing
                // ties the two lists together. The glass section further down repeats both.
                for (int ms : {50, 98, 200, 450}) {
                    cells.push_back(openingScene(c, ms));
                }
                return std::vector<SheetBuilder::Row>{{"options", cells}};
            },
            1, 270, 430);
        b.section(
            "Open", {{"root"}, {"submenu"}},
            [](engine::BuildContext& c) {
                // The two menus differ only in that the second opens "Protocol" by itself after
                // its first frame, so it needs a frame more to settle.
                return std::vector<SheetBuilder::Row>{{"menu",
                                                       {menuCell(c, make<PopupMenu>(menuItems())),
                                                        menuCell(c, make<SubmenuScene>())}}};
            },
            1, 330, 430);
        b.section(
            "Edit menu", {{"bar"}, {"unfolded"}},
            [](engine::BuildContext&) {
                return std::vector<SheetBuilder::Row>{
                    {"selection", {make<EditMenuScene>(false), make<EditMenuScene>(true)}}};
            },
            1, 370, 210);
        b.section(
            "Opening on glass", {{"50 ms"}, {"98 ms"}, {"200 ms"}, {"450 ms"}},
            [](engine::BuildContext& c) {
                std::vector<ViewPtr> cells;
                for (int ms : {50, 98, 200, 450}) {
                    cells.push_back(openingScene(c, ms, true));
                }
                return std::vector<SheetBuilder::Row>{{"options", cells}};
            },
            1, 270, 430);
        b.section(
            "Open on glass", {{"root"}, {"submenu"}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{
                    {"menu",
                     {menuCell(c, make<PopupMenu>(menuItems()), true),
                      menuCell(c, make<SubmenuScene>(), true)}}};
            },
            1, 330, 430);
        b.section(
            "Edit menu on glass", {{"bar"}, {"unfolded"}},
            [](engine::BuildContext&) {
                // The first flag unfolds the bar and the second turns the glass on.
                return std::vector<SheetBuilder::Row>{
                    {"selection",
                     {make<EditMenuScene>(false, true), make<EditMenuScene>(true, true)}}};
            },
            1, 370, 210);
        return b.finish();
    };
    // The rows alone take 2 × (430 + 430 + 210) = 2140 of the height, and four cells of 270 take
    // 1080 of the width; the rest is left for titles and spacing. A further section needs a taller
    // sheet.
    return {"popup-menu", {1240, 2680}, build};
}

}  // namespace orlith::gallery
