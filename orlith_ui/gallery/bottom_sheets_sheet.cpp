// Snap, side and form sheets and the page scaffold, each shown in a window of its own with the
// sheet already opened over a page.

#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/snap_sheet.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {

using engine::make;
using engine::Size;
using engine::ViewPtr;

using Opener = std::function<void(engine::BuildContext&)>;

ViewPtr line(engine::BuildContext& c, const QString& text) {
    engine::TextStyle s;
    s.color = toEngineColor(Theme::of(c)->scheme().onSurface);
    return make<engine::Padding>(engine::EdgeInsets{20, 14, 20, 14}, engine::text(text, s));
}

ViewPtr appBar(const QString& title, bool docked,
               std::shared_ptr<engine::ValueNotifier<bool>> loading = nullptr) {
    return make<ScaffoldBar>(
        docked, nullptr,
        [title](engine::BuildContext&) {
            AppBar::Options o;
            o.title = engine::text(title);
            return make<AppBar>(o);
        },
        std::move(loading));
}

// A page of server rows under a floating bar; in a sheet, scrolled by the sheet's controller so
// that a drag hands over between the sheet and the list.
ViewPtr serversPage(const QString& title, int rows,
                    engine::ScrollControllerPtr controller = nullptr) {
    OrlithScaffold::Parts parts;
    parts.appBar = std::static_pointer_cast<const ScaffoldBar>(appBar(title, false));
    parts.body = make<engine::Builder>([rows, controller](engine::BuildContext& c) -> ViewPtr {
        const double top = BuildContextExtension::appBarInset(c);
        engine::ScrollViewOptions scrolling;
        scrolling.controller = controller;
        return make<engine::ListView>(
            engine::SliverChildBuilderDelegate{[](engine::BuildContext& cc, int i) {
                                                   return line(
                                                       cc, QString("Server %1 · Tokyo").arg(i + 1));
                                               },
                                               rows},
            std::nullopt, engine::EdgeInsets{0, top - 30, 0, 0}, scrolling);
    });
    return make<OrlithScaffold>(parts);
}

// The server page with a search field docked at its foot.
ViewPtr serversPageWithSearch(const QString& title, int rows,
                              engine::ScrollControllerPtr controller) {
    auto page =
        std::static_pointer_cast<const OrlithScaffold>(serversPage(title, rows, controller));
    OrlithScaffold::Parts parts = page->parts;
    parts.foot = make<engine::Builder>([](engine::BuildContext& c) -> ViewPtr {
        const ColorScheme& scheme = Theme::of(c)->scheme();
        Surface::Options o;
        o.color = scheme.surfaceContainerHighest;
        o.shape = AppShape::all(22);
        engine::TextStyle s;
        s.color = toEngineColor(scheme.onSurfaceVariant);
        return make<engine::Padding>(
            engine::EdgeInsets{16, 10, 16, 10},
            make<engine::SizedBox>(
                std::nullopt, 44.0,
                make<Surface>(o, make<engine::Align>(
                                     engine::Alignment::centerLeft(),
                                     make<engine::Padding>(engine::EdgeInsets{16, 0, 16, 0},
                                                           engine::text("Search servers", s))))));
    });
    return make<OrlithScaffold>(parts);
}

// The server page with a foot button that opens another server page in a sheet of its own.
ViewPtr serversPageWithAdd(const QString& title, int rows, engine::KeyPtr addKey,
                           engine::ScrollControllerPtr controller);

