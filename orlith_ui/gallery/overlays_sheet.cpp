// Banners and alert dialogs as they rest on screen.

#include "engine/views/basic.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tooltip.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::ViewPtr;

// One call to the host's show(), kept as data so that a scene can queue several in a fixed order.
struct Notice {
    QString text;
    BannerLevel level;
};

// A banner host of its own, showing `notices` once it is on screen.
class BannerScene final : public engine::StatefulView {
public:
    BannerScene(bool stacked, std::vector<Notice> notices, engine::Size size, bool glass = false)
        : stacked(stacked), notices(std::move(notices)), size(size), glass(glass) {}
    // Passed straight to BannerHost: true lets the notices pile up, false is used for the scenes
    // with a single one.
    bool stacked;
    std::vector<Notice> notices;
    // Outer size of the scene. The page inside asks for unlimited space, so this is what bounds
    // it.
    engine::Size size;
    bool glass;  // on glass, over stripes that show through it
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Places a host around an empty or striped page, then feeds it the notices from a context inside
// that page once the first frame is done.
class BannerSceneState final : public engine::State<BannerScene> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        const ColorScheme& scheme = Theme::of(context)->scheme();
        // The builder and the post-frame callback can run after this state is gone, so both hold a
        // weak handle and test it before use.
        auto self = weak(this);
        // A Builder is needed for its context. The one passed to build() lies above the BannerHost
        // created here, so a lookup from it would not meet this host; the builder's context lies
        // below it.
        ViewPtr page = make<engine::Builder>([self](engine::BuildContext& c) -> ViewPtr {
            if (self && !self->shown_) {
                // Set before the callback is queued, so a rebuild in the meantime can't queue a
                // second one and show the notices twice. It affects nothing drawn, hence no
                // setState.
                self->shown_ = true;
                engine::BuildContext* at = &c;
                // Showing a banner changes the host, which is still being built around this
                // builder, so it waits until the frame is over.
                c.addPostFrameCallback([self, at] {
                    if (!self) {
                        return;
                    }
                    // Without a host above, the scene just stays empty.
                    if (BannerHostState* host = BannerHost::maybeOf(*at)) {
                        // List order is arrival order, so the last notice counts as the newest and
                        // ends up on top of a stack.
                        for (const Notice& n : self->view().notices) {
                            host->show(n.text, n.level);
                        }
                    }
                });
            }
            // The plain page is blank; the infinite sides make it fill the space the scene allows.
            if (!self || !self->view().glass) {
                return make<engine::SizedBox>(engine::kInfinity, engine::kInfinity);
            }
            const ColorScheme& scheme = Theme::of(c)->scheme();
            const Color stripes[] = {scheme.primary, scheme.tertiary, scheme.secondary};
            std::vector<ViewPtr> rows;
            // Stripes of 12 with 8 above and 4 below take 24 each, so the four cover exactly the
            // 96 that bannerLevels() gives its scenes. The colours run primary, tertiary,
            // secondary and primary again.
            for (int i = 0; i < 4; ++i) {
                engine::BoxDecoration d;
                d.color = toEngineColor(stripes[i % 3].withAlpha(0.6f));
                rows.push_back(
                    make<engine::Padding>(engine::EdgeInsets{0, 8, 0, 4},
                                          make<engine::DecoratedBox>(
                                              d, make<engine::SizedBox>(engine::kInfinity, 12.0))));
            }
            return engine::column(std::move(rows));
        });
        Surface::Options backdrop;
        backdrop.color = SurfaceLevelExt::colorOf(SurfaceLevel::inset, scheme);
        backdrop.shape = RoundedSuperellipseBorder{BorderSide::none(), BorderRadius::all(12)};
        // Cuts the stripes and banners along the rounded corners; without it the page would show
        // square corners over the shape.
        backdrop.clipBehavior = engine::Clip::antiAlias;
        ViewPtr scene = make<engine::SizedBox>(
            view().size.width(), view().size.height(),
            make<Surface>(backdrop, make<BannerHost>(view().stacked, 0, page)));
        // The glass wrappers go around the finished surface, so the backdrop, the stripes and the
        // banners all lie inside the one glass host, and the scope that switches glass on lies
        // above that host.
        if (view().glass) {
            scene = make<LiquidGlassScope>(true, LiquidGlassQuality::ultra,
                                           make<LiquidGlassHost>(true, scene));
        }
        return scene;
    }

private:
    bool shown_ = false;
};

std::shared_ptr<engine::StateBase> BannerScene::createState() const {
    return std::make_shared<BannerSceneState>();
}

// The column takes its minimum height, so the caption stays 6 above its child and the cell can sit
// in a row or another column without claiming spare height.
ViewPtr labelled(engine::BuildContext& c, const QString& label, ViewPtr child) {
    engine::TextStyle s;
    s.color = toEngineColor(Theme::of(c)->scheme().onSurfaceVariant);
    return engine::column(
        {make<engine::Padding>(engine::EdgeInsets{0, 0, 0, 6}, engine::text(label, s)), child},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min));
}

// Square, so the same helper spaces cells in a row and rows in a column.
ViewPtr gap(double w) {
    return make<engine::SizedBox>(w, w);
}

