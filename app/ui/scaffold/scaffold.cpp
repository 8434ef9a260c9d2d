#include "app/ui/scaffold/scaffold.h"

#include "app/ui/scaffold/bar_actions.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/popup_anchor.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/ui_localizations.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace ScaffoldGlyphs {
namespace {
orlith::GlyphShapePtr stroke(std::vector<orlith::GlyphVertex> v) {
    return std::make_shared<const orlith::GlyphPolyline>(orlith::GlyphRole::line, false,
                                                         std::move(v), false);
}
}  // namespace

const orlith::GlyphPtr& search() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, false, 10.3, 10.3, 6.9),
                                           stroke({{15.18, 15.18}, {20.6, 20.6}})});
    return g;
}
const orlith::GlyphPtr& close() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{6, 6}, {18, 18}}), stroke({{18, 6}, {6, 18}})});
    return g;
}
const orlith::GlyphPtr& backArrow() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{5, 12}, {19, 12}}),
                                           stroke({{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}})},
        true);
    return g;
}
const orlith::GlyphPtr& backChevron() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{stroke({{15.25, 5.5}, {8.75, 12, 0.4}, {15.25, 18.5}})},
        true);
    return g;
}
const orlith::GlyphPtr& more() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 4.2, 1.65),
                                           std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 12, 1.65),
                                           std::make_shared<const orlith::GlyphCircle>(
                                               orlith::GlyphRole::body, true, 12, 19.8, 1.65)});
    return g;
}
}  // namespace ScaffoldGlyphs

std::vector<ViewPtr> separatedBy(std::vector<ViewPtr> items, const ViewPtr& separator) {
    std::vector<ViewPtr> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.push_back(separator);
        out.push_back(std::move(items[i]));
    }
    return out;
}

std::vector<ViewPtr> genActions(std::vector<ViewPtr> items) {
    auto out = separatedBy(std::move(items), make<engine::SizedBox>(8.0, std::nullopt));
    out.push_back(make<orlith::ActionEdgeGap>());
    return out;
}

namespace {

bool routeCanPop(engine::BuildContext& context) {
    auto* route = engine::ModalRoute::of(context);
    if (!route)
        return false;
    return !route->isFirst() || route->willHandlePopInternally();
}

ViewPtr barButton(const orlith::IconButtonData& data) {
    orlith::ElasticPressOptions press;
    press.enabled = data.onPressed && !data.isLoading;
    return make<orlith::ElasticPress>(make<orlith::AppBarActionButton>(data), press);
}

class ScaffoldState final : public engine::State<Scaffold> {
public:
    void initState() override {
        loading_ = std::make_shared<engine::ValueNotifier<bool>>(view().options.loading);
    }
    void didUpdateView(const Scaffold& old) override {
        if (old.options.loading != view().options.loading)
            loading_->setValue(view().options.loading);
    }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& o = view().options;
        const auto surface = orlith::ScaffoldSurface::of(context);
        const bool mobile = orlith::ViewScope::isMobileOf(context);
        const bool canPop = routeCanPop(context);
        const bool footActions = surface.inSheet && o.confirmation && !o.search && surface.sheet &&
                                 surface.sheet->type == orlith::SheetType::formSheet;
        const bool compactBar = orlith::isCompactBar(context, mobile);
        const bool secondary = surface.isCompact || (!surface.inSheet && mobile && canPop);

        orlith::OrlithScaffold::Parts parts;
        auto self = weakSelf();
        parts.appBar =
            std::static_pointer_cast<const orlith::ScaffoldBar>(make<orlith::ScaffoldBar>(
                surface.isCompact, nullptr,
                [self, surface, footActions, compactBar, secondary,
                 canPop](engine::BuildContext& c) -> ViewPtr {
                    auto* s = self.get();
                    if (!s)
                        return make<engine::SizedBox>(0.0, 0.0);
                    return s->buildBar(c, surface, footActions, compactBar, secondary, canPop);
                },
                loading_));
        parts.body = view().body;
        if (footActions)
            parts.footActions = buildFootActions(context, *o.confirmation);
        return make<orlith::OrlithScaffold>(std::move(parts));
    }

private:
    engine::WeakRef<ScaffoldState> weakSelf() { return weak(this); }