// A short form, as sheets show it.
ViewPtr formPage(bool withFoot, bool loading = false) {
    OrlithScaffold::Parts parts;
    parts.appBar = std::static_pointer_cast<const ScaffoldBar>(
        appBar("Add profile", true, std::make_shared<engine::ValueNotifier<bool>>(loading)));
    parts.body = make<engine::Builder>([](engine::BuildContext& c) -> ViewPtr {
        return make<engine::Padding>(
            engine::EdgeInsets{0, BuildContextExtension::appBarInset(c), 0, 0},
            engine::column({line(c, "Name: Home router"), line(c, "Address: 203.0.113.7"),
                            line(c, "Port: 51820"), line(c, "Keep alive: 25 s")},
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::start,
                                                engine::MainAxisSize::min)));
    });
    if (withFoot) {
        LabelButtonOptions tap;
        tap.onTap = [] {};
        parts.footActions = make<engine::Padding>(engine::EdgeInsets{20, 8, 20, 20},
                                                  make<FilledButton>(tap, engine::text("Save")));
    }
    return make<OrlithScaffold>(parts);
}

using SheetContent = std::function<ViewPtr(const engine::ScrollControllerPtr&)>;
void pushSnap(engine::BuildContext& c, SheetContent content, bool fits);

ViewPtr serversPageWithAdd(const QString& title, int rows, engine::KeyPtr addKey,
                           engine::ScrollControllerPtr controller) {
    auto page =
        std::static_pointer_cast<const OrlithScaffold>(serversPage(title, rows, controller));
    OrlithScaffold::Parts parts = page->parts;
    parts.footActions = make<engine::Builder>([addKey](engine::BuildContext& c) -> ViewPtr {
        LabelButtonOptions tap;
        engine::BuildContext* at = &c;
        tap.onTap = [at] {
            pushSnap(
                *at,
                [](const engine::ScrollControllerPtr& s) {
                    return serversPage("Nearby servers", 30, s);
                },
                false);
        };
        return make<engine::Padding>(
            engine::EdgeInsets{20, 8, 20, 20},
            make<engine::KeyedSubtree>(make<FilledButton>(tap, engine::text("Add a server")),
                                       addKey));
    });
    return make<OrlithScaffold>(parts);
}

// A window `size` big of that form factor, a page in it and, once shown, whatever `open`
// pushes over the page.
class Scene final : public engine::StatefulView {
public:
    Scene(Size size, bool mobile, double keyboard, ViewPtr page, Opener open)
        : size(size),
          mobile(mobile),
          keyboard(keyboard),
          page(std::move(page)),
          open(std::move(open)) {}
    Size size;
    bool mobile;
    double keyboard;
    ViewPtr page;
    Opener open;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class SceneState final : public engine::State<Scene> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        const MediaQueryData* ambient = MediaQuery::maybeOf(context);
        MediaQueryData media = ambient ? *ambient : MediaQueryData{};
        media.size = view().size;
        media.padding = {};
        media.viewInsets = {0, 0, 0, view().keyboard};
        auto self = weak(this);
        engine::Navigator::Options o;
        o.onGenerateRoute = [self](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [self](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    if (!self) {
                        return make<engine::SizedBox>(0.0, 0.0);
                    }
                    ViewPtr page = self->view().page;
                    return make<engine::Builder>([self, page](engine::BuildContext& c) {
                        if (self && !self->opened_ && self->view().open) {
                            self->opened_ = true;
                            engine::BuildContext* at = &c;
                            c.addPostFrameCallback([self, at] {
                                if (self) {
                                    self->view().open(*at);
                                }
                            });
                        }
                        return page;
                    });
                },
                s, nullptr, engine::Duration(0));
        };
        return make<engine::SizedBox>(view().size.width(), view().size.height(),
                                      make<engine::ClipRect>(make<MediaQuery>(
                                          media, make<ViewScope>(view().size, view().mobile, Size(),
                                                                 make<engine::Navigator>(o)))));
    }

private:
    bool opened_ = false;
};

std::shared_ptr<engine::StateBase> Scene::createState() const {
    return std::make_shared<SceneState>();
}

ViewPtr labelled(engine::BuildContext& c, const QString& label, ViewPtr child) {
    engine::TextStyle s;
    s.color = toEngineColor(Theme::of(c)->scheme().onSurfaceVariant);
    return engine::column(
        {make<engine::Padding>(engine::EdgeInsets{0, 0, 0, 6}, engine::text(label, s)), child},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min));
}