// One banner of each level side by side, on glass or not.
ViewPtr bannerLevels(engine::BuildContext& c, bool glass) {
    // The name is both the caption of the cell and part of the banner's own text, as in "Connected
    // to Tokyo 2 (info)".
    const std::pair<const char*, BannerLevel> levels[] = {{"info", BannerLevel::info},
                                                          {"success", BannerLevel::success},
                                                          {"warning", BannerLevel::warning},
                                                          {"error", BannerLevel::error}};
    std::vector<ViewPtr> cells;
    for (const auto& [name, level] : levels) {
        // A gap goes before each cell but the first, which gives three gaps for four cells: 4 ×
        // 300 + 3 × 16 = 1248, inside the sheet's width of 1300. A fifth level would need a wider
        // sheet.
        if (!cells.empty()) {
            cells.push_back(gap(16));
        }
        cells.push_back(labelled(
            c, name,
            make<BannerScene>(
                false, std::vector<Notice>{{QString("Connected to Tokyo 2 (%1)").arg(name), level}},
                engine::Size(300, 96), glass)));
    }
    return engine::row(cells);
}

}  // namespace

GallerySheet bannersSheet() {
    auto build = [] {
        SheetBuilder b("Banners");
        b.block("One at a time, by level",
                [](engine::BuildContext& c) { return bannerLevels(c, false); });
        b.block("On glass, over a busy page",
                [](engine::BuildContext& c) { return bannerLevels(c, true); });
        b.block(
            "Stacked, newest on top, and a text cut after three lines",
            [](engine::BuildContext& c) {
                // Oldest first. "Reconnecting…" is shown last and so should appear at the top,
                // with the error at the bottom.
                const std::vector<Notice> stack{
                    {"The profile could not be updated.", BannerLevel::error},
                    {"Saved to your devices.", BannerLevel::success},
                    {"Reconnecting…", BannerLevel::info}};
                // The adjacent literals join into a single text, deliberately longer than three
                // lines at this width, so the cut shows. Shortening it or widening the scene much
                // would hide the case.
                const std::vector<Notice> longText{
                    {"The server did not answer in time, so the connection was closed and "
                     "will be tried again in a moment; check the network, the firewall and "
                     "the date of this device, then try once more from the home screen.",
                     BannerLevel::warning}};
                return engine::row(
                    {labelled(c, "stacked", make<BannerScene>(true, stack, engine::Size(600, 230))),
                     gap(16),
                     labelled(c, "three lines at most",
                              make<BannerScene>(false, longText, engine::Size(400, 140)))});
            });
        return b.finish();
    };
    return {"banners", engine::Size(1300, 720), build};
}

GallerySheet alertSheet() {
    auto build = [] {
        SheetBuilder b("Alert dialogs");
        b.block("Actions", [](engine::BuildContext& c) {
            const UiLocalizations& texts = UiLocalizations::of(c);
            // One set of options with a do-nothing handler serves all the buttons of the sheet, so
            // pressing one leaves its dialog in place.
            LabelButtonOptions tap;
            tap.onTap = [] {};
            auto button = [&](const QString& label) {
                return make<TextButton>(tap, engine::text(label));
            };
            // Dialogs are placed directly in the sheet with no route around them, so the cell
            // supplies the surface level itself. Three cells of 440 and two gaps of 16 come to
            // 1352, within the sheet's width of 1420.
            auto cell = [&](const QString& label, ViewPtr dialog) {
                // The level a floating dialog's route puts it on.
                const SurfaceLevel level =
                    Theme::of(c)->scheme().isDark() ? SurfaceLevel::block : SurfaceLevel::card;
                return labelled(
                    c, label,
                    make<engine::SizedBox>(440.0, 380.0, make<SurfaceScope>(level, dialog)));
            };
            // The same body view goes into the three dialogs that have actions and the one that
            // has none, so they differ just in title, buttons and the destructive flag.
            ViewPtr body =
                engine::text("Velquin will disconnect and forget this profile on every device.");
            // The number of actions selects the layout: two sit side by side, three are stacked.
            // The last dialog leaves the list out altogether, and the trailing `true` is given to
            // the destructive one alone.
            return engine::column(
                {engine::row({cell("two side by side",
                                   make<AlertDialog>(
                                       "Remove profile?", body,
                                       std::vector<ViewPtr>{button(texts.cancel()), button("OK")})),
                              gap(16),
                              cell("three stacked",
                                   make<AlertDialog>(
                                       "Update ready", body,
                                       std::vector<ViewPtr>{button(texts.cancel()), button("Later"),
                                                            button("Install now")})),
                              gap(16),
                              cell("destructive",
                                   make<AlertDialog>("Delete profile?", body,
                                                     std::vector<ViewPtr>{button(texts.cancel()),
                                                                          button("Delete")},
                                                     true))}),
                 gap(16), cell("no actions", make<AlertDialog>("Connected", body))},
                engine::columnConfig(engine::MainAxisAlignment::start,
                                     engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
        });
        return b.finish();
    };
    return {"alert", engine::Size(1420, 960), build};
}

GallerySheet tooltipSheet() {
    auto build = [] {
        SheetBuilder b("Tooltips");
        b.block("Shown on a long press, below the target", [](engine::BuildContext& c) {
            const UiLocalizations& texts = UiLocalizations::of(c);
            LabelButtonOptions tap;
            tap.onTap = [] {};
            std::vector<ViewPtr> cells;
            // The braces form an initializer list, whose elements must share one type. That is why
            // the literal is wrapped in QString; a bare one beside the localised strings would not
            // compile.
            for (const QString& message : {texts.copy(), texts.close(), texts.selectAll(),
                                           QString("Reconnect through the fastest server")}) {
                if (!cells.empty()) {
                    cells.push_back(gap(32));
                }
                // The box is placed in the column by hand, 12 below its button, so no long press
                // is involved and the picture doesn't depend on timing.
                cells.push_back(
                    engine::column({make<FilledButton>(tap, engine::text(message)), gap(12),
                                    make<TooltipBox>(message)},
                                   engine::columnConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::center,
                                                        engine::MainAxisSize::min)));
            }
            return engine::row(cells);
        });
        return b.finish();
    };
    return {"tooltip", engine::Size(900, 220), build};
}

}  // namespace orlith::gallery