    ViewPtr buildBar(engine::BuildContext& c, const orlith::ScaffoldSurface& surface,
                     bool footActions, bool compactBar, bool secondary, bool canPop) {
        const auto& o = view().options;
        orlith::AppBar::Options bar;
        ViewPtr leading = buildLeading(c, surface, footActions, canPop);
        if (leading) {
            bar.leading = make<engine::Center>(leading);
            bar.titleSpacing = 0.0;
        }
        ViewPtr title = o.titleView ? o.titleView : engine::text(view().title);
        if (leading && !surface.isCompact)
            title =
                make<engine::Padding>(engine::EdgeInsets{0, 0, compactBar ? 16.0 : 20.0, 0}, title);
        bar.title = title;
        bar.titleTextStyle = orlith::textStyleOf(
            c, secondary ? orlith::AppTextStyle::headline : orlith::AppTextStyle::pageTitle, true);
        if (surface.isCompact) {
            bar.centerTitle = true;
            bar.toolbarHeight = orlith::ScaffoldBar::kDockedHeight;
        }

        BarActionFold fold;
        fold.actions = o.actions;
        fold.takenSlots = static_cast<int>(o.extraActions.size());
        fold.primary = o.primaryAction;
        if (!footActions)
            fold.confirmation = o.confirmation;
        fold.hasMenuItems = !o.menuItems.empty();
        const auto folded = foldBarActions(fold);

        std::vector<ViewPtr> items;
        std::vector<ViewPtr> buttons;
        for (const auto& a : folded.kept)
            buttons.push_back(make<orlith::AppBarActionButton>(a));
        if (buttons.size() >= 2) {
            std::vector<ViewPtr> pair{buttons[0], buttons[1]};
            items.push_back(
                make<orlith::TonalButtonGroup>(orlith::TonalButtonSize::bar, std::move(pair)));
            for (std::size_t i = 2; i < folded.kept.size(); ++i)
                items.push_back(barButton(folded.kept[i]));
        } else {
            for (const auto& a : folded.kept)
                items.push_back(barButton(a));
        }
        for (const auto& extra : o.extraActions)
            items.push_back(make<orlith::ElasticPress>(extra));
        std::vector<orlith::PopupMenuItemPtr> menu;
        for (const auto& a : folded.folded) {
            orlith::PopupMenuItem item;
            item.label = a.tooltip.value_or(QString());
            item.glyph = a.glyph;
            if (a.onPressed && !a.isLoading)
                item.onPressed = [f = a.onPressed] { (*f)(); };
            menu.push_back(orlith::PopupMenuItem::make(std::move(item)));
        }
        for (const auto& m : o.menuItems)
            menu.push_back(m);
        if (!menu.empty())
            items.push_back(make<orlith::ElasticPress>(overflowButton(c, menu)));
        bar.actions = genActions(std::move(items));
        return make<orlith::TonalButtonTheme>(false, true, orlith::TonalButtonSize::bar,
                                              make<orlith::AppBar>(std::move(bar)));
    }

    ViewPtr overflowButton(engine::BuildContext& c, std::vector<orlith::PopupMenuItemPtr> menu) {
        const QString tooltip = orlith::UiLocalizations::of(c).more();
        return make<orlith::PopupAnchor>(
            [tooltip](std::function<void()> open) -> ViewPtr {
                orlith::IconButton::Options b;
                b.onPressed = std::move(open);
                b.icon = make<orlith::GlyphIcon>(ScaffoldGlyphs::more());
                b.tooltip = tooltip;
                return make<orlith::IconButton>(std::move(b));
            },
            [menu](engine::BuildContext&) -> ViewPtr { return make<orlith::PopupMenu>(menu); },
            orlith::PopupPlacement::overAnchorEnd);
    }

    ViewPtr buildLeading(engine::BuildContext& c, const orlith::ScaffoldSurface& surface,
                         bool footActions, bool canPop) {
        const auto& o = view().options;
        const auto& texts = orlith::UiLocalizations::of(c);
        auto closeButton = [&](std::function<void()> action) -> ViewPtr {
            orlith::IconButtonData d;
            d.glyph = ScaffoldGlyphs::close();
            d.onPressed = std::make_shared<const std::function<void()>>(std::move(action));
            d.tooltip = texts.close();
            return barButton(d);
        };
        if (surface.inSheet) {
            if (footActions)
                return nullptr;
            auto self = weakSelf();
            return closeButton([self] {
                if (auto* s = self.get(); s && s->mounted())
                    orlith::BuildContextExtension::safeNestedPop(s->context());
            });
        }
        if (o.onClose)
            return closeButton(o.onClose);
        std::function<void()> back;
        if (o.onBack) {
            auto self = weakSelf();
            back = [self, f = o.onBack] {
                if (auto* s = self.get(); s && s->mounted())
                    f();
            };
        } else if (canPop) {
            auto self = weakSelf();
            back = [self] {
                if (auto* s = self.get(); s && s->mounted())
                    if (auto* nav = engine::Navigator::of(s->context()))
                        nav->maybePop();
            };
        } else {
            return nullptr;
        }
        orlith::IconButtonData d;
        d.glyph = ScaffoldGlyphs::backArrow();
        d.onPressed = std::make_shared<const std::function<void()>>(back);
        d.tooltip = texts.back();
        if (o.flatBack) {
            orlith::IconButton::Options b;
            b.onPressed = back;
            b.icon = make<orlith::GlyphIcon>(d.glyph, orlith::GlyphIcon::Options{{}, 18.0, {}});
            b.tooltip = texts.back();
            return make<orlith::IconButton>(std::move(b));
        }
        return barButton(d);
    }

    ViewPtr buildFootActions(engine::BuildContext& c, const orlith::IconButtonData& confirm) {
        const auto& texts = orlith::UiLocalizations::of(c);
        orlith::LabelButtonOptions cancel;
        cancel.onTap = [self = weakSelf()] {
            if (auto* s = self.get(); s && s->mounted())
                orlith::BuildContextExtension::safeNestedPop(s->context());
        };
        orlith::LabelButtonOptions ok;
        if (confirm.onPressed && !confirm.isLoading)
            ok.onTap = [f = confirm.onPressed] { (*f)(); };
        ViewPtr okLabel = confirm.isLoading ? make<engine::SizedBox>(24.0, 24.0)
                                            : engine::text(confirm.tooltip.value_or(QString()));
        return make<engine::Padding>(
            engine::EdgeInsets{16, 8, 16, 16},
            make<orlith::AlertActions>(
                std::vector<ViewPtr>{make<orlith::TextButton>(cancel, engine::text(texts.cancel())),
                                     make<orlith::TextButton>(ok, okLabel)}));
    }

    std::shared_ptr<engine::ValueNotifier<bool>> loading_;
};

}  // namespace

std::shared_ptr<engine::StateBase> Scaffold::createState() const {
    return std::make_shared<ScaffoldState>();
}

}  // namespace velquin