ViewPtr gap(double w) {
    return make<engine::SizedBox>(w, w);
}

void run(base::Task<QVariant> task) {
    [](base::Task<QVariant> t)
        -> base::Task<void> { co_await std::move(t); }(std::move(task)).detach();
}

void pushSnap(engine::BuildContext& c, SheetContent content, bool fits) {
    engine::NavigatorState* n = engine::Navigator::of(c);
    n->push(std::make_shared<SnapSheetRoute>(
        UiLocalizations::of(c).close(),
        [content](engine::BuildContext&, const engine::ScrollControllerPtr& controller) {
            return content(controller);
        },
        ColorSchemeExtension::alertScrim(Theme::of(c)->scheme()), fits));
}

// A sheet of 30 servers at its lower stop.
void pushServers(engine::BuildContext& at) {
    pushSnap(
        at,
        [](const engine::ScrollControllerPtr& s) { return serversPage("Choose a server", 30, s); },
        false);
}

}  // namespace

GallerySheet snapSheetSheet() {
    auto build = [] {
        SheetBuilder b("Snap sheets");
        b.block("Phone-sized windows", [](engine::BuildContext& c) {
            const Size phone(400, 760);
            auto fitting = [](engine::BuildContext& at) {
                run(showFormSheet(at, [](engine::BuildContext&) { return formPage(true); }));
            };
            const Opener filling = pushServers;
            auto stacked = [](engine::BuildContext& at) {
                pushServers(at);
                pushSnap(
                    at, [](const engine::ScrollControllerPtr&) { return formPage(true); }, true);
            };
            return engine::row(
                {labelled(c, "fits its content",
                          make<Scene>(phone, true, 0, serversPage("Servers", 20), fitting)),
                 gap(24),
                 labelled(c, "lower stop, floating",
                          make<Scene>(phone, true, 0, serversPage("Servers", 20), filling)),
                 gap(24),
                 labelled(c, "a second sheet above",
                          make<Scene>(phone, true, 0, serversPage("Servers", 20), stacked)),
                 gap(24),
                 labelled(c, "above a 260 keyboard",
                          make<Scene>(phone, true, 260, serversPage("Servers", 20), fitting))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
        });
        // A finger on the list of a sheet at its lower stop.
        const engine::Offset onList(200, 460);
        const engine::KeyPtr swiped = b.cell(
            CellState::tapped, {onList, engine::Offset(0, -250), std::chrono::milliseconds(900)});
        const engine::KeyPtr swipedUnder = b.cell(
            CellState::tapped, {onList, engine::Offset(0, -250), std::chrono::milliseconds(900)});
        const engine::KeyPtr add = b.cell(CellState::tapped, {{}, {}, std::chrono::seconds(1)});
        const engine::KeyPtr swipedOver = b.cell(
            CellState::tapped, {onList, engine::Offset(0, -250), std::chrono::milliseconds(900)});
        const engine::KeyPtr pulled = b.cell(CellState::pressed, {onList, engine::Offset(0, 150)});
        b.block("Dragged by a finger", [=](engine::BuildContext& c) {
            const Size phone(400, 760);
            const Opener filling = pushServers;
            auto fillingWithAdd = [add](engine::BuildContext& at) {
                pushSnap(
                    at,
                    [add](const engine::ScrollControllerPtr& s) {
                        return serversPageWithAdd("Choose a server", 30, add, s);
                    },
                    false);
            };
            auto searching = [](engine::BuildContext& at) {
                pushSnap(
                    at,
                    [](const engine::ScrollControllerPtr& s) {
                        return serversPageWithSearch("Choose a server", 30, s);
                    },
                    false);
            };
            auto scene = [&](const engine::KeyPtr& key, Opener open) {
                return make<engine::KeyedSubtree>(
                    make<Scene>(phone, true, 0, serversPage("Servers", 20), std::move(open)), key);
            };
            return engine::row(
                {labelled(c, "swiped up to the upper stop", scene(swiped, filling)), gap(24),
                 labelled(
                     c, "receding behind a second",
                     make<engine::KeyedSubtree>(scene(swipedUnder, fillingWithAdd), swipedOver)),
                 gap(24), labelled(c, "pulled down, foot held", scene(pulled, searching))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
        });
        return b.finish();
    };
    return {"snap-sheet", Size(1760, 1760), build};
}

GallerySheet sideSheetSheet() {
    auto build = [] {
        SheetBuilder b("Side sheets");
        b.block("40 % of the width, within 360 and 560", [](engine::BuildContext& c) {
            auto open = [](engine::BuildContext& at) {
                run(showSheet(at, [](engine::BuildContext&) { return formPage(true); }));
            };
            std::vector<ViewPtr> cells;
            for (double w : {800.0, 1100.0, 1600.0}) {
                if (!cells.empty()) {
                    cells.push_back(gap(16));
                }
                cells.push_back(labelled(
                    c, QString("%1 wide").arg(w),
                    make<Scene>(Size(w, 420), false, 0, serversPage("Servers", 12), open)));
            }
            return engine::column(cells, engine::columnConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::start,
                                                              engine::MainAxisSize::min));
        });
        return b.finish();
    };
    return {"side-sheet", Size(1680, 1500), build};
}

GallerySheet formSheetSheet() {
    auto build = [] {
        SheetBuilder b("Form sheets");
        b.block("Centred, at most 440 × 720", [](engine::BuildContext& c) {
            auto open = [](engine::BuildContext& at) {
                run(showFormSheet(at, [](engine::BuildContext&) { return formPage(true); }));
            };
            return engine::row(
                {labelled(c, "1280 × 800",
                          make<Scene>(Size(1280, 800), false, 0, serversPage("Servers", 16), open)),
                 gap(24),
                 labelled(
                     c, "with a 300 keyboard",
                     make<Scene>(Size(1280, 800), false, 300, serversPage("Servers", 16), open))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
        });
        return b.finish();
    };
    return {"form-sheet", Size(2680, 940), build};
}

GallerySheet scaffoldSheet() {
    auto build = [] {
        SheetBuilder b("Page scaffold");
        const engine::KeyPtr scrolled =
            b.cell(CellState::tapped,
                   {engine::Offset(200, 500), engine::Offset(0, -320), std::chrono::seconds(2)});
        b.block(
            "Floating bar, sheet page, loading strip, foot actions", [=](engine::BuildContext& c) {
                const Size phone(400, 700);
                auto loadingForm = [](engine::BuildContext& at) {
                    pushSnap(
                        at, [](const engine::ScrollControllerPtr&) { return formPage(true, true); },
                        true);
                };
                return engine::row(
                    {labelled(c, "floating bar over the list",
                              make<Scene>(phone, true, 0, serversPage("Servers", 20), nullptr)),
                     gap(24),
                     labelled(c, "over scrolled content",
                              make<engine::KeyedSubtree>(
                                  make<Scene>(phone, true, 0, serversPage("Servers", 20), nullptr),
                                  scrolled)),
                     gap(24),
                     labelled(c, "sheet page: handle, loading, foot",
                              make<Scene>(phone, true, 0, serversPage("Servers", 20), loadingForm)),
                     gap(24),
                     labelled(c, "wide page",
                              make<Scene>(Size(700, 700), false, 0, serversPage("Servers", 20),
                                          nullptr))},
                    engine::rowConfig(engine::MainAxisAlignment::start,
                                      engine::CrossAxisAlignment::start,
                                      engine::MainAxisSize::min));
            });
        return b.finish();
    };
    return {"scaffold", Size(2070, 840), build};
}

}  // namespace orlith::gallery
